// Push buttons, check boxes, radio buttons and group boxes. A click on a disabled button does
// nothing; an automatic radio button clears the other radio buttons of its group (from the
// previous WS_GROUP control up to the next one).
#include <memory>
#include <vector>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Controls.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {
namespace {

// Answers a button's messages from a check value held in its window object and a type read from
// its style on each use. BM_SETCHECK only stores the value, while BM_CLICK works out the new one
// from the type and then notifies the parent. A clicked automatic radio button clears its group
// through BM_SETCHECK, so the others send no notification.
class ButtonState : public WindowObject {
 public:
  WPARAM check = BST_UNCHECKED;
};

std::shared_ptr<ButtonState> StateOf(HWND hwnd) { return WindowObjectOf<ButtonState>(hwnd); }

DWORD TypeOf(HWND hwnd) {
  return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & BS_TYPEMASK;
}

// The class is tested first because low style bits mean other things elsewhere: a multiline edit
// has ES_MULTILINE, 4, which would read as BS_RADIOBUTTON.
bool IsRadio(HWND hwnd) {
  return platform::WindowClassName(hwnd) == WC_BUTTONW &&
         (TypeOf(hwnd) == BS_AUTORADIOBUTTON || TypeOf(hwnd) == BS_RADIOBUTTON);
}

void ClearGroupOf(HWND button) {
  std::vector<HWND> siblings = WindowTable::Instance().Children(GetParent(button));
  std::size_t at = 0;
  while (at < siblings.size() && siblings[at] != button) ++at;
  if (at == siblings.size()) return;
  // With WS_GROUP on siblings 0 and 3 and the button at 2, the walk back ends at 0 and the loop
  // below stops at 3.
  std::size_t first = at;
  while (first > 0 && (GetWindowLongPtrW(siblings[first], GWL_STYLE) & WS_GROUP) == 0) --first;
  for (std::size_t i = first; i < siblings.size(); ++i) {
    if (i > first && (GetWindowLongPtrW(siblings[i], GWL_STYLE) & WS_GROUP) != 0) break;
    if (siblings[i] != button && IsRadio(siblings[i])) {
      SendMessageW(siblings[i], BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      StateOf(hwnd);
      return 0;
    case BM_GETCHECK:
      return static_cast<LRESULT>(StateOf(hwnd)->check);
    case BM_SETCHECK:
      StateOf(hwnd)->check = wParam;
      return 0;
    case BM_CLICK: {
      if (!IsWindowEnabled(hwnd)) return 0;
      DWORD type = TypeOf(hwnd);
      if (type == BS_GROUPBOX) return 0;
      if (type == BS_AUTOCHECKBOX) {
        auto state = StateOf(hwnd);
        state->check = state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      } else if (type == BS_AUTORADIOBUTTON) {
        ClearGroupOf(hwnd);
        StateOf(hwnd)->check = BST_CHECKED;
      }
      // Comes after the check is stored, so a parent that asks with BM_GETCHECK while handling it
      // gets the new value.
      NotifyParent(hwnd, BN_CLICKED);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::ui
