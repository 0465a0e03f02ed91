// Stands in for the clock behind window timers and message times. By default it is the monotonic
// clock (GetTickCount64); a test may put a manual clock in its place, so that timers fire when the
// test advances time rather than when real time passes. Not provided: per-thread clocks.
#pragma once

#include <atomic>
#include <memory>

#include "Platform/Win32/WinTypes.h"

namespace platform {

class MessageClock {
 public:
  virtual ~MessageClock() = default;
  // Milliseconds on this clock.
  virtual ULONGLONG NowMs() const = 0;
  // True when time passes on its own (a message loop then waits for the next timer in real
  // time); false for a clock that moves only when told to (the loop waits for a message or a
  // move of the clock).
  virtual bool RunsByItself() const = 0;
};

// A clock moved only by Advance; each move wakes every message loop so that due timers fire.
class ManualMessageClock : public MessageClock {
 public:
  explicit ManualMessageClock(ULONGLONG startMs = 0) : m_nowMs(startMs) {}
  ULONGLONG NowMs() const override;
  bool RunsByItself() const override { return false; }
  void Advance(ULONGLONG ms);

 private:
  std::atomic<ULONGLONG> m_nowMs;
};

// The clock in use; SetMessageClock(nullptr) restores the monotonic clock. Switching clocks
// re-arms no timer: set the clock before the timers.
std::shared_ptr<MessageClock> GetMessageClock();
void SetMessageClock(std::shared_ptr<MessageClock> clock);

}  // namespace platform
