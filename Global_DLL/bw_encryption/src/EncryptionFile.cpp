#include "Global_DLL/bw_encryption/src/EncryptionFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <vector>

#include "Global_DLL/bw_encryption/src/CEncryption.h"
#include "Global_DLL/bw_encryption/src/CTargetFile.h"
#include "Global_DLL/bw_encryption/src/EngineSetup.h"
#include "Global_DLL/bw_encryption/src/PosixFile.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

namespace bw::encryption::file {

namespace {

std::unique_ptr<CEncryption> g_engine;

// Opens an existing file for reading and takes its size; 0 or the platform's error.
DWORD OpenSource(const char16_t* path, posix::UniqueFd& file, long long& fileSize) {
  file = posix::UniqueFd(::open(platform::ToFsPath(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return platform::ErrnoToWinError(errno);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) return platform::ErrnoToWinError(errno);
  if (S_ISDIR(info.st_mode)) return ERROR_ACCESS_DENIED;  // as Windows answers for a folder
  fileSize = info.st_size;
  return ERROR_SUCCESS;
}

// The result of a failed _Encrypt/_Decrypt: the platform's error of a failed read or write, else
// the failure of the cipher step.
DWORD BodyFailure() {
  const DWORD error = ::GetLastError();
  return error != ERROR_SUCCESS ? error : ERROR_FILE_NOT_ENCRYPTED;
}

// Reads and checks the header of `file` with the file engine: 0, 13 not a header of the format,
// 87 a password longer than the file's strength (the engine would key from its first bytes only,
// so it would open the file without being its password), 86 wrong password.
int CheckedHeader(int file, long long& plainSize) {
  const int header = g_engine->ReadFileHeader(file, plainSize, true);
  if (header == 1) return ERROR_INVALID_DATA;
  if (!PasswordFitsStrength(*g_engine, StrengthOf(*g_engine))) return ERROR_INVALID_PARAMETER;
  return header == 2 ? ERROR_INVALID_PASSWORD : ERROR_SUCCESS;
}

// Writes what `write` produces into a target that appears only once complete.
template <typename Write>
int WriteTarget(const char16_t* target, Write write) {
  CTargetFile output(platform::ToFsPath(target));
  if (!output.Open()) return platform::ErrnoToWinError(errno);
  SetLastError(ERROR_SUCCESS);
  if (!write(output.Fd())) return BodyFailure();
  if (!output.Commit()) return platform::ErrnoToWinError(errno);
  return ERROR_SUCCESS;
}

// Runs a service call; an exception that escapes the engine becomes a result code.
template <typename Call>
int Guarded(Call call) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_FILE_NOT_ENCRYPTED;
  }
}

}  // namespace

int initialize_encryption(int strength, std::u16string password) {
  return Guarded([&] { return InitializeEngine(g_engine, strength, password); });
}

int password(std::u16string password) {
  return Guarded([&]() -> int {
    if (!g_engine || !g_engine->SetPassword(password.c_str(), false))
      return ERROR_INVALID_PARAMETER;
    // Re-key now: a new password must not wait for the next header read.
    const int strength = StrengthOf(*g_engine);
    g_engine->SetAESParams(strength, strength, strength);
    g_engine->ResetChain();
    return ERROR_SUCCESS;
  });
}

int encrypt(const char16_t* source, const char16_t* target) {
  return Guarded([&]() -> int {
    if (!g_engine) return ERROR_INVALID_FUNCTION;
    if (source == nullptr || target == nullptr) return ERROR_INVALID_PARAMETER;
    if (!PasswordFitsStrength(*g_engine, StrengthOf(*g_engine))) return ERROR_INVALID_PARAMETER;
    g_engine->ResetChain();
    posix::UniqueFd input;
    long long fileSize = 0;
    if (const DWORD error = OpenSource(source, input, fileSize)) return error;
    if (fileSize == 0) return ERROR_FILE_NOT_ENCRYPTED;
    return WriteTarget(target, [&](int output) { return _Encrypt(input.Get(), output, fileSize); });
  });
}

int decrypt(const char16_t* source, const char16_t* target) {
  return Guarded([&]() -> int {
    if (!g_engine) return ERROR_INVALID_FUNCTION;
    if (source == nullptr || target == nullptr) return ERROR_INVALID_PARAMETER;
    g_engine->ResetChain();
    posix::UniqueFd input;
    long long fileSize = 0;
    if (const DWORD error = OpenSource(source, input, fileSize)) return error;
    if (fileSize == 0) return ERROR_FILE_NOT_ENCRYPTED;
    long long plainSize = 0;
    if (const int header = CheckedHeader(input.Get(), plainSize)) return header;
    // The body must be exactly the plaintext rounded up to the block: a truncated (or padded
    // out) file is not decrypted into something that merely looks complete.
    const long long body = fileSize - CEncryption::kHeaderSize;
    const long long block = g_engine->GetBlockSize();
    if (plainSize < 0 || plainSize > body || (plainSize + block - 1) / block * block != body)
      return ERROR_INVALID_DATA;
    return WriteTarget(target,
                       [&](int output) { return _Decrypt(input.Get(), output, plainSize); });
  });
}

int check_password(const char16_t* path, const char16_t* password) {
  return Guarded([&]() -> int {
    if (path == nullptr || password == nullptr) return ERROR_INVALID_PARAMETER;
    // Keyed at the greatest strength first: the header's strength takes over, and only then is
    // it known whether the password fits it.
    if (const int error = initialize_encryption(32, password)) return error;
    g_engine->ResetChain();
    posix::UniqueFd input;
    long long fileSize = 0;
    if (const DWORD error = OpenSource(path, input, fileSize)) return error;
    if (fileSize == 0) return ERROR_FILE_NOT_ENCRYPTED;
    long long plainSize = 0;
    return CheckedHeader(input.Get(), plainSize);
  });
}

bool _Encrypt(int source, int target, unsigned long long size) {
  if (!g_engine) return false;
  if (!g_engine->WriteFileHeader(target, static_cast<long long>(size))) {
    platform::SetLastErrorFromErrno(errno);
    return false;
  }
  std::vector<char> plain(kChunkSize);
  std::vector<char> cipher(kChunkSize);
  for (unsigned long long remaining = size; remaining > 0;) {
    const auto wanted =
        static_cast<std::size_t>(std::min<unsigned long long>(kChunkSize, remaining));
    const long long got = posix::ReadUpTo(source, plain.data(), wanted);
    if (got < 0) {
      platform::SetLastErrorFromErrno(errno);
      return false;
    }
    // A source that ends early would leave a body shorter than the header promises.
    if (static_cast<std::size_t>(got) < wanted) return false;
    // Only a short last chunk is padded, in place: the chunk buffer has room up to kChunkSize.
    auto length = static_cast<unsigned int>(got);
    if (!g_engine->Encrypt(plain.data(), cipher.data(), &length, kChunkSize)) return false;
    if (!posix::WriteAll(target, cipher.data(), length)) {
      platform::SetLastErrorFromErrno(errno);
      return false;
    }
    remaining -= static_cast<unsigned long long>(got);
  }
  return true;
}

bool _Decrypt(int source, int target, unsigned long long size) {
  if (!g_engine) return false;
  std::vector<char> cipher(kChunkSize);
  std::vector<char> plain(kChunkSize);
  unsigned long long remaining = size;
  for (;;) {
    const long long got = posix::ReadUpTo(source, cipher.data(), kChunkSize);
    if (got < 0) {
      platform::SetLastErrorFromErrno(errno);
      return false;
    }
    if (got == 0) break;
    if (!g_engine->Decrypt(cipher.data(), plain.data(), static_cast<unsigned int>(got)))
      return false;
    // The padding of the last chunk lies beyond the recorded size and is not written.
    const auto length = static_cast<std::size_t>(
        std::min<unsigned long long>(static_cast<unsigned long long>(got), remaining));
    if (length > 0 && !posix::WriteAll(target, plain.data(), length)) {
      platform::SetLastErrorFromErrno(errno);
      return false;
    }
    remaining -= length;
    if (got < static_cast<long long>(kChunkSize)) break;
  }
  return remaining == 0;
}

long long size(int file) {
  struct stat info {};
  return ::fstat(file, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

}  // namespace bw::encryption::file
