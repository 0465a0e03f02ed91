// The bytes 0x80 to 0x9F are the only ones that differ from Latin-1.
#include "Platform/Mapi/Windows1252.h"

#include <cstdint>

namespace platform::mapi {
namespace {

// Indexed by byte minus 0x80. Both directions read this one table, which keeps them inverse to
// each other.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::u16string DecodeWindows1252(std::span<const std::uint8_t> bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (std::uint8_t byte : bytes) {
    text += (byte >= 0x80 && byte < 0xA0) ? kHighControls[byte - 0x80] : char16_t{byte};
  }
  return text;
}

std::string EncodeWindows1252(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (char16_t unit : text) {
    // These units equal their byte. U+0080 to U+009F must go through the table: U+0081 finds entry
    // 1 and becomes byte 0x81.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
      bytes += static_cast<char>(unit);
      continue;
    }
    // Stays '?' when no entry matches. U+20AC matches entry 0 and gives 0x80; a surrogate pair
    // gives two '?'.
    char mapped = '?';
    for (int i = 0; i < 32; ++i) {
      if (kHighControls[i] == unit) mapped = static_cast<char>(0x80 + i);
    }
    bytes += mapped;
  }
  return bytes;
}

}  // namespace platform::mapi
