/*
 * Opens the folder itself and takes a flock on that descriptor. The descriptor becomes the member
 * only once the lock is held, so Held() needs no flag of its own.
 */
#include "Platform/Mapi/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "Platform/Mapi/WholeFile.h"

namespace platform::mapi {

FolderLock::FolderLock(const std::filesystem::path& dir, Mode mode, bool wait) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) {
    SetLastFileError(std::error_code(errno, std::generic_category()));
    return;
  }
  int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB);
  int result;
  // A signal can interrupt the wait; the call is then repeated.
  do {
    result = ::flock(fd.get(), operation);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    SetLastFileError(std::error_code(errno, std::generic_category()));
    return;
  }
  m_fd = std::move(fd);
}

}  // namespace platform::mapi
