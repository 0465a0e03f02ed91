// Stands in for the per-thread message queue of the window manager: PostMessageW,
// PostThreadMessageW, SendMessageW (across threads: the sender waits until the window's own
// thread takes the message in its message loop, and meanwhile answers messages sent to itself),
// GetMessageW, PeekMessageW, DispatchMessageW, PostQuitMessage, and the WM_TIMER messages of
// window timers (Timers.h). A thread gets its queue on its first window or message call; the
// queue goes with the thread, and a sender still waiting on it then gets 0. Not provided: input
// messages, paint messages, SendMessageTimeout, message filters by hook, attached input.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Win32/WinUser.h"

namespace platform {

class MessageQueue {
 public:
  explicit MessageQueue(DWORD threadId) : m_threadId(threadId) {}

  // The calling thread's queue, made on first use.
  static std::shared_ptr<MessageQueue> ForCurrentThread();
  // The live queue of |threadId|; null when that thread has none.
  static std::shared_ptr<MessageQueue> ForThread(DWORD threadId);
  // Wakes every message loop waiting for a message (the manual clock moved).
  static void WakeAll();

  DWORD ThreadId() const { return m_threadId; }

  // False when the queue's thread has ended.
  bool Post(const MSG& msg);
  void PostQuit(int exitCode);
  // Runs |hwnd|'s window procedure on the queue's thread and returns its result; 0 when the
  // thread ends or the window goes before the message is taken. Called from another thread.
  LRESULT SendFromOtherThread(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  // The next message for the owner thread's loop, answering sent messages first; posted
  // messages come before timer messages. With |wait| false, false when none is there. A message
  // matches when |filter| is null or is its window or an ancestor of it, and its number lies in
  // [min, max] (0, 0: any).
  bool Next(MSG& msg, HWND filter, UINT min, UINT max, bool remove, bool wait);
  // Answers the messages other threads have sent to this thread's windows.
  void AnswerSentMessages();

  // Timers of this thread (Timers.h).
  UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
  bool KillTimer(HWND hwnd, UINT_PTR id);
  void KillTimersOf(HWND hwnd);

  // The thread's focus window (null when none).
  HWND Focus() const;
  void SetFocusWindow(HWND hwnd);

  // The thread ends: pending senders get 0, later posts are refused.
  void Shutdown();

 private:
  struct Sent {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;  // guarded by the sender queue's m_mutex
    std::shared_ptr<MessageQueue> sender;
  };
  struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapseMs = 0;
    TIMERPROC proc = nullptr;
    ULONGLONG dueMs = 0;
  };

  static void Complete(const std::shared_ptr<Sent>& sent, LRESULT result);
  bool Matches(const MSG& msg, HWND filter, UINT min, UINT max) const;
  bool TakeDueTimer(MSG& msg, HWND filter, UINT min, UINT max, bool remove);  // m_mutex held
  void WaitForWork(std::unique_lock<std::mutex>& lock);                       // m_mutex held

  const DWORD m_threadId;
  mutable std::mutex m_mutex;  // guards every member below
  std::condition_variable m_wake;
  std::deque<MSG> m_posted;
  std::deque<std::shared_ptr<Sent>> m_sent;
  std::vector<Timer> m_timers;
  UINT_PTR m_nextThreadTimerId = 1;
  bool m_quit = false;
  int m_quitCode = 0;
  bool m_alive = true;
  HWND m_focus = nullptr;
};

}  // namespace platform

// FALSE (ERROR_INVALID_WINDOW_HANDLE) for a window that does not exist; a null window posts to
// the calling thread.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// FALSE (ERROR_INVALID_THREAD_ID) when that thread has no message queue.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// The window procedure's result; 0 (ERROR_INVALID_WINDOW_HANDLE) for a window that does not
// exist. A window of another thread is served by that thread's message loop while this one waits.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Waits for a message: FALSE for WM_QUIT, else TRUE.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT msgFilterMin, UINT msgFilterMax);
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT msgFilterMin, UINT msgFilterMax, UINT removeMsg);
// Calls the window procedure (or the timer procedure of a WM_TIMER); 0 for a window that is gone.
LRESULT DispatchMessageW(const MSG* msg);
// The cursor position (screen coordinates, x in the low and y in the high word) of the message
// this thread last took with GetMessageW or PeekMessageW (PM_REMOVE).
DWORD GetMessagePos();
// A letter or digit key pressed with Alt (WM_SYSKEYDOWN) posts the lower-case character it types
// (WM_SYSCHAR) and answers TRUE; no other key is translated here (FALSE).
BOOL TranslateMessage(const MSG* msg);
void PostQuitMessage(int exitCode);
