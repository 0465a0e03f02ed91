/*
 * Keeps one Windows error number per thread and translates errno values into such numbers. Calls
 * on a path go through PathErrnoToWinError, which looks at the file system to refine ENOENT and
 * leaves other values to the plain table in ErrnoToWinError.
 */
#include "Platform/Win32/LastError.h"

#include <cerrno>

#include "Platform/Win32/WinError.h"

namespace {
// Each thread has its own copy, so no lock is needed and a failure on one thread does not disturb
// another's value.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

namespace platform {

DWORD ErrnoToWinError(int err) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case ELOOP:
      return ERROR_CANT_RESOLVE_FILENAME;
    case EFBIG:
      return ERROR_FILE_TOO_LARGE;
    case EILSEQ:
      return ERROR_NO_UNICODE_TRANSLATION;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case EWOULDBLOCK:
      return ERROR_LOCK_VIOLATION;
    case EPIPE:
      return ERROR_BROKEN_PIPE;
    case EIO:
      return ERROR_GEN_FAILURE;
    case ETIMEDOUT:
      return ERROR_TIMEOUT;
    default:
      // An errno value without a case still yields an error, so it cannot be mistaken for success.
      return ERROR_GEN_FAILURE;
  }
}

void SetLastErrorFromErrno(int err) { SetLastError(ErrnoToWinError(err)); }

DWORD PathErrnoToWinError(int err, const std::filesystem::path& path) {
  if (err == ENOENT) {
    // With the error code overload a failed check returns false instead of throwing, so a folder
    // that cannot be examined counts as missing.
    std::error_code ec;
    std::filesystem::path folder = path.parent_path();
    // For "/a/b.txt" the folder "/a" decides. A bare "b.txt" has no parent to check and gives
    // ERROR_FILE_NOT_FOUND.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) return ERROR_PATH_NOT_FOUND;
    return path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
  }
  return ErrnoToWinError(err);
}

void SetLastErrorFromPathErrno(int err, const std::filesystem::path& path) {
  SetLastError(PathErrnoToWinError(err, path));
}

}  // namespace platform
