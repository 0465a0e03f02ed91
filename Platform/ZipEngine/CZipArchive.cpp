#include "Platform/ZipEngine/CZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/PrivateFiles.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/ZipEngine/AesAuthentication.h"

namespace fs = std::filesystem;

namespace {

// zlib's own default level; libzip's default (9) costs half as much time again for little gain.
constexpr int kDefaultLevel = 6;

std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

bool IsOpenFailure(int code) {
  return code == ZIP_ER_NOENT || code == ZIP_ER_OPEN || code == ZIP_ER_READ ||
         code == ZIP_ER_SEEK || code == ZIP_ER_TMPOPEN || code == ZIP_ER_WRITE ||
         code == ZIP_ER_RENAME || code == ZIP_ER_CLOSE;
}

// The cause of a failure while an entry is read. For an encrypted entry every sign of bad data
// is a password failure: the AES password check at open is only 16 bits, so one wrong password
// in 65536 passes it and shows only as garbage that does not inflate or authenticate.
int ReadCause(int code, bool encrypted) {
  switch (code) {
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_NOPASSWD:
      return CZipException::badPassword;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_COMPNOTSUPP:
      return CZipException::notSupported;
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_INCONS:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_EOF:
      return encrypted ? CZipException::badPassword : CZipException::badCrc;
    default:
      return IsOpenFailure(code) ? CZipException::fileError : CZipException::badZipFile;
  }
}

// Encrypted entries are read only under WinZip AES, as the engine writes them: the traditional
// ZIP encryption has no authentication code, and libzip 1.7 leaks the entry's reading chain when
// it refuses an encryption method it does not know, so such entries never reach it.
bool IsReadableEncryption(const zip_stat_t& stat) {
  return (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
         (stat.encryption_method == ZIP_EM_NONE || stat.encryption_method == ZIP_EM_AES_128 ||
          stat.encryption_method == ZIP_EM_AES_192 || stat.encryption_method == ZIP_EM_AES_256);
}

int ToEngineMethod(zip_uint16_t libzipMethod) {
  switch (libzipMethod) {
    case ZIP_EM_NONE:
      return CZipArchive::encNone;
    case ZIP_EM_AES_128:
      return CZipArchive::encWinZipAes128;
    case ZIP_EM_AES_192:
      return CZipArchive::encWinZipAes192;
    case ZIP_EM_AES_256:
      return CZipArchive::encWinZipAes256;
    default:
      return CZipArchive::encStandard;
  }
}

zip_uint16_t ToLibzipMethod(int engineMethod) {
  switch (engineMethod) {
    case CZipArchive::encWinZipAes128:
      return ZIP_EM_AES_128;
    case CZipArchive::encWinZipAes192:
      return ZIP_EM_AES_192;
    default:
      return ZIP_EM_AES_256;
  }
}

std::string EntryNameUtf8(const char16_t* name) {
  std::string text = platform::Utf16ToUtf8(name);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// An entry name that would leave the target folder (absolute, or with a ".." step).
bool LeavesFolder(const fs::path& relative) {
  if (relative.empty() || relative.is_absolute() || relative.has_root_path()) return true;
  for (const fs::path& part : relative)
    if (part == "..") return true;
  return false;
}

// Reads a whole file into a malloc'd block for libzip to own. False when it cannot be read.
bool ReadWholeFile(const fs::path& path, void*& data, zip_uint64_t& size, time_t& mtime) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  void* buffer = nullptr;
  size_t done = 0;
  if (ok) {
    const size_t length = static_cast<size_t>(info.st_size);
    buffer = std::malloc(length ? length : 1);
    ok = buffer != nullptr;
    while (ok && done < length) {
      const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, length - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        ok = false;  // the file shrank or failed under us
      else
        done += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  if (!ok) {
    std::free(buffer);
    return false;
  }
  data = buffer;
  size = done;
  mtime = info.st_mtime;
  return true;
}

// A source that owns the malloc'd data. libzip does not take (or free) the block of an empty
// buffer, so an empty one is released here.
zip_source_t* BufferSource(zip_t* archive, void* data, zip_uint64_t size) {
  if (size == 0) {
    std::free(data);
    data = nullptr;
  }
  zip_source_t* source = zip_source_buffer(archive, data, size, 1);
  if (!source && size == 0) return nullptr;
  return source;
}

// A new archive written straight into a memory file: libzip writes, seeks back over the entry's
// header and writes it again, all in the file's own buffer, so the archive is never held twice.
// The memory file stays empty until the archive is committed; a failed commit leaves it empty.
struct MemFileTarget {
  CZipMemFile* file;
  zip_error_t error;
};

zip_int64_t MemFileTargetCallback(void* state, void* data, zip_uint64_t length,
                                  zip_source_cmd_t command) {
  auto* target = static_cast<MemFileTarget*>(state);
  CZipMemFile& file = *target->file;
  try {
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
            ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
            ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
      case ZIP_SOURCE_STAT:
        // Nothing there yet: libzip starts a new archive.
        zip_error_set(&target->error, ZIP_ER_READ, ENOENT);
        return -1;
      case ZIP_SOURCE_OPEN:
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_COMMIT_WRITE:
        return 0;
      case ZIP_SOURCE_READ:
      case ZIP_SOURCE_TELL:
        return 0;
      case ZIP_SOURCE_SEEK:
        return 0;
      case ZIP_SOURCE_BEGIN_WRITE:
      case ZIP_SOURCE_ROLLBACK_WRITE:
      case ZIP_SOURCE_REMOVE:
        file.SetLength(0);
        file.SeekToBegin();
        return 0;
      case ZIP_SOURCE_WRITE:
        file.Write(data, static_cast<UINT>(length));
        return static_cast<zip_int64_t>(length);
      case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t offset = zip_source_seek_compute_offset(
            file.GetPosition(), file.GetLength(), data, length, &target->error);
        if (offset < 0) return -1;
        file.Seek(offset, CZipAbstractFile::begin);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE:
        return static_cast<zip_int64_t>(file.GetPosition());
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&target->error, data, length);
      case ZIP_SOURCE_FREE:
        zip_error_fini(&target->error);
        delete target;
        return 0;
      default:
        zip_error_set(&target->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  } catch (...) {
    // A memory file over a fixed buffer that is too small: the commit fails, nothing is kept.
    zip_error_set(&target->error, ZIP_ER_MEMORY, 0);
    return -1;
  }
}

}  // namespace

CZipArchive::CZipArchive() = default;

CZipArchive::~CZipArchive() { Reset(); }

void CZipArchive::Reset() {
  m_archive.reset();
  m_memorySource.reset();
  m_pMemFile = nullptr;
  m_bCreated = false;
  m_bFailed = false;
  m_info.reset();
  m_strArchivePath.Empty();
  // A new archive that was never committed leaves nothing behind, not even its placeholder.
  if (!m_placeholder.empty()) {
    struct stat info {};
    if (::lstat(m_placeholder.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
      ::unlink(m_placeholder.c_str());
    }
    m_placeholder.clear();
  }
  // The password is not kept beyond the archive it was set for.
  std::fill(m_password.begin(), m_password.end(), '\0');
  m_password.clear();
}

void CZipArchive::Fail(int iCause, const std::string& detail) {
  m_bFailed = true;
  throw CZipException(iCause, m_strArchivePath, detail);
}

void CZipArchive::RequireOpen() const {
  if (!m_archive) throw CZipException(CZipException::genericError, nullptr, "no archive open");
}

bool CZipArchive::Open(const char16_t* szPathName, int iMode, ZIP_SIZE_TYPE uVolumeSize) {
  if (m_archive) return false;
  if (!szPathName || uVolumeSize != 0 ||
      (iMode != zipOpen && iMode != zipOpenReadOnly && iMode != zipCreate))
    throw CZipException(CZipException::genericError, szPathName, "unsupported open");
  const std::string path = platform::ToFsPath(szPathName).string();
  const int flags = iMode == zipCreate ? (ZIP_CREATE | ZIP_TRUNCATE) : (ZIP_RDONLY | ZIP_CHECKCONS);
  if (iMode == zipCreate) {
    // Containers hold mail and options: libzip gives a new file 0666 less the umask and a
    // replaced one the mode it had, so an empty owner-only file is put there first, and a file
    // to be replaced loses what others may do with it.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (platform::CreatePrivateFileIfMissing(path)) m_placeholder = path;
    } else if (S_ISREG(info.st_mode) && (info.st_mode & 077) != 0) {
      ::chmod(path.c_str(), info.st_mode & 0700);
    }
  }
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), flags, &error);
  if (!archive) {
    Reset();
    throw CZipException(IsOpenFailure(error) ? CZipException::fileError : CZipException::badZipFile,
                        szPathName, ZipErrorText(error));
  }
  m_archive.reset(archive);
  m_bCreated = iMode == zipCreate;
  m_strArchivePath = szPathName;
  return true;
}

bool CZipArchive::Open(CZipAbstractFile& af, int iMode, bool /*bAutoClose*/) {
  if (m_archive) return false;
  auto* mf = dynamic_cast<CZipMemFile*>(&af);
  if (!mf || (iMode != zipOpen && iMode != zipOpenReadOnly && iMode != zipCreate))
    throw CZipException(CZipException::notSupported, nullptr, "unsupported open");
  zip_error_t error;
  zip_error_init(&error);
  const bool create = iMode == zipCreate;
  // Reading works on the memory file's bytes in place; a new archive is written into the memory
  // file when it is committed.
  zipengine::ZipSourceHandle source;
  if (create) {
    auto* target = new MemFileTarget{mf, {}};
    zip_error_init(&target->error);
    source.reset(zip_source_function_create(MemFileTargetCallback, target, &error));
    if (!source) {
      zip_error_fini(&target->error);
      delete target;
    }
  } else {
    source.reset(zip_source_buffer_create(mf->GetData(), mf->GetLength(), 0, &error));
  }
  if (!source) {
    zip_error_fini(&error);
    throw CZipException(CZipException::genericError, nullptr, "out of memory");
  }
  zip_source_keep(source.get());  // one reference for the archive, one for us
  zip_t* archive = zip_open_from_source(
      source.get(), create ? (ZIP_CREATE | ZIP_TRUNCATE) : (ZIP_RDONLY | ZIP_CHECKCONS), &error);
  if (!archive) {
    zip_source_free(source.get());  // the archive's reference, which it did not take
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw CZipException(CZipException::badZipFile, nullptr, text);
  }
  zip_error_fini(&error);
  m_archive.reset(archive);
  if (create) {
    m_memorySource = std::move(source);
    m_pMemFile = mf;
  }
  m_bCreated = create;
  return true;
}

bool CZipArchive::SetPassword(const char16_t* lpszPassword) {
  std::fill(m_password.begin(), m_password.end(), '\0');
  m_password = lpszPassword ? platform::Utf16ToUtf8(lpszPassword) : std::string();
  return true;
}

bool CZipArchive::SetEncryptionMethod(int iEncryptionMethod) {
  switch (iEncryptionMethod) {
    case encWinZipAes128:
    case encWinZipAes192:
    case encWinZipAes256:
    case encNone:
      m_iEncryptionMethod = iEncryptionMethod;
      return true;
    default:
      return false;
  }
}

bool CZipArchive::AddEntry(zip_source_t* source, const char16_t* lpszFileNameInZip, ULONGLONG size,
                           int iComprLevel, int iSmartLevel, bool bDirectory, time_t mtime) {
  zipengine::ZipSourceHandle owned(source);
  zip_t* archive = m_archive.get();
  std::string name = EntryNameUtf8(lpszFileNameInZip);
  // A name that no extraction would accept is not written either.
  if (LeavesFolder(fs::path(name))) return false;
  if (bDirectory && name.back() != '/') name += '/';
  const zip_int64_t added = bDirectory ? zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8)
                                       : zip_file_add(archive, name.c_str(), owned.get(),
                                                      ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (added < 0) return false;
  if (!bDirectory) owned.release();  // the archive has it now
  const auto index = static_cast<zip_uint64_t>(added);

  const int level = iComprLevel < 0 ? kDefaultLevel : std::min(iComprLevel, 9);
  const bool store = bDirectory || size == 0 || level == 0 ||
                     ((iSmartLevel & zipsmNotCompSmall) && size < kTinyFileSize);
  bool ok = zip_set_file_compression(archive, index, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     store ? 0 : static_cast<zip_uint32_t>(level)) == 0;

  const bool exempt = bDirectory ? (iSmartLevel & zipsmCPassDir) != 0
                                 : (size == 0 && (iSmartLevel & zipsmCPFile0) != 0);
  if (ok && !m_password.empty() && m_iEncryptionMethod != encNone && !exempt)
    ok = zip_file_set_encryption(archive, index, ToLibzipMethod(m_iEncryptionMethod),
                                 m_password.c_str()) == 0;
  if (ok) ok = zip_file_set_mtime(archive, index, mtime, 0) == 0;
  if (!ok) zip_delete(archive, index);
  return ok;
}

bool CZipArchive::AddNewFile(const char16_t* lpszFilePath, const char16_t* lpszFileNameInZip,
                             int iComprLevel, int iSmartLevel, unsigned long /*nBufSize*/) {
  if (!m_archive || !m_bCreated || !lpszFilePath || !lpszFileNameInZip || !*lpszFileNameInZip)
    return false;
  const fs::path path = platform::ToFsPath(lpszFilePath);
  std::error_code ec;
  if (fs::is_directory(path, ec))
    return AddEntry(nullptr, lpszFileNameInZip, 0, iComprLevel, iSmartLevel, true, time(nullptr));
  // The bytes are read now, not at Close as libzip would, so that a file that cannot be read is
  // reported by this call and the file may change or go once it returns.
  void* data = nullptr;
  zip_uint64_t size = 0;
  time_t mtime = 0;
  if (!ReadWholeFile(path, data, size, mtime)) return false;
  zip_source_t* source = BufferSource(m_archive.get(), data, size);
  if (!source) {
    if (size) std::free(data);
    return false;
  }
  return AddEntry(source, lpszFileNameInZip, size, iComprLevel, iSmartLevel, false, mtime);
}

bool CZipArchive::AddNewFile(CZipMemFile& mf, const char16_t* lpszFileNameInZip, int iComprLevel,
                             int iSmartLevel, unsigned long /*nBufSize*/) {
  if (!m_archive || !m_bCreated || !lpszFileNameInZip || !*lpszFileNameInZip) return false;
  // A copy: the caller may change or free its memory file before the archive is committed.
  const auto size = static_cast<size_t>(mf.GetLength());
  void* data = std::malloc(size ? size : 1);
  if (!data) return false;
  if (size) std::memcpy(data, mf.GetData(), size);
  zip_source_t* source = BufferSource(m_archive.get(), data, size);
  if (!source) {
    if (size) std::free(data);
    return false;
  }
  return AddEntry(source, lpszFileNameInZip, size, iComprLevel, iSmartLevel, false, time(nullptr));
}

template <typename Sink>
void CZipArchive::ReadEntry(ZIP_INDEX_TYPE uIndex, DWORD nBufSize, Sink&& sink) {
  RequireOpen();
  if (m_bCreated) Fail(CZipException::genericError, "entries of a new archive cannot be read");
  zip_t* archive = m_archive.get();
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (uIndex >= GetCount() || zip_stat_index(archive, uIndex, 0, &stat) != 0)
    Fail(CZipException::noEntry, "no entry " + std::to_string(uIndex));
  const bool encrypted =
      (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
  if (!IsReadableEncryption(stat))
    Fail(CZipException::notSupported, "encryption other than WinZip AES");
  if (encrypted && m_password.empty()) Fail(CZipException::badPassword, "password required");

  zipengine::ZipFileHandle file(
      zip_fopen_index_encrypted(archive, uIndex, 0, encrypted ? m_password.c_str() : nullptr));
  if (!file) {
    zip_error_t* error = zip_get_error(archive);
    Fail(ReadCause(zip_error_code_zip(error), encrypted), zip_error_strerror(error));
  }
  // libzip 1.7 hands out an AES entry whose authentication code does not match, so the engine
  // checks the code itself once the entry has been read. An AES entry without a CRC is in the
  // AE-2 form, where that code alone vouches for it: libzip reports its zero CRC as a CRC error
  // at the end of the data, and that error is passed over for the engine's own check.
  const bool aes = encrypted && stat.encryption_method >= ZIP_EM_AES_128 &&
                   stat.encryption_method <= ZIP_EM_AES_256;
  const bool crcLeftOut = aes && (stat.valid & ZIP_STAT_CRC) && stat.crc == 0;
  bool crcErrorPassed = false;
  std::vector<BYTE> buffer(std::clamp<DWORD>(nBufSize, 4096, 1u << 20));
  ULONGLONG total = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
    if (n < 0) {
      zip_error_t* error = zip_file_get_error(file.get());
      const int code = zip_error_code_zip(error);
      if (crcLeftOut && code == ZIP_ER_CRC) {
        crcErrorPassed = true;
        break;
      }
      Fail(ReadCause(code, encrypted), zip_error_strerror(error));
    }
    if (n == 0) break;
    total += static_cast<ULONGLONG>(n);
    // The central directory's size is the most a reader ever holds: an entry that inflates
    // beyond it is damaged (or built to exhaust memory) and is refused before it is passed on.
    if ((stat.valid & ZIP_STAT_SIZE) && total > stat.size)
      Fail(encrypted ? CZipException::badPassword : CZipException::badCrc,
           "entry longer than its size");
    sink(buffer.data(), static_cast<size_t>(n));
  }
  // libzip checks the CRC and the AES authentication code once the data is read to its end;
  // closing reports what it found.
  const int closed = zip_fclose(file.release());
  if (closed != 0 && !(crcErrorPassed && closed == ZIP_ER_CRC))
    Fail(ReadCause(closed, encrypted), ZipErrorText(closed));
  if ((stat.valid & ZIP_STAT_SIZE) && total != stat.size)
    Fail(encrypted ? CZipException::badPassword : CZipException::badCrc, "entry size differs");
  // A code that does not match is a wrong password as often as damage: the two look alike.
  if (aes && !zipengine::AesEntryAuthenticates(archive, uIndex, stat.encryption_method, m_password))
    Fail(CZipException::badPassword, "authentication code does not match");
}

bool CZipArchive::ExtractFile(ZIP_INDEX_TYPE uIndex, const char16_t* lpszPath, bool bFullPath,
                              const char16_t* lpszNewName, DWORD nBufSize) {
  RequireOpen();
  const CZipFileHeader* info = GetFileInfo(uIndex);
  if (!info) Fail(CZipException::noEntry, "no entry " + std::to_string(uIndex));
  const bool directory = info->IsDirectory();
  fs::path relative;
  if (lpszNewName && *lpszNewName) {
    relative = platform::ToFsPath(lpszNewName);
  } else {
    relative = fs::path(platform::Utf16ToUtf8(info->GetFileName().str()));
    if (!bFullPath) relative = relative.filename();
    // An entry name never places a file outside the folder it is extracted to.
    if (LeavesFolder(relative)) Fail(CZipException::badZipFile, "entry name leaves the folder");
  }
  const fs::path target = platform::ToFsPath(lpszPath ? lpszPath : u"") / relative;
  std::error_code ec;
  if (directory) {
    fs::create_directories(target, ec);
    return !ec;
  }
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);

