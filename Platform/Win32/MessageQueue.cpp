// Per-thread message queues. Lock order: never two queue locks at once; the window table's lock
// is taken only for short reads and never while a queue lock is held by a caller that could
// re-enter. A sender waits on its own queue, so that it keeps answering messages sent to it
// (two threads sending to each other do not deadlock).
#include "Platform/Win32/MessageQueue.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/MessageClock.h"
#include "Platform/Win32/ThreadId.h"
#include "Platform/Win32/WinError.h"
#include "Platform/Win32/Windows.h"

namespace platform {
namespace {

std::mutex g_queuesMutex;  // guards g_queues
std::unordered_map<DWORD, std::weak_ptr<MessageQueue>> g_queues;

// Ends the thread's queue with the thread: senders are released, the thread's windows go.
struct ThreadQueueHolder {
  std::shared_ptr<MessageQueue> queue;
  ~ThreadQueueHolder() {
    if (!queue) return;
    queue->Shutdown();
    // Windows left by the thread vanish without messages: their procedures may use objects
    // that are already gone at thread exit.
    for (HWND hwnd : WindowTable::Instance().WindowsOfThread(queue->ThreadId())) {
      WindowTable::Instance().Remove(hwnd);
    }
    std::lock_guard lock(g_queuesMutex);
    auto it = g_queues.find(queue->ThreadId());
    if (it != g_queues.end() && it->second.lock() == queue) g_queues.erase(it);
  }
};
thread_local ThreadQueueHolder t_queue;
thread_local POINT t_lastMessagePos;

DWORD MessageTime() { return static_cast<DWORD>(GetMessageClock()->NowMs()); }

}  // namespace

std::shared_ptr<MessageQueue> MessageQueue::ForCurrentThread() {
  if (!t_queue.queue) {
    auto queue = std::make_shared<MessageQueue>(GetCurrentThreadId());
    std::lock_guard lock(g_queuesMutex);
    g_queues[queue->ThreadId()] = queue;
    t_queue.queue = queue;
  }
  return t_queue.queue;
}

std::shared_ptr<MessageQueue> MessageQueue::ForThread(DWORD threadId) {
  std::lock_guard lock(g_queuesMutex);
  auto it = g_queues.find(threadId);
  return it != g_queues.end() ? it->second.lock() : nullptr;
}

void MessageQueue::WakeAll() {
  std::vector<std::shared_ptr<MessageQueue>> queues;
  {
    std::lock_guard lock(g_queuesMutex);
    for (auto& [tid, weak] : g_queues) {
      if (auto q = weak.lock()) queues.push_back(q);
    }
  }
  for (auto& q : queues) {
    std::lock_guard lock(q->m_mutex);
    q->m_wake.notify_all();
  }
}

bool MessageQueue::Post(const MSG& msg) {
  std::lock_guard lock(m_mutex);
  if (!m_alive) return false;
  m_posted.push_back(msg);
  m_wake.notify_all();
  return true;
}

void MessageQueue::PostQuit(int exitCode) {
  std::lock_guard lock(m_mutex);
  m_quit = true;
  m_quitCode = exitCode;
  m_wake.notify_all();
}

void MessageQueue::Complete(const std::shared_ptr<Sent>& sent, LRESULT result) {
  std::lock_guard lock(sent->sender->m_mutex);
  sent->result = result;
  sent->done = true;
  sent->sender->m_wake.notify_all();
}

LRESULT MessageQueue::SendFromOtherThread(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto sent = std::make_shared<Sent>();
  sent->hwnd = hwnd;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->sender = ForCurrentThread();
  {
    std::lock_guard lock(m_mutex);
    if (!m_alive) return 0;
    m_sent.push_back(sent);
    m_wake.notify_all();
  }
  MessageQueue& own = *sent->sender;
  std::unique_lock lock(own.m_mutex);
  while (!sent->done) {
    if (!own.m_sent.empty()) {
      lock.unlock();
      own.AnswerSentMessages();
      lock.lock();
      continue;
    }
    own.m_wake.wait(lock);
  }
  return sent->result;
}

void MessageQueue::AnswerSentMessages() {
  for (;;) {
    std::shared_ptr<Sent> sent;
    {
      std::lock_guard lock(m_mutex);
      if (m_sent.empty()) return;
      sent = std::move(m_sent.front());
      m_sent.pop_front();
    }
    LRESULT result = 0;
    if (IsWindow(sent->hwnd)) {
      result = CallCurrentWindowProc(sent->hwnd, sent->message, sent->wParam, sent->lParam);
    }
    Complete(sent, result);
  }
}

bool MessageQueue::Matches(const MSG& msg, HWND filter, UINT min, UINT max) const {
  if (filter != nullptr && msg.hwnd != filter && !IsChild(filter, msg.hwnd)) return false;
  if ((min != 0 || max != 0) && (msg.message < min || msg.message > max)) return false;
  return true;
}

bool MessageQueue::TakeDueTimer(MSG& msg, HWND filter, UINT min, UINT max, bool remove) {
  ULONGLONG now = GetMessageClock()->NowMs();
  for (auto& t : m_timers) {
    if (t.dueMs > now) continue;
    MSG candidate;
    candidate.hwnd = t.hwnd;
    candidate.message = WM_TIMER;
    candidate.wParam = t.id;
    candidate.lParam = reinterpret_cast<LPARAM>(t.proc);
    candidate.time = static_cast<DWORD>(now);
    if (!Matches(candidate, filter, min, max)) continue;
    // One WM_TIMER per period at most, however late the loop comes: the next falls due one
    // period after this one was taken.
    if (remove) t.dueMs = now + t.elapseMs;
    msg = candidate;
    return true;
  }
  return false;
}

void MessageQueue::WaitForWork(std::unique_lock<std::mutex>& lock) {
  auto clock = GetMessageClock();
  if (!clock->RunsByItself() || m_timers.empty()) {
    m_wake.wait(lock);
    return;
  }
  ULONGLONG next = m_timers.front().dueMs;
  for (const auto& t : m_timers) next = std::min(next, t.dueMs);
  ULONGLONG now = clock->NowMs();
  if (next > now) m_wake.wait_for(lock, std::chrono::milliseconds(next - now));
}

bool MessageQueue::Next(MSG& msg, HWND filter, UINT min, UINT max, bool remove, bool wait) {
  for (;;) {
    AnswerSentMessages();
    std::unique_lock lock(m_mutex);
    if (!m_sent.empty()) continue;
    // Matches() reads the window table: safe under the queue lock (the table never takes a queue
    // lock while it holds its own).
    auto it = std::find_if(m_posted.begin(), m_posted.end(),
                           [&](const MSG& m) { return Matches(m, filter, min, max); });
    if (it != m_posted.end()) {
      msg = *it;
      if (remove) m_posted.erase(it);
      return true;
    }
    if (m_quit && ((min == 0 && max == 0) || (WM_QUIT >= min && WM_QUIT <= max))) {
      msg = MSG{};
      msg.message = WM_QUIT;
      msg.wParam = static_cast<WPARAM>(m_quitCode);
      msg.time = MessageTime();
      if (remove) m_quit = false;
      return true;
    }
    if (TakeDueTimer(msg, filter, min, max, remove)) return true;
    if (!wait) return false;
    WaitForWork(lock);
  }
}

UINT_PTR MessageQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  // As the real call does, a period below 10 ms becomes 10 ms.
  elapseMs = std::max<UINT>(elapseMs, 10);
  ULONGLONG due = GetMessageClock()->NowMs() + elapseMs;
  std::lock_guard lock(m_mutex);
  if (hwnd == nullptr) {
    // A thread timer gets a fresh id unless |id| names one of this thread's timers.
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const Timer& t) { return t.hwnd == nullptr && t.id == id; });
    if (it == m_timers.end()) {
      id = m_nextThreadTimerId++;
      m_timers.push_back(Timer{nullptr, id, elapseMs, proc, due});
    } else {
      *it = Timer{nullptr, id, elapseMs, proc, due};
    }
  } else {
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == m_timers.end()) {
      m_timers.push_back(Timer{hwnd, id, elapseMs, proc, due});
    } else {
      *it = Timer{hwnd, id, elapseMs, proc, due};
    }
    if (id == 0) id = 1;  // the call's result must be non-zero
  }
  m_wake.notify_all();
  return id;
}

