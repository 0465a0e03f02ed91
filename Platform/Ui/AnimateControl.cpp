// The animation control: ACM_OPENW names its clip (any resource is accepted: the runtime draws
// a spinner of its own instead of decoding video), ACM_PLAY starts it and ACM_STOP stops it.
// While it plays a timer moves it one frame every 80 ms, so a rendering shows where it is.
#include <memory>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Controls.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Timers.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {
namespace {

constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kFrameMs = 80;
constexpr int kFrames = 12;

class AnimateState : public WindowObject {
 public:
  bool open = false;
  bool playing = false;
  int frame = 0;
};

std::shared_ptr<AnimateState> StateOf(HWND hwnd) { return WindowObjectOf<AnimateState>(hwnd); }

}  // namespace

LRESULT AnimateProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto state = StateOf(hwnd);
  AnimateState& s = *state;
  switch (message) {
    case ACM_OPENW:
      s.open = lParam != 0;
      s.frame = 0;
      if (!s.open && s.playing) {
        KillTimer(hwnd, kFrameTimer);
        s.playing = false;
      }
      return s.open ? TRUE : FALSE;
    case ACM_PLAY:
      if (!s.open) return FALSE;
      s.playing = true;
      SetTimer(hwnd, kFrameTimer, kFrameMs, nullptr);
      return TRUE;
    case ACM_STOP:
      if (s.playing) KillTimer(hwnd, kFrameTimer);
      s.playing = false;
      return TRUE;
    case ACM_ISPLAYING:
      return s.playing ? TRUE : FALSE;
    case ACM_GETFRAME:
      return s.frame;
    case WM_TIMER:
      if (wParam == kFrameTimer && s.playing) s.frame = (s.frame + 1) % kFrames;
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::ui