  // The data goes to a private file beside the target, which replaces the target only once
  // the entry has been read whole and checked: a failure never leaves half a file behind.
  std::string temp = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool written = true;
  try {
    ReadEntry(uIndex, nBufSize, [&](const BYTE* data, size_t size) {
      while (written && size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          written = false;
          break;
        }
        data += n;
        size -= static_cast<size_t>(n);
      }
    });
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  written = (::close(fd) == 0) && written;
  if (!written || ::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool CZipArchive::ExtractFile(ZIP_INDEX_TYPE uIndex, CZipMemFile& mf, bool bRewind,
                              DWORD nBufSize) {
  const ZIP_FILE_USIZE start = mf.GetPosition();
  const ZIP_FILE_USIZE length = mf.GetLength();
  try {
    ReadEntry(uIndex, nBufSize,
              [&](const BYTE* data, size_t size) { mf.Write(data, static_cast<UINT>(size)); });
  } catch (...) {
    mf.SetLength(length);
    mf.Seek(static_cast<ZIP_FILE_SIZE>(start), CZipAbstractFile::begin);
    throw;
  }
  if (bRewind) mf.Seek(static_cast<ZIP_FILE_SIZE>(start), CZipAbstractFile::begin);
  return true;
}

bool CZipArchive::TestFile(ZIP_INDEX_TYPE uIndex, DWORD uBufSize) {
  try {
    ReadEntry(uIndex, uBufSize, [](const BYTE*, size_t) {});
  } catch (const CZipException& e) {
    if (e.m_iCause == CZipException::badCrc) return false;
    throw;
  }
  return true;
}

CZipFileHeader* CZipArchive::GetFileInfo(ZIP_INDEX_TYPE uIndex) {
  if (!m_archive || uIndex >= GetCount()) return nullptr;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(m_archive.get(), uIndex, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
    return nullptr;
  const bool encrypted =
      (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
  m_info.emplace(CZipString(platform::Utf8ToUtf16(stat.name)),
                 (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0,
                 (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0,
                 (stat.valid & ZIP_STAT_COMP_METHOD) ? static_cast<WORD>(stat.comp_method) : 0,
                 encrypted ? ToEngineMethod(stat.encryption_method) : static_cast<int>(encNone),
                 (stat.valid & ZIP_STAT_CRC) ? stat.crc : 0);
  return &*m_info;
}

ZIP_INDEX_TYPE CZipArchive::GetCount() const {
  if (!m_archive) return 0;
  const zip_int64_t count = zip_get_num_entries(m_archive.get(), 0);
  return count < 0 ? 0 : static_cast<ZIP_INDEX_TYPE>(std::min<zip_int64_t>(count, 0xFFFF));
}

void CZipArchive::Close(int iAfterException, bool /*bUpdateTimeStamp*/) {
  if (!m_archive || iAfterException != afNoException || m_bFailed || !m_bCreated) {
    Reset();  // abandons: nothing is written
    return;
  }
  zip_t* archive = m_archive.release();
  // From here libzip owns the file: it replaces the placeholder, or removes it when the archive
  // has no entry, and leaves it untouched when the commit fails.
  const bool committed = zip_close(archive) == 0;
  if (committed) m_placeholder.clear();
  if (!committed) {
    const std::string text = zip_error_strerror(zip_get_error(archive));
    zip_discard(archive);
    const CString path = m_strArchivePath;
    Reset();
    throw CZipException(CZipException::fileError, path, text);
  }
  Reset();
}
