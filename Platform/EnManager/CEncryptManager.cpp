// CEncryptManager: the encryption library's file format, decrypted in memory.
#include "Platform/EnManager/CEncryptManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Global_DLL/bw_encryption/src/CEncryption.h"
#include "Global_DLL/bw_encryption/src/EncryptionFile.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/UniqueFd.h"

namespace {

// Reads exactly |count| bytes unless the file ends first; the number read, -1 on error.
long ReadFully(int fd, char* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd, buffer + done, count - done);
    if (got < 0) {
      // A signal interrupted the call before any byte arrived, so the same read is tried again.
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<long>(done);
}

}  // namespace

CEncryptManager::~CEncryptManager() {
  std::fill(m_strPassword.begin(), m_strPassword.end(), u'\0');
}

BOOL CEncryptManager::EnablerEncryptionType(int nType, const char16_t* pszPassword) {
  // Disabled first, so a refused call also ends the effect of an earlier successful one.
  m_bEnabled = false;
  if (nType != kEncryptionType32 || pszPassword == nullptr) return FALSE;
  // The limit counts UTF-8 bytes, not characters: 20 Cyrillic letters take 40 bytes and are
  // refused.
  if (platform::Utf16ToUtf8(pszPassword).size() > bw::CEncryption::kMaxPasswordBytes) return FALSE;
  // Overwrites the old characters first, since a shorter new password would leave the tail of the
  // old one in the buffer.
  std::fill(m_strPassword.begin(), m_strPassword.end(), u'\0');
  m_strPassword = pszPassword;
  m_bEnabled = true;
  return TRUE;
}

int CEncryptManager::DecryptFileW(const char16_t* pszPath, std::vector<BYTE>& data) {
  data.clear();
  if (!m_bEnabled || pszPath == nullptr) return kNotEnabled;
  platform::UniqueFd file(::open(platform::ToFsPath(pszPath).c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return static_cast<int>(platform::ErrnoToWinError(errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return static_cast<int>(platform::ErrnoToWinError(errno));

  bw::CEncryption engine;
  if (!engine.SetPassword(m_strPassword.c_str())) return kNotEnabled;
  int keyData = 0, keyLength = 0, blockSize = 0;
  bw::CEncryption::GetKeyStrengthData(kEncryptionType32, keyData, keyLength, blockSize);
  engine.SetAESParams(keyData, keyLength, blockSize);
  long long plainSize = 0;
  // Reads from the start of the descriptor; the loop below never seeks, so it relies on the
  // position this call leaves.
  const int header = engine.ReadFileHeader(file.get(), plainSize, true);
  if (header == 1) return kNotEncrypted;
  if (header == 2) return kWrongPassword;

  // The body is the plaintext padded to whole blocks; anything else is not a file of the format,
  // and a header whose size does not fit the file is refused before anything is allocated.
  const long long bodySize = static_cast<long long>(info.st_size) - bw::CEncryption::kHeaderSize;
  const int block = engine.GetBlockSize();
  // The block test must precede the remainder, which would divide by zero. With blocks of 16 and a
  // plaintext of 100, only a body of 112 passes: 96 is too short and 128 leaves 28 bytes of
  // padding.
  if (plainSize < 0 || block <= 0 || bodySize < plainSize || bodySize % block != 0 ||
      bodySize - plainSize >= block) {
    return kNotEncrypted;
  }
  std::vector<char> cipher(bw::encryption::file::kChunkSize);
  std::vector<char> plain(bw::encryption::file::kChunkSize);
  // Room for the padded body, so that the appends below never reallocate and leave copies of
  // plaintext behind.
  data.reserve(static_cast<size_t>(bodySize));
  // Once per file, not per chunk: the chunks are decrypted as one continuous run.
  engine.ResetChain();
  long long remaining = bodySize;
  while (remaining > 0) {
    const size_t want =
        static_cast<size_t>(std::min<long long>(remaining, bw::encryption::file::kChunkSize));
    const long got = ReadFully(file.get(), cipher.data(), want);
    if (got < 0) {
      data.clear();
      return static_cast<int>(platform::ErrnoToWinError(errno));
    }
    // A short read here means the file shrank after fstat measured it.
    if (static_cast<size_t>(got) != want ||
        !engine.Decrypt(cipher.data(), plain.data(), static_cast<unsigned int>(want))) {
      data.clear();
      return kNotEncrypted;
    }
    data.insert(data.end(), plain.begin(), plain.begin() + static_cast<long>(want));
    remaining -= static_cast<long long>(want);
  }
  std::fill(plain.begin(), plain.end(), '\0');
  // Cuts the padding off: for a plaintext of 100 in a body of 112, the last 12 bytes go.
  data.resize(static_cast<size_t>(plainSize));
  return 0;
}
