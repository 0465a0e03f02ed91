/*
 * Owns descriptors and moves whole buffers: interrupted calls are repeated, partial transfers go
 * on where they stopped, and errno keeps the reason of a failure.
 */
#include "Global_DLL/bw_encryption/src/PosixFile.h"

#include <unistd.h>

#include <cerrno>

namespace bw::posix {

UniqueFd::~UniqueFd() {
  if (m_fd >= 0) ::close(m_fd);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    // Release empties the other object, so that just one owner closes the descriptor.
    m_fd = other.Release();
  }
  return *this;
}

int UniqueFd::Release() {
  const int fd = m_fd;
  m_fd = -1;
  return fd;
}

bool UniqueFd::Close() {
  // Linux releases the descriptor even when close fails; retrying could close another file.
  return ::close(Release()) == 0;
}

long long ReadUpTo(int fd, void* buffer, std::size_t size) {
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, p + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // The file ended early: the short count is returned, not an error.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

bool WriteAll(int fd, const void* buffer, std::size_t size) {
  const auto* p = static_cast<const char*>(buffer);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write that takes nothing sets no errno, and repeating it could loop without end.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool Seek(int fd, long long offset) { return ::lseek(fd, offset, SEEK_SET) == offset; }

}  // namespace bw::posix
