// The first window the calling thread makes while the object lives, caught by a CBT hook: a
// modal dialog before its controls. For tests whose other threads must reach a dialog that the
// test's own thread shows. One object at a time.
#pragma once

#include <atomic>

#include "Platform/Win32/Hooks.h"
#include "Platform/Win32/ThreadId.h"
#include "Platform/Win32/WinUser.h"

namespace tamber::test {

class FirstThreadWindow {
 public:
  FirstThreadWindow() {
    s_first = nullptr;
    m_hook = SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
  }
  ~FirstThreadWindow() { UnhookWindowsHookEx(m_hook); }
  FirstThreadWindow(const FirstThreadWindow&) = delete;
  FirstThreadWindow& operator=(const FirstThreadWindow&) = delete;

  // Null until the thread made a window.
  static HWND Get() { return s_first.load(); }

 private:
  static LRESULT Hook(int code, WPARAM wParam, LPARAM lParam) {
    HWND none = nullptr;
    if (code == HCBT_CREATEWND)
      s_first.compare_exchange_strong(none, reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline std::atomic<HWND> s_first{nullptr};
  HHOOK m_hook = nullptr;
};

}  // namespace tamber::test
