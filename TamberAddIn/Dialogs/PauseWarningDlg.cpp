/*
 * Runs a modal yes-or-no question and passes the check box back through a file-level pointer that
 * is set just before the dialog opens and cleared once it ends. The command handler writes through
 * that pointer only on an accepted answer, so the caller's value stays as it was when the dialog
 * cannot be shown.
 */
#include "TamberAddIn/Dialogs/PauseWarningDlg.h"

#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Dialogs.h"
#include "TamberAddIn/Resource.h"

namespace {

BOOL* g_pbDontShowPausedWarning = nullptr;  // the caller's BOOL, for one showing

}  // namespace

INT_PTR ShowPauseWarningDlg(HINSTANCE hResource, HWND hParent, BOOL* pbDontShowAgain) {
  g_pbDontShowPausedWarning = pbDontShowAgain;
  INT_PTR nResult = DialogBoxParamW(hResource, MAKEINTRESOURCEW(IDD_PAUSE_WARNING), hParent,
                                    PauseWarningDlgProc, 0);
  // Cleared so that no pointer to the caller's variable outlives the call.
  g_pbDontShowPausedWarning = nullptr;
  return nResult;
}

INT_PTR PauseWarningDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return PauseWarningDlg_OnInitDialog(hDlg);
    case WM_COMMAND:
      PauseWarningDlg_OnCommand(hDlg, LOWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL PauseWarningDlg_OnInitDialog(HWND) {
  LOGGER::CBWFuncLog log(u"PauseWarningDlg_OnInitDialog");
  return TRUE;
}

void PauseWarningDlg_OnCommand(HWND hDlg, int id) {
  // Escape and the close box arrive as IDCANCEL: the user must answer the question.
  if (id != IDYES && id != IDNO) return;
  if (g_pbDontShowPausedWarning != nullptr) {
    *g_pbDontShowPausedWarning = IsDlgButtonChecked(hDlg, IDC_DONT_SHOW_AGAIN) == BST_CHECKED;
  }
  EndDialog(hDlg, id);
}
