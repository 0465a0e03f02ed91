// Events over condition variables (unnamed) and POSIX named semaphores (named), and the one wait
// that every waitable handle shares.
#include "Platform/Win32/Synchronization.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <mutex>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/UniqueFd.h"
#include "Platform/Win32/WinError.h"

namespace platform {
namespace {

class LocalEvent final : public WaitableObject {
 public:
  LocalEvent(bool manualReset, bool signalled) : m_manualReset(manualReset), m_set(signalled) {}

  DWORD Wait(DWORD timeoutMs) override {
    std::unique_lock lock(m_mutex);
    auto ready = [this] { return m_set; };
    if (timeoutMs == INFINITE) {
      m_changed.wait(lock, ready);
    } else if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
      return WAIT_TIMEOUT;
    }
    if (!m_manualReset) m_set = false;
    return WAIT_OBJECT_0;
  }
  void Set() {
    {
      std::lock_guard lock(m_mutex);
      m_set = true;
    }
    if (m_manualReset)
      m_changed.notify_all();
    else
      m_changed.notify_one();
  }
  void Reset() {
    std::lock_guard lock(m_mutex);
    m_set = false;
  }

 private:
  const bool m_manualReset;
  std::mutex m_mutex;  // guards m_set
  std::condition_variable m_changed;
  bool m_set;
};

// An auto-reset event shared between processes: the semaphore's count is 0 or 1. Like a Windows
// event it lives while any handle to it is open, in any process: every holder keeps a shared lock
// on the event's lock file, and the last one to close (the only one that can take the lock
// exclusively) takes the semaphore's name away.
class NamedEvent final : public WaitableObject {
 public:
  NamedEvent(sem_t* semaphore, std::string semName, UniqueFd lock)
      : m_semaphore(semaphore), m_semName(std::move(semName)), m_lock(std::move(lock)) {}
  ~NamedEvent() override {
    sem_close(m_semaphore);
    if (::flock(m_lock.get(), LOCK_EX | LOCK_NB) == 0) sem_unlink(m_semName.c_str());
  }

  DWORD Wait(DWORD timeoutMs) override {
    int result;
    if (timeoutMs == INFINITE) {
      do result = sem_wait(m_semaphore);
      while (result != 0 && errno == EINTR);
    } else {
      timespec until{};
      clock_gettime(CLOCK_REALTIME, &until);
      until.tv_sec += timeoutMs / 1000;
      until.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
      if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
      }
      do result = sem_timedwait(m_semaphore, &until);
      while (result != 0 && errno == EINTR);
      if (result != 0 && errno == ETIMEDOUT) return WAIT_TIMEOUT;
    }
    if (result != 0) {
      SetLastErrorFromErrno(errno);
      return WAIT_FAILED;
    }
    return WAIT_OBJECT_0;
  }
  void Set() {
    // Two setters racing here may leave the count at 2 for a moment; a waiter then sees two
    // signals, which an auto-reset event's waiter must tolerate anyway (a set may come at once).
    int value = 0;
    if (sem_getvalue(m_semaphore, &value) == 0 && value > 0) return;
    sem_post(m_semaphore);
  }
  void Reset() {
    while (sem_trywait(m_semaphore) == 0) {
    }
  }

 private:
  sem_t* m_semaphore;
  std::string m_semName;
  UniqueFd m_lock;  // shared-locked while this handle is open
};

