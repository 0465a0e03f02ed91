/*
 * Converts bytes to hexadecimal text and back, makes repeatable contents, searches for runs of a
 * byte, and reads and writes whole files. The functions share no state; the file helpers throw
 * when a file cannot be opened or written.
 */
#include "tests/Global_DLL/bw_encryption/TestBytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bw::test {

std::string ToHex(const void* data, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  // Unsigned bytes keep the shifted index within 0 to 15; a negative char would index before the
  // table.
  const auto* p = static_cast<const unsigned char*>(data);
  std::string hex;
  for (std::size_t i = 0; i < size; ++i) {
    hex += digits[p[i] >> 4];
    hex += digits[p[i] & 15];
  }
  return hex;
}

std::string ToHex(const std::vector<char>& bytes) { return ToHex(bytes.data(), bytes.size()); }

std::vector<char> FromHex(const std::string& hex) {
  std::vector<char> bytes;
  // An odd last digit is dropped: "abc" gives the single byte AB.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::vector<char> Sequence(std::size_t n) {
  std::vector<char> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i);
  return bytes;
}

std::vector<char> Pattern(std::size_t n) {
  std::vector<char> bytes(n);
  // i * 131 alone repeats every 256 bytes; i / 251 shifts it, so byte 0 is 0 but byte 256 is 1.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
  return bytes;
}

bool HasRun(const void* data, std::size_t size, unsigned char value, std::size_t run) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t length = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // Any other byte restarts the count.
    length = bytes[i] == value ? length + 1 : 0;
    if (length >= run) return true;
  }
  return false;
}

std::vector<char> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace bw::test
