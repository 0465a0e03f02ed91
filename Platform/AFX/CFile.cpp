// CFile over a POSIX descriptor; errno becomes the Windows error numbers of LastError.h.
#include "Platform/AFX/CFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

CFile::CFile(LPCWSTR fileName, UINT openFlags) {
  CFileException error;
  // Open leaves no descriptor behind when it fails, so throwing here leaks nothing although the
  // destructor will not run.
  if (!Open(fileName, openFlags, &error)) {
    CFileException::ThrowOsError(error.m_lOsError, fileName);
  }
}

CFile::~CFile() {
  if (m_fd >= 0) ::close(m_fd);
}

BOOL CFile::Open(LPCWSTR fileName, UINT openFlags, CFileException* error) {
  // Whatever file was open is closed first, even if the new open then fails; errors from that
  // close are dropped.
  Abort();
  if (fileName == nullptr || *fileName == 0) {
    if (error) *error = CFileException(CFileException::badPath, ERROR_INVALID_NAME, fileName);
    return FALSE;
  }
  int flags = O_CLOEXEC;
  // The low two bits hold the access mode. For modeCreate | modeWrite, 0x1001 & 3 is 1, giving
  // O_WRONLY, to which O_CREAT and O_TRUNC are added below.
  switch (openFlags & 3) {
    case modeWrite:
      flags |= O_WRONLY;
      break;
    case modeReadWrite:
      flags |= O_RDWR;
      break;
    default:
      flags |= O_RDONLY;
      break;
  }
  if (openFlags & modeCreate) {
    flags |= O_CREAT;
    if ((openFlags & modeNoTruncate) == 0) flags |= O_TRUNC;
  }
  std::filesystem::path path = platform::ToFsPath(fileName);
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    DWORD os = platform::PathErrnoToWinError(errno, path);
    if (errno == EISDIR) os = ERROR_ACCESS_DENIED;
    SetLastError(os);
    if (error) {
      *error = CFileException(CFileException::OsErrorToException(static_cast<LONG>(os)),
                              static_cast<LONG>(os), fileName);
    }
    return FALSE;
  }
  struct stat info {};
  // POSIX lets a directory be opened for reading, so it is turned away here, with the access error
  // Windows gives.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    if (error) *error = CFileException(CFileException::accessDenied, ERROR_ACCESS_DENIED, fileName);
    return FALSE;
  }
  // The members change only on success; after a failed open the file name is still the previous
  // one.
  m_fd = fd;
  m_nOpenFlagsGiven = openFlags;
  m_strFileName = fileName;
  return TRUE;
}

void CFile::ThrowLastErrno(int err) const {
  CFileException::ThrowOsError(static_cast<LONG>(platform::ErrnoToWinError(err)), m_strFileName);
}

void CFile::Close() {
  if (m_fd < 0) return;
  int fd = m_fd;
  // Cleared before closing, so that if the close throws, the destructor does not close the same
  // number again, which might by then belong to another file.
  m_fd = -1;
  if (::close(fd) != 0 && errno != EINTR) ThrowLastErrno(errno);
}

void CFile::Abort() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (m_fd < 0) CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFileName);
  UINT total = 0;
  auto* bytes = static_cast<char*>(buffer);
  // One read may return less than asked, so the loop goes on until the count is met or the file
  // ends: for 100 bytes arriving as 60 and 40 it runs twice. A result below count therefore means
  // the end was reached.
  while (total < count) {
    ssize_t got = ::read(m_fd, bytes + total, count - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowLastErrno(errno);
    }
    if (got == 0) break;
    total += static_cast<UINT>(got);
  }
  return total;
}

void CFile::Write(const void* buffer, UINT count) {
  if (m_fd < 0) CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFileName);
  const auto* bytes = static_cast<const char*>(buffer);
  UINT done = 0;
  // A partial write continues from where it stopped. If a later part fails, the exception does not
  // tell how many bytes were already written.
  while (done < count) {
    ssize_t put = ::write(m_fd, bytes + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      ThrowLastErrno(errno);
    }
    done += static_cast<UINT>(put);
  }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  if (m_fd < 0) CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFileName);
  // Any value other than end or current counts from the beginning.
  int whence = from == end ? SEEK_END : from == current ? SEEK_CUR : SEEK_SET;
  off_t position = ::lseek(m_fd, static_cast<off_t>(offset), whence);
  if (position < 0) {
    // EINVAL here stands for a position before the start of the file.
    CFileException::ThrowOsError(
        errno == EINVAL ? ERROR_NEGATIVE_SEEK : platform::ErrnoToWinError(errno), m_strFileName);
  }
  return static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetPosition() const {
  // Unlike Seek, this does not throw: a closed file or a failing lseek gives 0, the same as the
  // start of the file.
  if (m_fd < 0) return 0;
  off_t position = ::lseek(m_fd, 0, SEEK_CUR);
  return position < 0 ? 0 : static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetLength() const {
  struct stat info {};
  if (m_fd < 0 || ::fstat(m_fd, &info) != 0) return 0;
  return static_cast<ULONGLONG>(info.st_size);
}

void CFile::Flush() {
  // EINVAL is ignored because fsync returns it for descriptors that cannot be synchronised, such
  // as pipes. A closed file is a no-op.
  if (m_fd >= 0 && ::fsync(m_fd) != 0 && errno != EINVAL) ThrowLastErrno(errno);
}

void CFile::Rename(LPCWSTR oldName, LPCWSTR newName) {
  // A rename within one file system, as MFC's (no copy across volumes, no replacing).
  if (!MoveFileExW(oldName, newName, 0)) CFileException::ThrowOsError(GetLastError(), oldName);
}

void CFile::Remove(LPCWSTR fileName) {
  if (!DeleteFileW(fileName)) CFileException::ThrowOsError(GetLastError(), fileName);
}