// A semaphore of this name that another user made must not be used: its mode could let others
// signal or wait on it.
bool SemaphoreIsOurs(const std::string& semName) {
  struct stat info {};
  std::string file = "/dev/shm/sem." + semName.substr(1);
  if (::stat(file.c_str(), &info) != 0) return true;  // no /dev/shm view: nothing more to check
  return info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

HANDLE OpenNamed(LPCWSTR name, bool create, bool initialState) {
  std::string semName = NamedEventSemaphoreName(name);
  std::string lockFile = RuntimeObjectFile("event-", name);
  UniqueFd lock(lockFile.empty() ? -1
                                 : ::open(lockFile.c_str(),
                                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock.valid()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // No other holder: a semaphore of that name is what a process that ended left behind, and the
  // event it stood for no longer exists.
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) sem_unlink(semName.c_str());
  while (::flock(lock.get(), LOCK_SH) != 0 && errno == EINTR) {
  }
  sem_t* semaphore = SEM_FAILED;
  bool existed = false;
  if (create) {
    semaphore = sem_open(semName.c_str(), O_CREAT | O_EXCL, 0600, initialState ? 1u : 0u);
    if (semaphore == SEM_FAILED && errno == EEXIST) existed = true;
  }
  if (semaphore == SEM_FAILED) {
    semaphore = sem_open(semName.c_str(), 0);
    if (semaphore == SEM_FAILED) {
      SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrnoToWinError(errno));
      return nullptr;
    }
    existed = true;
  }
  if (!SemaphoreIsOurs(semName)) {
    sem_close(semaphore);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  HANDLE handle = HandleTable::Instance().Insert(
      std::make_shared<NamedEvent>(semaphore, semName, std::move(lock)));
  SetLastError(existed ? ERROR_ALREADY_EXISTS : 0);
  return handle;
}

}  // namespace

DWORD EndingObject::Wait(DWORD timeoutMs) {
  std::unique_lock lock(m_endMutex);
  auto ended = [this] { return m_ended; };
  if (timeoutMs == INFINITE)
    m_endedChanged.wait(lock, ended);
  else if (!m_endedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended))
    return WAIT_TIMEOUT;
  return WAIT_OBJECT_0;
}

void EndingObject::End(DWORD exitCode) {
  {
    std::lock_guard lock(m_endMutex);
    if (m_ended) return;
    m_exitCode = exitCode;
    m_ended = true;
  }
  m_endedChanged.notify_all();
}

DWORD EndingObject::ExitCode() {
  std::lock_guard lock(m_endMutex);
  return m_exitCode;
}

std::string NamedEventSemaphoreName(std::u16string_view name) {
  std::string key = RuntimeFolder().string() + '\n' + Utf16ToUtf8(std::u16string(name));
  size_t hash = std::hash<std::string>{}(key);
  char text[64];
  std::snprintf(text, sizeof text, "/tamber-%u-%016zx", static_cast<unsigned>(getuid()), hash);
  return text;
}

std::string RuntimeObjectFile(const std::string& prefix, std::u16string_view name) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::filesystem::path folder = RuntimeFolder();
  if (folder.empty()) return {};
  std::string file = prefix;
  for (unsigned char c : Utf16ToUtf8(std::u16string(name))) {
    file += kDigits[c >> 4];
    file += kDigits[c & 15];
  }
  return (folder / file).string();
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

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  if (name != nullptr && *name != u'\0') {
    if (manualReset) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return nullptr;
    }
    return platform::OpenNamed(name, true, initialState != FALSE);
  }
  SetLastError(0);
  return HandleTable::Instance().Insert(
      std::make_shared<platform::LocalEvent>(manualReset != FALSE, initialState != FALSE));
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) {
  if (name == nullptr || *name == u'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return platform::OpenNamed(name, false, false);
}

namespace {
// Applies |change| to the event of |handle|, local or named.
template <class Change>
BOOL ChangeEvent(HANDLE handle, Change change) {
  auto& table = HandleTable::Instance();
  if (auto local = table.Get<platform::LocalEvent>(handle)) {
    change(*local);
    return TRUE;
  }
  if (auto named = table.Get<platform::NamedEvent>(handle)) {
    change(*named);
    return TRUE;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
}  // namespace

BOOL SetEvent(HANDLE event) {
  return ChangeEvent(event, [](auto& object) { object.Set(); });
}

BOOL ResetEvent(HANDLE event) {
  return ChangeEvent(event, [](auto& object) { object.Reset(); });
}
