// Encrypts a file and decrypts it again through the C functions of bw_encryption, then compares
// the result with the source. The password is taken from the command line and never printed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Global_DLL/bw_encryption/src/bwenc.h"
#include "Platform/Win32/TextConversion.h"

namespace {

// A file that cannot be opened gives the empty string, just as an empty file does, so the
// comparison in main means something only after both library calls have reported success.
std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The error_code overload keeps a missing file from raising an exception; -1 then appears in the
// printed line as the size.
long long SizeOf(const char* path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<long long>(size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 6) {
    std::fprintf(stderr, "usage: %s <source> <encrypted> <decrypted> <password> [strength]\n",
                 argv[0]);
    return 2;
  }
  const std::u16string source = platform::Utf8ToUtf16(argv[1]);
  const std::u16string encrypted = platform::Utf8ToUtf16(argv[2]);
  const std::u16string decrypted = platform::Utf8ToUtf16(argv[3]);
  const std::u16string password = platform::Utf8ToUtf16(argv[4]);
  // Text that does not start with a number makes atoi return 0, which is passed on as the strength
  // like any other value.
  const int strength = argc == 6 ? std::atoi(argv[5]) : 32;

  int result = bwenc_file_encrypt(source.c_str(), encrypted.c_str(), strength, password.c_str());
  if (result != 0) {
    std::printf("encrypt failed: error %d\n", result);
    return 1;
  }
  result = bwenc_file_decrypt(encrypted.c_str(), decrypted.c_str(), password.c_str());
  if (result != 0) {
    std::printf("decrypt failed: error %d\n", result);
    return 1;
  }
  // The comparison uses the original arguments, and both files are held in memory whole while it
  // runs.
  const bool same = ReadAll(argv[1]) == ReadAll(argv[3]);
  std::printf("strength %d: source %lld bytes, encrypted %lld bytes, decrypted %lld bytes\n",
              strength, SizeOf(argv[1]), SizeOf(argv[2]), SizeOf(argv[3]));
  std::printf("round trip %s\n", same ? "matched" : "DIFFERS");
  // The exit status is 0 for a match, 1 for a failed call or a difference, and 2 for wrong usage.
  return same ? 0 : 1;
}
