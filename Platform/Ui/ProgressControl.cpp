// The progress bar: a range (0 to 100 at first), a position kept within it, and a step (10).
// A bar of the marquee style runs a marquee once PBM_SETMARQUEE turns it on: a timer moves its
// block one step along the bar every period (30 ms unless told), so a rendering shows it moving.
#include <algorithm>
#include <memory>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Controls.h"
#include "Platform/Win32/Timers.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {
namespace {

constexpr UINT_PTR kMarqueeTimer = 1;
constexpr UINT kMarqueeMs = 30;

class ProgressState : public WindowObject {
 public:
  int low = 0;
  int high = 100;
  int pos = 0;
  int step = 10;
  int marqueeStep = -1;  // -1 while no marquee runs

  // Sets the position and returns the previous one.
  LRESULT MoveTo(long long to) {
    int old = pos;
    pos = static_cast<int>(std::clamp<long long>(to, low, high));
    return old;
  }
};

std::shared_ptr<ProgressState> StateOf(HWND hwnd) { return WindowObjectOf<ProgressState>(hwnd); }

}  // namespace

LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto state = StateOf(hwnd);
  ProgressState& s = *state;
  switch (message) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      LRESULT old = MAKELPARAM(static_cast<WORD>(s.low), static_cast<WORD>(s.high));
      if (message == PBM_SETRANGE) {
        s.low = LOWORD(static_cast<DWORD_PTR>(lParam));
        s.high = HIWORD(static_cast<DWORD_PTR>(lParam));
      } else {
        s.low = static_cast<int>(wParam);
        s.high = static_cast<int>(lParam);
      }
      if (s.high < s.low) std::swap(s.low, s.high);
      s.MoveTo(s.pos);
      return old;
    }
    case PBM_GETRANGE: {
      if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) {
        range->iLow = s.low;
        range->iHigh = s.high;
      }
      return wParam ? s.low : s.high;
    }
    case PBM_SETPOS:
      return s.MoveTo(static_cast<int>(wParam));
    case PBM_DELTAPOS:
      return s.MoveTo(static_cast<long long>(s.pos) + static_cast<int>(wParam));
    case PBM_SETSTEP: {
      int old = s.step;
      s.step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: {
      // A step past the end starts again from the bottom, as the real control wraps.
      int old = s.pos;
      long long next = static_cast<long long>(s.pos) + s.step;
      s.pos = next > s.high
                  ? s.low + static_cast<int>((next - s.high) % std::max(1, s.high - s.low))
                  : static_cast<int>(std::max<long long>(next, s.low));
      return old;
    }
    case PBM_GETPOS:
      return s.pos;
    case PBM_SETMARQUEE:
      if ((GetWindowLongW(hwnd, GWL_STYLE) & PBS_MARQUEE) == 0) return FALSE;
      if (wParam) {
        if (s.marqueeStep < 0) s.marqueeStep = 0;
        SetTimer(hwnd, kMarqueeTimer, lParam > 0 ? static_cast<UINT>(lParam) : kMarqueeMs, nullptr);
      } else {
        KillTimer(hwnd, kMarqueeTimer);
        s.marqueeStep = -1;
      }
      return TRUE;
    case PBM_GETMARQUEESTEP:
      return s.marqueeStep;
    case WM_TIMER:
      if (wParam == kMarqueeTimer && s.marqueeStep >= 0) {
        s.marqueeStep = (s.marqueeStep + 1) % PB_MARQUEE_STEPS;
      }
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::ui
