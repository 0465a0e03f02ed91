// Registration of the control classes, the static control, and the parent notification.
#include "Platform/Ui/Controls.h"

#include <mutex>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {

void RegisterControlClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct Entry {
      const char16_t* name;
      WNDPROC proc;
    };
    for (const Entry& e :
         {Entry{WC_STATICW, StaticProc}, Entry{WC_EDITW, EditProc}, Entry{WC_BUTTONW, ButtonProc},
          Entry{WC_COMBOBOXW, ComboBoxProc}, Entry{WC_LISTVIEWW, ListViewProc},
          Entry{WC_LISTBOXW, ListBoxProc}, Entry{WC_TREEVIEWW, TreeViewProc},
          Entry{DATETIMEPICK_CLASSW, DateTimePickerProc}, Entry{PROGRESS_CLASSW, ProgressProc}}) {
      WNDCLASSEXW wc;
      wc.lpfnWndProc = e.proc;
      wc.lpszClassName = e.name;
      RegisterClassExW(&wc);
    }
  });
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void NotifyParent(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (parent == nullptr) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
               reinterpret_cast<LPARAM>(control));
}

}  // namespace platform::ui
