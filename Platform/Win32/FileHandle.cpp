/*
 * Gives out handles for opened files and carries out reads, writes, seeks, size and time queries
 * on them. CreateFileW turns the Windows flags into an open call and puts the descriptor, with the
 * access that was asked for, into the handle table, where the other calls look it up. Reading,
 * writing and flushing first ask whether the handle is an IoChannel and hand the call over if so.
 * Calls that use or move the file position hold the mutex of the file object, since they share one
 * descriptor offset. Failures leave a Windows error number as the last error.
 */
#include "Platform/Win32/FileHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>

#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/IoChannel.h"
#include "Platform/Win32/NamedPipes.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Time.h"
#include "Platform/Win32/UniqueFd.h"
#include "Platform/Win32/WinError.h"

namespace {

using platform::UniqueFd;

// An open file. Calls on one handle are serialised, as synchronous handles are on Windows, so
// that a seek and the read after it stay together.
class FileObject : public platform::KernelObject {
 public:
  FileObject(UniqueFd fd, std::filesystem::path path, bool canRead, bool canWrite,
             bool deleteOnClose)
      : m_fd(std::move(fd)),
        m_path(std::move(path)),
        m_canRead(canRead),
        m_canWrite(canWrite),
        m_deleteOnClose(deleteOnClose) {}
  // Runs when the last shared pointer goes, so a call still working on the file keeps it open
  // until it returns. The name is removed while m_fd is still open, because members are destroyed
  // after this body.
  ~FileObject() override {
    if (m_deleteOnClose) ::unlink(m_path.c_str());
  }

  int fd() const { return m_fd.get(); }
  bool canRead() const { return m_canRead; }
  bool canWrite() const { return m_canWrite; }
  std::mutex& callMutex() { return m_callMutex; }

