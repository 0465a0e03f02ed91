#include "Platform/Win32/NamedObjects.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/WinError.h"

namespace platform {
namespace {

constexpr DWORD ERROR_NOT_OWNER = 288;

// Characters a file name may carry as they are; anything else becomes '_' and the name gets a
// hash of the original, so that two names never share a file.
std::string SafeFileName(std::u16string_view name) {
  std::string utf8 = CString(std::u16string(name)).ToUtf8();
  std::string safe;
  bool changed = false;
  for (char c : utf8) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '{' || c == '}' || c == '.';
    safe += plain ? c : '_';
    changed = changed || !plain;
  }
  if (changed || safe.empty() || safe[0] == '.') {
    safe += "-" + std::to_string(std::hash<std::string>{}(utf8));
  }
  return safe;
}

class NamedMutex : public WaitableObject {
 public:
  explicit NamedMutex(int fd) : m_fd(fd) {}
  ~NamedMutex() override { ::close(m_fd); }

  // True when taken without waiting; false with errno EWOULDBLOCK when someone else holds it.
  bool TryTake() {
    std::lock_guard lock(m_ownedMutex);
    if (m_owned) return true;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) return false;
    m_owned = true;
    return true;
  }

  DWORD Wait(DWORD timeoutMs) override {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (TryTake()) return WAIT_OBJECT_0;
      if (errno != EWOULDBLOCK && errno != EINTR) {
        platform::SetLastErrorFromErrno(errno);
        return WAIT_FAILED;
      }
      if (timeoutMs != INFINITE && std::chrono::steady_clock::now() >= deadline) {
        return WAIT_TIMEOUT;
      }
      // flock has no timed form: poll. Only the tray program's own copy-data handling waits here.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  bool Release() {
    std::lock_guard lock(m_ownedMutex);
    if (!m_owned) return false;
    ::flock(m_fd, LOCK_UN);
    m_owned = false;
    return true;
  }

 private:
  int m_fd;
  std::mutex m_ownedMutex;  // guards m_owned
  bool m_owned = false;
};

// A named event lives while some handle to it is open, in any process: every holder keeps a
// shared lock on the event's lock file, and the last one to close (the only one that can take the
// lock exclusively) takes the semaphore's name away.
class EventObject : public WaitableObject {
 public:
  EventObject(sem_t* sem, std::string semName, int lockFd)
      : m_sem(sem), m_semName(std::move(semName)), m_lockFd(lockFd) {}
  ~EventObject() override {
    ::sem_close(m_sem);
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) ::sem_unlink(m_semName.c_str());
    ::close(m_lockFd);
  }

  DWORD Wait(DWORD timeoutMs) override {
    int rc;
    if (timeoutMs == INFINITE) {
      while ((rc = ::sem_wait(m_sem)) != 0 && errno == EINTR) {
      }
    } else {
      timespec until{};
      ::clock_gettime(CLOCK_REALTIME, &until);
      until.tv_sec += timeoutMs / 1000;
      until.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
      if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
      }
      while ((rc = ::sem_timedwait(m_sem, &until)) != 0 && errno == EINTR) {
      }
      if (rc != 0 && errno == ETIMEDOUT) return WAIT_TIMEOUT;
    }
    if (rc != 0) {
      platform::SetLastErrorFromErrno(errno);
      return WAIT_FAILED;
    }
    return WAIT_OBJECT_0;
  }

  void Set() {
    // Auto-reset: a signal nobody has taken yet is not counted twice. Two setters racing may
    // leave a count of two; the waiter then sees one extra wake, as a merged signal would allow.
    int value = 0;
    if (::sem_getvalue(m_sem, &value) == 0 && value > 0) return;
    ::sem_post(m_sem);
  }

  void Reset() {
    while (::sem_trywait(m_sem) == 0) {
    }
  }

 private:
  sem_t* m_sem;
  std::string m_semName;
  int m_lockFd;
};

