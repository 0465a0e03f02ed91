/*
 * Maps a lock-guarded file as an array of atomic words. The constructor opens, locks, checks and
 * maps in that order and sets m_words last, so a failure at any step leaves it null. The
 * destructor unmaps before closing the descriptor, which gives up the lock.
 */
#include "Platform/Win32/SharedSection.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/PrivateFolders.h"

namespace platform {

static_assert(std::atomic<std::int32_t>::is_always_lock_free,
              "shared words must be lock-free to be shared between processes");

SharedSection::SharedSection(std::u16string_view name, std::size_t wordCount)
    : m_bytes(wordCount * sizeof(std::int32_t)) {
  std::filesystem::path folder = RuntimeFolder();
  if (folder.empty() || wordCount == 0) return;
  std::string file = (folder / ("section-" + CString(std::u16string(name)).ToUtf8())).string();
  m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (m_fd < 0) return;
  // Alone: a fresh start of the program, whatever a crashed process left behind.
  if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
    // Cutting to 0 first drops the old words; growing again then fills with zeros. Growing alone
    // would keep them.
    bool ok = ::ftruncate(m_fd, 0) == 0 && ::ftruncate(m_fd, static_cast<off_t>(m_bytes)) == 0;
    if (!ok || ::flock(m_fd, LOCK_SH) != 0) {
      ::close(m_fd);
      m_fd = -1;
      return;
    }
  } else if (::flock(m_fd, LOCK_SH) != 0) {
    ::close(m_fd);
    m_fd = -1;
    return;
  }
  struct stat st {};
  // Touching mapped pages past the file's end raises SIGBUS, so a file of 8 bytes is refused for 4
  // words (16 bytes).
  if (::fstat(m_fd, &st) != 0 || static_cast<std::size_t>(st.st_size) < m_bytes) {
    ::close(m_fd);
    m_fd = -1;
    return;
  }
  void* mapping = ::mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
  if (mapping == MAP_FAILED) {
    ::close(m_fd);
    m_fd = -1;
    return;
  }
  m_words = static_cast<std::atomic<std::int32_t>*>(mapping);
}

SharedSection::~SharedSection() {
  if (m_words != nullptr) ::munmap(m_words, m_bytes);
  if (m_fd >= 0) ::close(m_fd);
}

}  // namespace platform
