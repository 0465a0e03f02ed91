// The dialog manager's own parts that the property sheets build on: the state of a dialog
// window, creating dialogs (from a template, or bare for a sheet), and the modal run (record,
// loop, parent disabled meanwhile). Internal to the dialog runtime.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui::detail {

// The state of one dialog window. |ended| and |result| may be set from another thread.
class DialogState : public WindowObject {
 public:
  int templateId = 0;
  std::atomic<bool> ended{false};
  std::atomic<INT_PTR> result{0};
  // The result when the runtime has to end the dialog itself (no script step left and the
  // default button refused, or the thread asked to quit).
  virtual INT_PTR CancelResult() const { return IDCANCEL; }
  // The icons that the template's icon controls show, freed with the dialog.
  std::vector<HICON> icons;
  ~DialogState() override;
};

// The template |name| of |instance|; null with the last error set.
const DialogTemplate* FindTemplate(HINSTANCE instance, LPCWSTR name,
                                   std::shared_ptr<ResourceModule>& module);
// Creates the dialog and its controls and sends WM_INITDIALOG. |state| may be a derived state.
HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc,
                        LPARAM initParam, DWORD style,
                        std::shared_ptr<DialogState> state = nullptr);
// A dialog window without controls and without WM_INITDIALOG (the caller builds it).
HWND CreateDialogWindow(HWND parent, const std::u16string& caption, DWORD style, const RECT& rect,
                        HINSTANCE instance, DLGPROC proc, std::shared_ptr<DialogState> state);
int DefaultButtonId(HWND dialog);
// WM_COMMAND with BN_CLICKED from control |id| of |dialog|.
void Command(HWND dialog, int id);
// Records |shown|, runs the modal loop until the dialog ends, destroys it and returns its result.
INT_PTR RunModal(HWND dialog, HWND parent, bool parentWasEnabled, ShownDialog shown);

}  // namespace platform::ui::detail
