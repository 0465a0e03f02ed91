// Registration of the control classes, the static control, and the parent notification.
#include "Platform/Ui/Controls.h"

#include <memory>
#include <mutex>
#include <utility>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/WindowFonts.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {
namespace {

// Every control keeps the font it is given, whatever its kind.
template <WNDPROC Proc>
LRESULT WithFont(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Font messages that HandleFontMessage takes end here with its result, so the wrapped procedure
  // never sees them and needs no font code of its own.
  if (HandleFontMessage(hwnd, message, wParam, result)) return result;
  return Proc(hwnd, message, wParam, lParam);
}

}  // namespace

// Threads that arrive while the first call is still registering wait in call_once, so on return
// the classes can be used by CreateWindowExW.
void RegisterControlClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct Entry {
      const char16_t* name;
      WNDPROC proc;
    };
    for (const Entry& e :
         {Entry{WC_STATICW, WithFont<StaticProc>}, Entry{WC_EDITW, WithFont<EditProc>},
          Entry{WC_BUTTONW, WithFont<ButtonProc>}, Entry{WC_COMBOBOXW, WithFont<ComboBoxProc>},
          Entry{WC_LISTVIEWW, WithFont<ListViewProc>}, Entry{WC_LISTBOXW, WithFont<ListBoxProc>},
          Entry{WC_TREEVIEWW, WithFont<TreeViewProc>},
          Entry{DATETIMEPICK_CLASSW, WithFont<DateTimePickerProc>},
          Entry{MONTHCAL_CLASSW, WithFont<MonthCalendarProc>},
          Entry{PROGRESS_CLASSW, WithFont<ProgressProc>},
          Entry{WC_TABCONTROLW, WithFont<TabControlProc>},
          Entry{ANIMATE_CLASSW, WithFont<AnimateProc>}}) {
      WNDCLASSEXW wc;
      wc.lpfnWndProc = e.proc;
      wc.lpszClassName = e.name;
      RegisterClassExW(&wc);
    }
  });
}

namespace {

// A static's picture (SS_BITMAP); the caller keeps owning it, as with the real control.
class StaticState : public WindowObject {
 public:
  // Icons are kept here too: CreateFromTemplate sets them with IMAGE_ICON, and the DialogState
  // destroys them. Null until a picture is set.
  HANDLE image = nullptr;
};

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case STM_SETIMAGE: {
      auto state = GetWindowObject<StaticState>(hwnd);
      // The state is made on the first STM_SETIMAGE, so a static that only shows text carries
      // none.
      if (!state) {
        state = std::make_shared<StaticState>();
        AttachWindowObject(hwnd, state);
      }
      // The previous picture goes back to the sender, which may have to free it; the first call
      // gives null. The image type in wParam is not looked at.
      return reinterpret_cast<LRESULT>(
          std::exchange(state->image, reinterpret_cast<HANDLE>(lParam)));
    }
    case STM_GETIMAGE: {
      auto state = GetWindowObject<StaticState>(hwnd);
      return state ? reinterpret_cast<LRESULT>(state->image) : 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// The header is filled in even when there is no parent to tell. The send is synchronous, so the
// notification may live on the caller's stack, and the caller can read what the parent wrote into
// it.
LRESULT SendNotify(HWND control, UINT code, NMHDR& header) {
  header.hwndFrom = control;
  header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  header.code = code;
  HWND parent = GetParent(control);
  if (parent == nullptr) return 0;
  return SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

// The id goes in the low word and the code in the high word, so only the low 16 bits of the id
// reach the parent: id 5 with code 2 arrives as 0x00020005.
void NotifyParent(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (parent == nullptr) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
               reinterpret_cast<LPARAM>(control));
}

}  // namespace platform::ui
