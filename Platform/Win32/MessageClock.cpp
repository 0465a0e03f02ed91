// The clock of window timers: monotonic by default, replaceable by tests.
#include "Platform/Win32/MessageClock.h"

#include <chrono>
#include <mutex>

#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Time.h"

namespace platform {
namespace {

// Keeps one process-wide clock behind a mutex, making the monotonic one when a caller first asks
// or after the clock was set to null. Callers get shared ownership, so a clock they hold outlives
// its replacement.
class MonotonicClock : public MessageClock {
 public:
  ULONGLONG NowMs() const override {
    using namespace std::chrono;
    return static_cast<ULONGLONG>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  bool RunsByItself() const override { return true; }
};

std::mutex g_clockMutex;  // guards g_clock
std::shared_ptr<MessageClock> g_clock;

}  // namespace

ULONGLONG ManualMessageClock::NowMs() const { return m_nowMs.load(); }

void ManualMessageClock::Advance(ULONGLONG ms) {
  m_nowMs += ms;
  // The time moves first, so a woken loop already sees the new value.
  MessageQueue::WakeAll();
}

std::shared_ptr<MessageClock> GetMessageClock() {
  std::lock_guard lock(g_clockMutex);
  if (!g_clock) g_clock = std::make_shared<MonotonicClock>();
  return g_clock;
}

void SetMessageClock(std::shared_ptr<MessageClock> clock) {
  {
    std::lock_guard lock(g_clockMutex);
    g_clock = std::move(clock);
  }
  // Called after g_clockMutex is released: a loop may ask for the clock while holding its queue
  // lock, which WakeAll needs too.
  MessageQueue::WakeAll();
}

}  // namespace platform
