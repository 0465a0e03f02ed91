// Threads as detached std::threads that share a ThreadObject with their handles: the object
// records the exit code and wakes waiters; priorities are applied to the thread's kernel task.
#include "Platform/Win32/Threads.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/Synchronization.h"
#include "Platform/Win32/WinError.h"

namespace platform {
namespace {

std::atomic<int> g_failNextCreations{0};
std::mutex g_busyMutex;  // guards g_busyThreads and every ThreadObject's counted flag
int g_busyThreads = 0;

class ThreadObject;

// The object of the calling thread when CreateThread made it; null on any other thread.
thread_local ThreadObject* t_current = nullptr;
// The level last set through the pseudo handle on a thread that CreateThread did not make.
thread_local int t_otherPriority = THREAD_PRIORITY_NORMAL;

// Best effort: a level the user may not take back (lowering the nice value again) stays as the
// system allows.
void ApplyPriority(pid_t tid, int priority) {
  sched_param param{};
  if (priority <= THREAD_PRIORITY_IDLE) {
    sched_setscheduler(tid, SCHED_IDLE, &param);
    return;
  }
  sched_setscheduler(tid, SCHED_OTHER, &param);
  int nice = 0;
  if (priority == THREAD_PRIORITY_LOWEST) nice = 10;
  if (priority == THREAD_PRIORITY_BELOW_NORMAL) nice = 5;
  // Relative to the process's own level (its first thread's), not to the calling thread's: a
  // thread started by a lowered thread inherits that thread's level and would sink further.
  setpriority(PRIO_PROCESS, static_cast<id_t>(tid),
              getpriority(PRIO_PROCESS, static_cast<id_t>(getpid())) + nice);
}

class ThreadObject final : public EndingObject {
 public:
  void Started() {
    t_current = this;
    {
      std::lock_guard lock(m_mutex);
      m_tid = static_cast<pid_t>(syscall(SYS_gettid));
      Apply();
    }
    m_startedChanged.notify_all();
  }
  // The thread's id (what GetCurrentThreadId answers on it), once it has started.
  pid_t AwaitTid() {
    std::unique_lock lock(m_mutex);
    m_startedChanged.wait(lock, [this] { return m_tid != 0; });
    return m_tid;
  }
  void Finished(DWORD exitCode) {
    t_current = nullptr;
    {
      std::lock_guard lock(m_mutex);
      m_done = true;
    }
    // Not busy before it is seen to have ended: whoever waited for it finds the count settled.
    UpdateBusy(false);
    End(exitCode);
  }
  void SetPriority(int priority) {
    {
      std::lock_guard lock(m_mutex);
      m_priority = priority;
      if (m_tid != 0 && !m_done) Apply();
    }
    UpdateBusy(!Done());
  }
  int Priority() {
    std::lock_guard lock(m_mutex);
    return m_priority;
  }
  bool Done() {
    std::lock_guard lock(m_mutex);
    return m_done;
  }
  // Counts the thread as busy while it runs, unless it serves requests at the lowest level.
  void UpdateBusy(bool running) {
    bool busy = running && Priority() != THREAD_PRIORITY_LOWEST;
    std::lock_guard lock(g_busyMutex);
    if (busy != m_countedBusy) {
      g_busyThreads += busy ? 1 : -1;
      m_countedBusy = busy;
    }
  }

 private:
  // The recorded level is what GetThreadPriority answers. m_mutex held.
  void Apply() { ApplyPriority(m_tid, m_priority); }

  std::mutex m_mutex;  // guards every member below except m_countedBusy
  std::condition_variable m_startedChanged;
  pid_t m_tid = 0;
  int m_priority = THREAD_PRIORITY_NORMAL;
  bool m_done = false;
  bool m_countedBusy = false;  // guarded by g_busyMutex
};

}  // namespace

int BusyThreadCount() {
  std::lock_guard lock(g_busyMutex);
  return g_busyThreads;
}

void FailNextThreadCreations(int count) { g_failNextCreations = count; }

}  // namespace platform

using platform::HandleTable;
using platform::ThreadObject;

HANDLE CreateThread(void*, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD threadId) {
  if (start == nullptr || (flags & CREATE_SUSPENDED) != 0) {
    SetLastError(start == nullptr ? ERROR_INVALID_PARAMETER : ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  int failures = platform::g_failNextCreations.load();
  while (failures > 0 &&
         !platform::g_failNextCreations.compare_exchange_weak(failures, failures - 1)) {
  }
  if (failures > 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto object = std::make_shared<ThreadObject>();
  object->UpdateBusy(true);
  try {
    std::thread([object, start, parameter] {
      object->Started();
      DWORD exitCode = start(parameter);
      object->Finished(exitCode);
    }).detach();
  } catch (const std::system_error&) {
    object->UpdateBusy(false);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Windows gives the id at once; here the new thread tells it as it starts.
  if (threadId) *threadId = static_cast<DWORD>(object->AwaitTid());
  return HandleTable::Instance().Insert(object);
}

namespace {

// Windows' value of the pseudo handle: never a handle of the table.
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

}  // namespace

HANDLE GetCurrentThread() { return kCurrentThread; }

BOOL SetThreadPriority(HANDLE thread, int priority) {
  const int levels[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,
                        THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                        THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST};
  bool known = false;
  for (int level : levels) known = known || level == priority;
  if (thread == kCurrentThread && platform::t_current == nullptr) {
    if (!known) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    platform::t_otherPriority = priority;
    platform::ApplyPriority(static_cast<pid_t>(syscall(SYS_gettid)), priority);
    return TRUE;
  }
  std::shared_ptr<ThreadObject> held;
  ThreadObject* object = platform::t_current;
  if (thread != kCurrentThread) {
    held = HandleTable::Instance().Get<ThreadObject>(thread);
    object = held.get();
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!known) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  object->SetPriority(priority);
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  if (thread == kCurrentThread) {
    return platform::t_current ? platform::t_current->Priority() : platform::t_otherPriority;
  }
  auto object = HandleTable::Instance().Get<ThreadObject>(thread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  return object->Priority();
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  return platform::GetEndingExitCode<ThreadObject>(thread, exitCode);
}

BOOL TerminateThread(HANDLE, DWORD) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
