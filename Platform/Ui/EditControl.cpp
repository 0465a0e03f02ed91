// The edit control: its text is the window text; it keeps the typing limit and the password
// character. Setting the text tells the parent (EN_CHANGE), as the real control does.
#include <memory>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Controls.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {
namespace {

class EditState : public WindowObject {
 public:
  int limit = 30000;  // the real control's default typing limit
  char16_t passwordChar = u'*';
};

std::shared_ptr<EditState> StateOf(HWND hwnd) { return WindowObjectOf<EditState>(hwnd); }

}  // namespace

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      StateOf(hwnd);
      return 0;
    case EM_LIMITTEXT:
      StateOf(hwnd)->limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam);
      return 0;
    case EM_GETLIMITTEXT:
      return StateOf(hwnd)->limit;
    case EM_SETPASSWORDCHAR:
      StateOf(hwnd)->passwordChar = static_cast<char16_t>(wParam);
      return 0;
    case EM_SETSEL:
      return 0;
    case WM_SETTEXT: {
      LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
      NotifyParent(hwnd, EN_CHANGE);
      return result;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::ui
