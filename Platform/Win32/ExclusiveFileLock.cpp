#include "Platform/Win32/ExclusiveFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace platform {
namespace {

// True when |fd| is the file that |file| names now (not one removed or replaced since it was
// opened).
bool StillNamedBy(int fd, const std::filesystem::path& file) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(file.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

ExclusiveFileLock::Result ExclusiveFileLock::TryTake(int& error) {
  error = 0;
  if (Held()) return Result::Taken;
  // A holder that let go between this open and this lock removed the file first: the file
  // locked is then no longer the lock, and the one now under the name is tried instead.
  for (int attempt = 0; attempt < 8; ++attempt) {
    UniqueFd fd(::open(m_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid()) {
      error = errno;
      return Result::Failed;
    }
    int result;
    while ((result = ::flock(fd.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
      if (errno == EWOULDBLOCK) return Result::HeldElsewhere;
      error = errno;
      return Result::Failed;
    }
    if (StillNamedBy(fd.get(), m_file)) {
      m_fd = std::move(fd);
      return Result::Taken;
    }
  }
  // Taken and removed again and again by others: as good as held elsewhere.
  return Result::HeldElsewhere;
}

void ExclusiveFileLock::Release() {
  if (!Held()) return;
  // Removed while still locked: a taker that opened it meanwhile sees it is gone.
  ::unlink(m_file.c_str());
  m_fd.Reset();
}

}  // namespace platform