// A semaphore of this name that another user made must not be used: its mode could let others
// signal or wait on it.
bool SemaphoreIsOurs(const std::string& semName) {
  struct stat st {};
  std::string file = "/dev/shm/sem." + semName.substr(1);
  if (::stat(file.c_str(), &st) != 0) return true;  // no /dev/shm view: nothing more to check
  return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string NamedMutexFile(std::u16string_view name) { return RuntimeObjectFile("mutex-", name); }

std::string RuntimeObjectFile(const std::string& prefix, std::u16string_view name) {
  std::filesystem::path folder = RuntimeFolder();
  if (folder.empty()) return {};
  return (folder / (prefix + SafeFileName(name))).string();
}

std::string NamedEventSemaphore(std::u16string_view name) {
  std::string key = RuntimeFolder().string() + "\n" + CString(std::u16string(name)).ToUtf8();
  return "/tamber-" + std::to_string(::geteuid()) + "-" +
         std::to_string(std::hash<std::string>{}(key));
}

}  // namespace platform

using platform::HandleTable;

BOOL InitializeSecurityDescriptor(SECURITY_DESCRIPTOR* descriptor, DWORD revision) {
  if (descriptor == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  descriptor->revision = revision;
  return TRUE;
}

BOOL SetSecurityDescriptorDacl(SECURITY_DESCRIPTOR* descriptor, BOOL, void*, BOOL) {
  if (descriptor == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
  auto object = HandleTable::Instance().Get<platform::WaitableObject>(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return object->Wait(timeoutMs);
}

namespace {

// Opens the lock file of a named mutex; -1 with the last error set.
int OpenMutexFile(LPCWSTR name, bool create) {
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  std::string file = platform::NamedMutexFile(name);
  if (file.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
  if (fd < 0) platform::SetLastErrorFromErrno(errno);
  return fd;
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  int fd = OpenMutexFile(name, true);
  if (fd < 0) return nullptr;
  auto mutex = std::make_shared<platform::NamedMutex>(fd);
  // Taking it without waiting tells whether another holder exists; a caller that did not ask
  // for ownership gets it back at once.
  bool heldElsewhere = !mutex->TryTake();
  if (!heldElsewhere && !initialOwner) mutex->Release();
  HANDLE handle = HandleTable::Instance().Insert(mutex);
  SetLastError(heldElsewhere ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  int fd = OpenMutexFile(name, false);
  if (fd < 0) {
    if (GetLastError() == ERROR_PATH_NOT_FOUND) SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // Held by nobody: the mutex does not exist, as it would not once its last holder ended.
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    ::close(fd);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return HandleTable::Instance().Insert(std::make_shared<platform::NamedMutex>(fd));
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto object = HandleTable::Instance().Get<platform::NamedMutex>(mutex);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!object->Release()) {
    SetLastError(platform::ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

namespace {

HANDLE OpenOrCreateEvent(LPCWSTR name, bool create, BOOL initialState) {
  // Unnamed events belong to the in-process event kind, which these programs do not use.
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  std::string semName = platform::NamedEventSemaphore(name);
  std::string lockFile = platform::RuntimeObjectFile("event-", name);
  int lockFd = lockFile.empty()
                   ? -1
                   : ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // No other holder: a semaphore of that name is what a process that ended left behind, and the
  // event it stood for no longer exists.
  if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) ::sem_unlink(semName.c_str());
  ::flock(lockFd, LOCK_SH);
  sem_t* sem = ::sem_open(semName.c_str(), 0);
  bool existed = sem != SEM_FAILED;
  if (!existed) {
    if (!create) {
      ::close(lockFd);
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    sem = ::sem_open(semName.c_str(), O_CREAT | O_EXCL, 0600, initialState ? 1u : 0u);
    if (sem == SEM_FAILED && errno == EEXIST) {
      sem = ::sem_open(semName.c_str(), 0);
      existed = true;
    }
    if (sem == SEM_FAILED) {
      platform::SetLastErrorFromErrno(errno);
      ::close(lockFd);
      return nullptr;
    }
  }
  if (!platform::SemaphoreIsOurs(semName)) {
    ::sem_close(sem);
    ::close(lockFd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  HANDLE handle =
      HandleTable::Instance().Insert(std::make_shared<platform::EventObject>(sem, semName, lockFd));
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

}  // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  if (manualReset) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return OpenOrCreateEvent(name, true, initialState);
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) { return OpenOrCreateEvent(name, false, FALSE); }

BOOL SetEvent(HANDLE event) {
  auto object = HandleTable::Instance().Get<platform::EventObject>(event);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto object = HandleTable::Instance().Get<platform::EventObject>(event);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->Reset();
  return TRUE;
}
