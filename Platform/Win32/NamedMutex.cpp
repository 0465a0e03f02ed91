// Named mutexes as lock files in the runtime folder: flock for being there, an open-file-
// description lock for being owned (the two kinds of lock do not meet on Linux).
#include "Platform/Win32/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/UniqueFd.h"
#include "Platform/Win32/WinError.h"

namespace platform {
namespace {

// Sets an open-file-description lock of |type| on the one byte at |offset|; |wait| blocks.
bool LockByte(int fd, short type, off_t offset, bool wait) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = offset;
  range.l_len = 1;
  int result;
  while ((result = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

constexpr off_t kOwnerByte = 0;
// Held while a handle looks whether others exist and joins them, so that two programs starting
// at once never both see themselves as the first.
constexpr off_t kGateByte = 1;

bool Flock(int fd, int operation) {
  int result;
  while ((result = ::flock(fd, operation)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

class MutexObject final : public WaitableObject {
 public:
  explicit MutexObject(UniqueFd fd) : m_fd(std::move(fd)) {}

  // True when this handle owns the mutex now; false when another handle does.
  bool TryTake() {
    std::lock_guard lock(m_ownedMutex);
    if (!m_owned) m_owned = LockByte(m_fd.get(), F_WRLCK, kOwnerByte, false);
    return m_owned;
  }

  DWORD Wait(DWORD timeoutMs) override {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (TryTake()) return WAIT_OBJECT_0;
      if (errno != EAGAIN && errno != EACCES) {
        SetLastErrorFromErrno(errno);
        return WAIT_FAILED;
      }
      if (timeoutMs != INFINITE && std::chrono::steady_clock::now() >= deadline) {
        return WAIT_TIMEOUT;
      }
      // A blocking lock could not be given up at the deadline: poll.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  bool Release() {
    std::lock_guard lock(m_ownedMutex);
    if (!m_owned) return false;
    LockByte(m_fd.get(), F_UNLCK, kOwnerByte, false);
    m_owned = false;
    return true;
  }

 private:
  UniqueFd m_fd;            // closing it lets both locks go
  std::mutex m_ownedMutex;  // guards m_owned
  bool m_owned = false;
};

// Opens the lock file of |name| and, when |create| or another handle has it open, joins the
// handles that keep it there. |existed| tells whether another did. Invalid with the last error set
// on failure (ERROR_FILE_NOT_FOUND when opening one that is not there).
UniqueFd JoinMutex(LPCWSTR name, bool create, bool& existed) {
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return UniqueFd();
  }
  std::string file = NamedMutexFile(name);
  if (file.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return UniqueFd();
  }
  int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
  UniqueFd fd(::open(file.c_str(), flags, 0600));
  if (!fd.valid()) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrnoToWinError(errno));
    return fd;
  }
  if (!LockByte(fd.get(), F_WRLCK, kGateByte, true)) {
    SetLastErrorFromErrno(errno);
    return UniqueFd();
  }
  // A lock nobody shares means no handle is open: the file is only a leftover.
  existed = !Flock(fd.get(), LOCK_EX | LOCK_NB);
  bool joined = (existed || create) && Flock(fd.get(), LOCK_SH);
  LockByte(fd.get(), F_UNLCK, kGateByte, false);
  if (!joined) {
    SetLastError(existed || create ? ErrnoToWinError(errno) : ERROR_FILE_NOT_FOUND);
    return UniqueFd();
  }
  return fd;
}

}  // namespace

std::string NamedMutexFile(std::u16string_view name) { return RuntimeObjectFile("mutex-", name); }

}  // namespace platform

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  bool existed = false;
  platform::UniqueFd fd = platform::JoinMutex(name, true, existed);
  if (!fd.valid()) return nullptr;
  auto mutex = std::make_shared<platform::MutexObject>(std::move(fd));
  if (initialOwner && !existed) mutex->TryTake();
  HANDLE handle = platform::HandleTable::Instance().Insert(mutex);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  bool existed = false;
  platform::UniqueFd fd = platform::JoinMutex(name, false, existed);
  if (!fd.valid()) return nullptr;
  return platform::HandleTable::Instance().Insert(
      std::make_shared<platform::MutexObject>(std::move(fd)));
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto object = platform::HandleTable::Instance().Get<platform::MutexObject>(mutex);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!object->Release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}
