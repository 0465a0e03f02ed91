// Timers live in the owning thread's queue; this file checks the window and picks the queue.
#include "Platform/Win32/Timers.h"

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/ThreadId.h"
#include "Platform/Win32/WinError.h"
#include "Platform/Win32/Windows.h"

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  if (hwnd != nullptr) {
    DWORD tid = GetWindowThreadProcessId(hwnd, nullptr);
    if (tid == 0) return 0;
    if (tid != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  // A window that gets here belongs to the calling thread, so the current queue is the right one
  // for window and thread timers alike.
  return platform::MessageQueue::ForCurrentThread()->SetTimer(hwnd, id, elapseMs, proc);
}

// Unlike SetTimer, this accepts a window of another thread: the timer is looked up in the queue of
// the window's thread, which may turn out to be null.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto queue = platform::MessageQueue::ForCurrentThread();
  if (hwnd != nullptr) {
    DWORD tid = GetWindowThreadProcessId(hwnd, nullptr);
    if (tid == 0) return FALSE;
    queue = platform::MessageQueue::ForThread(tid);
  }
  return queue && queue->KillTimer(hwnd, id) ? TRUE : FALSE;
}