bool MessageQueue::KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard lock(m_mutex);
  auto it = std::find_if(m_timers.begin(), m_timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == m_timers.end()) return false;
  m_timers.erase(it);
  // A WM_TIMER already taken out is not recalled; none is made after this.
  return true;
}

void MessageQueue::KillTimersOf(HWND hwnd) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

HWND MessageQueue::Focus() const {
  std::lock_guard lock(m_mutex);
  return m_focus;
}

void MessageQueue::SetFocusWindow(HWND hwnd) {
  std::lock_guard lock(m_mutex);
  m_focus = hwnd;
}

void MessageQueue::Shutdown() {
  std::deque<std::shared_ptr<Sent>> pending;
  {
    std::lock_guard lock(m_mutex);
    m_alive = false;
    pending.swap(m_sent);
    m_posted.clear();
    m_timers.clear();
  }
  for (auto& sent : pending) Complete(sent, 0);
}

}  // namespace platform

using platform::MessageQueue;

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<MessageQueue> queue;
  if (hwnd == nullptr) {
    queue = MessageQueue::ForCurrentThread();
  } else {
    DWORD tid = GetWindowThreadProcessId(hwnd, nullptr);
    if (tid == 0) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    queue = MessageQueue::ForThread(tid);
  }
  MSG msg;
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = platform::MessageTime();
  GetCursorPos(&msg.pt);
  if (!queue || !queue->Post(msg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  auto queue = MessageQueue::ForThread(threadId);
  MSG msg;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = platform::MessageTime();
  if (!queue || !queue->Post(msg)) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD tid = GetWindowThreadProcessId(hwnd, nullptr);
  if (tid == 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (tid == GetCurrentThreadId()) {
    return platform::CallCurrentWindowProc(hwnd, message, wParam, lParam);
  }
  auto queue = MessageQueue::ForThread(tid);
  return queue ? queue->SendFromOtherThread(hwnd, message, wParam, lParam) : 0;
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT msgFilterMin, UINT msgFilterMax) {
  if (msg == nullptr) return -1;
  MessageQueue::ForCurrentThread()->Next(*msg, hwnd, msgFilterMin, msgFilterMax, true, true);
  platform::t_lastMessagePos = msg->pt;
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT msgFilterMin, UINT msgFilterMax, UINT removeMsg) {
  if (msg == nullptr) return FALSE;
  bool remove = (removeMsg & PM_REMOVE) != 0;
  if (!MessageQueue::ForCurrentThread()->Next(*msg, hwnd, msgFilterMin, msgFilterMax, remove,
                                              false)) {
    return FALSE;
  }
  if (remove) platform::t_lastMessagePos = msg->pt;
  return TRUE;
}

DWORD GetMessagePos() {
  POINT pt = platform::t_lastMessagePos;
  return static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (msg->hwnd == nullptr || !IsWindow(msg->hwnd)) return 0;
  return platform::CallCurrentWindowProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG* msg) {
  // Only a letter or digit pressed with Alt types a known character: without a keyboard layout
  // (or Shift) nothing else can be told, and plain typing reaches edits as whole texts.
  if (msg == nullptr || msg->message != WM_SYSKEYDOWN) return FALSE;
  const WPARAM key = msg->wParam;
  const bool letter = key >= 'A' && key <= 'Z';
  if (!letter && !(key >= '0' && key <= '9')) return FALSE;
  PostMessageW(msg->hwnd, WM_SYSCHAR, letter ? key - 'A' + 'a' : key, msg->lParam);
  return TRUE;
}

void PostQuitMessage(int exitCode) { MessageQueue::ForCurrentThread()->PostQuit(exitCode); }