 private:
  UniqueFd m_fd;
  // Kept for the removal in the destructor; all other work goes through the descriptor.
  std::filesystem::path m_path;
  bool m_canRead;
  bool m_canWrite;
  bool m_deleteOnClose;
  std::mutex m_callMutex;  // serialises the calls on this handle
};

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The shared pointer keeps the object alive for the whole call, even if the handle is closed on
// another thread meanwhile. On null the last error is already set, so callers just return FALSE.
std::shared_ptr<FileObject> GetFile(HANDLE handle) {
  auto file = platform::HandleTable::Instance().Get<FileObject>(handle);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD /*shareMode*/,
                   LPSECURITY_ATTRIBUTES /*security*/, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (flagsAndAttributes & FILE_FLAG_OVERLAPPED) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Pipe names leave here, before the disposition is looked at, so a pipe client gets only the
  // name and the access.
  if (platform::IsPipeName(fileName)) return platform::OpenPipeClient(fileName, desiredAccess);
  // With neither access bit the file is opened read-only, yet both flags stay false: size and time
  // queries work, while ReadFile and WriteFile answer ERROR_ACCESS_DENIED.
  const bool canRead = (desiredAccess & (GENERIC_READ | GENERIC_ALL)) != 0;
  const bool canWrite = (desiredAccess & (GENERIC_WRITE | GENERIC_ALL)) != 0;
  int flags = O_CLOEXEC;
  flags |= canWrite ? (canRead ? O_RDWR : O_WRONLY) : O_RDONLY;
  switch (creationDisposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      // Cutting the file needs a writable descriptor, so this is refused before anything is
      // opened.
      if (!canWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  if (flagsAndAttributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;
  std::filesystem::path path = platform::ToFsPath(fileName);
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  struct stat before {};
  // Sampled before the open, because afterwards a file just created could not be told from one
  // that was there already.
  const bool existed = ::stat(path.c_str(), &before) == 0;
  if (existed && S_ISDIR(before.st_mode)) {
    // A folder is never a file: it opens (read-only) only for its times and attributes.
    if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || creationDisposition == CREATE_NEW) {
      SetLastError(creationDisposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    // Replaces the flags built above: the kernel refuses to open a folder for writing or with
    // O_CREAT.
    flags = O_RDONLY | O_CLOEXEC | O_DIRECTORY;
  }
  UniqueFd fd(::open(path.c_str(), flags, 0666));
  if (!fd.valid()) {
    int err = errno;
    SetLastError(err == EEXIST ? ERROR_FILE_EXISTS : platform::PathErrnoToWinError(err, path));
    return INVALID_HANDLE_VALUE;
  }
  // Truncate only once the open succeeded, so a refused open never loses the old content.
  if ((creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING) &&
      ::ftruncate(fd.get(), 0) != 0) {
    platform::SetLastErrorFromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  auto file = std::make_shared<FileObject>(std::move(fd), path, canRead, canWrite,
                                           (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0);
  HANDLE handle = platform::HandleTable::Instance().Insert(std::move(file));
  const bool reportsExisting =
      creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS;
  // Success sets the last error too, so a caller of OPEN_ALWAYS can tell a found file
  // (ERROR_ALREADY_EXISTS) from a new one (ERROR_SUCCESS).
  SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

// The count is zeroed before any check, so an early failure never leaves an old value in it. A
// null buffer is accepted only for a read of 0 bytes.
BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  if (read) *read = 0;
  if (overlapped || (!buffer && toRead > 0)) return Fail(ERROR_INVALID_PARAMETER);
  if (auto channel = platform::HandleTable::Instance().Get<platform::IoChannel>(handle))
    return channel->Read(buffer, toRead, read);
  auto file = GetFile(handle);
  if (!file) return FALSE;
  if (!file->canRead()) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard lock(file->callMutex());
  auto* out = static_cast<char*>(buffer);
  DWORD total = 0;
  // One read may return less than asked, so it repeats until the request is filled or the file
  // ends. Asking 16 bytes of a 10-byte file gets 10, then 0, and returns TRUE with 10.
  while (total < toRead) {
    ssize_t got = ::read(file->fd(), out + total, toRead - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Bytes that arrived before the error are still reported, and the file position has moved
      // past them.
      if (read) *read = total;
      return Fail(errno == EISDIR ? ERROR_INVALID_FUNCTION : platform::ErrnoToWinError(errno));
    }
    if (got == 0) break;
    total += static_cast<DWORD>(got);
  }
  if (read) *read = total;
  return TRUE;
}

// Checks in the same order as ReadFile, and repeats short writes: if 1000 of 4096 bytes are taken,
// the next round starts at byte 1000 with 3096 left.
BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written,
               LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  if (overlapped || (!buffer && toWrite > 0)) return Fail(ERROR_INVALID_PARAMETER);
  if (auto channel = platform::HandleTable::Instance().Get<platform::IoChannel>(handle))
    return channel->Write(buffer, toWrite, written);
  auto file = GetFile(handle);
  if (!file) return FALSE;
  if (!file->canWrite()) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard lock(file->callMutex());
  const auto* in = static_cast<const char*>(buffer);
  DWORD total = 0;
  while (total < toWrite) {
    ssize_t put = ::write(file->fd(), in + total, toWrite - total);
    if (put < 0 && errno == EINTR) continue;
    // A write that takes nothing is treated as a full disk; going round again could loop without
    // end.
    if (put <= 0) {
      if (written) *written = total;
      return Fail(put == 0 ? ERROR_DISK_FULL : platform::ErrnoToWinError(errno));
    }
    total += static_cast<DWORD>(put);
  }
  if (written) *written = total;
  return TRUE;
}

// A position beyond the end is allowed and does not grow the file by itself; a later write or
// SetEndOfFile does. An unknown move method maps to -1 and is refused before the seek.
BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER newPosition,
                      DWORD moveMethod) {
  auto file = GetFile(handle);
  if (!file) return FALSE;
  int whence = moveMethod == FILE_BEGIN     ? SEEK_SET
               : moveMethod == FILE_CURRENT ? SEEK_CUR
               : moveMethod == FILE_END     ? SEEK_END
                                            : -1;
  if (whence < 0) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(file->callMutex());
  off_t position = ::lseek(file->fd(), static_cast<off_t>(distance.QuadPart), whence);
  if (position < 0)
    return Fail(errno == EINVAL ? ERROR_NEGATIVE_SEEK : platform::ErrnoToWinError(errno));
  if (newPosition) newPosition->QuadPart = position;
  return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
  // The casts through DWORD keep the low part from spreading its sign: high 0 with distance -1
  // means 4294967295, while a null high part with -1 means one byte back.
  LARGE_INTEGER move{};
  // Without a high part the distance is a signed 32-bit value; with one, the two form a 64-bit one.
  move.QuadPart = distanceHigh
                      ? static_cast<LONGLONG>(
                            (static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                            static_cast<DWORD>(distance))
                      : distance;
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(handle, move, &position, moveMethod)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = position.HighPart;
  // A low part of 0xFFFFFFFF is also a valid position, so the last error must be cleared for the
  // caller to tell it from a failure.
  SetLastError(ERROR_SUCCESS);
  return position.LowPart;
}

// Asks the descriptor for the size without moving the file position, so the call mutex is not
// needed.
BOOL GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size) {
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  auto file = GetFile(handle);
  if (!file) return FALSE;
  struct stat info {};
  if (::fstat(file->fd(), &info) != 0) return Fail(platform::ErrnoToWinError(errno));
  size->QuadPart = info.st_size;
  return TRUE;
}

// Splits the size in two: 5 GiB (5368709120) gives high 1 and low 1073741824. The last error is
// cleared for the same reason as in SetFilePointer.
DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size)) return INVALID_FILE_SIZE;
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size.HighPart);
  SetLastError(ERROR_SUCCESS);
  return size.LowPart;
}

BOOL SetEndOfFile(HANDLE handle) {
  auto file = GetFile(handle);
  if (!file) return FALSE;
  if (!file->canWrite()) return Fail(ERROR_ACCESS_DENIED);
  // Held across both steps, so that no other call on this handle moves the position between
  // reading it and cutting there. At position 100 a 40-byte file grows to 100 bytes, and the added
  // 60 read as zeros.
  std::lock_guard lock(file->callMutex());
  off_t position = ::lseek(file->fd(), 0, SEEK_CUR);
  if (position < 0 || ::ftruncate(file->fd(), position) != 0) {
    return Fail(platform::ErrnoToWinError(errno));
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
  if (auto channel = platform::HandleTable::Instance().Get<platform::IoChannel>(handle))
    return channel->Flush();
  auto file = GetFile(handle);
  if (!file) return FALSE;
  if (::fsync(file->fd()) != 0) return Fail(platform::ErrnoToWinError(errno));
  return TRUE;
}

// Each of the three outputs may be null and is then skipped.
BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  auto file = GetFile(handle);
  if (!file) return FALSE;
  struct stat info {};
  if (::fstat(file->fd(), &info) != 0) return Fail(platform::ErrnoToWinError(errno));
  // Linux keeps no creation time in struct stat; the status change time stands in for it.
  if (creation)
    *creation = platform::UnixNanosToFileTime(info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
  if (lastAccess)
    *lastAccess = platform::UnixNanosToFileTime(info.st_atim.tv_sec, info.st_atim.tv_nsec);
  if (lastWrite)
    *lastWrite = platform::UnixNanosToFileTime(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
  return TRUE;
}
