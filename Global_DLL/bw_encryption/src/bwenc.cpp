#include "Global_DLL/bw_encryption/src/bwenc.h"

#include <cstring>
#include <new>
#include <string>

#include "Global_DLL/bw_encryption/src/CEncryption.h"
#include "Global_DLL/bw_encryption/src/EncryptionBuffer.h"
#include "Global_DLL/bw_encryption/src/EncryptionFile.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/WinError.h"

namespace {

// No exception crosses the C boundary: building the argument strings is all that can throw here.
template <typename Call>
int Guarded(int onMemoryFailure, Call call) noexcept {
  try {
    return call();
  } catch (...) {
    return onMemoryFailure;
  }
}

}  // namespace

namespace file = bw::encryption::file;
namespace buffer = bw::encryption::buffer;

extern "C" {

int bwenc_file_encrypt(const char16_t* source, const char16_t* target, int strength,
                       const char16_t* password) {
  return Guarded(ERROR_NOT_ENOUGH_MEMORY, [&] {
    if (password == nullptr) return static_cast<int>(ERROR_INVALID_PARAMETER);
    if (const int error = file::initialize_encryption(strength, password)) return error;
    return file::encrypt(source, target);
  });
}

int bwenc_file_decrypt(const char16_t* source, const char16_t* target, const char16_t* password) {
  return Guarded(ERROR_NOT_ENOUGH_MEMORY, [&] {
    if (password == nullptr) return static_cast<int>(ERROR_INVALID_PARAMETER);
    // The header's strength takes over from this one; keyed at the greatest, so that no password
    // that fits the file's strength is refused before the header is read.
    if (const int error = file::initialize_encryption(32, password)) return error;
    return file::decrypt(source, target);
  });
}

int bwenc_file_check_password(const char16_t* path, const char16_t* password) {
  return file::check_password(path, password);
}

int bwenc_buffer_encrypt(char* input, unsigned int chunkSize, char* output, unsigned int length) {
  return buffer::encrypt(input, chunkSize, output, length);
}

int bwenc_buffer_decrypt(char* input, unsigned int count, char* output, unsigned int length) {
  return buffer::decrypt(input, count, output, length);
}

int bwenc_buffer_initialize_encryption(int strength, const char* password) {
  return Guarded(ERROR_NOT_ENOUGH_MEMORY, [&] {
    // Refused rather than cut or emptied: a longer password is not this password.
    if (password == nullptr || std::strlen(password) > bw::CEncryption::kMaxPasswordBytes)
      return static_cast<int>(ERROR_INVALID_PARAMETER);
    return buffer::initialize_encryption(strength, platform::Utf8ToUtf16(password));
  });
}

}  // extern "C"
