// The access-password dialog. The typed password is read whole into one text that is wiped as
// soon as it has been checked.
#include "TamberAddIn/Dialogs/QueryPasswordDlg.h"

#include "Common/Options/COptions.h"
#include "Common/Utility/PasswordSignatureText.h"
#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"
#include "TamberAddIn/Resource.h"

namespace {

// Must be set before the dialog opens, since DWLP_USER already carries the options and the command
// handler needs both.
HINSTANCE g_hQueryPasswordRes = nullptr;  // the texts' module for the dialog showing

}  // namespace

BOOL IsAccessPasswordMatching(const char16_t* pszPassword, const char16_t* pszStoredSignature) {
  // The typed text is compared through its signature, so the stored value never has to be turned
  // back into a password.
  return IsPasswordSignatureText(pszPassword, pszStoredSignature);
}

INT_PTR ShowQueryPasswordDlg(HINSTANCE hResource, HWND hOwner, COptions* pOptions) {
  g_hQueryPasswordRes = hResource;
  return DialogBoxParamW(hResource, MAKEINTRESOURCEW(IDD_QUERY_PASSWORD), hOwner,
                         QueryPasswordDlgProc, reinterpret_cast<LPARAM>(pOptions));
}

INT_PTR QueryPasswordDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      // Kept in the window because WM_COMMAND no longer carries the creation parameter.
      SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
      return TRUE;
    case WM_COMMAND:
      QueryPasswordDlg_OnCommand(hDlg, LOWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

void QueryPasswordDlg_OnCommand(HWND hDlg, int id) {
  switch (id) {
    case IDOK: {
      CString strPassword = platform::ui::DlgItemText(hDlg, IDC_ACCESS_PASSWORD);
      // An empty box is answered before any signature is compared, and the dialog stays open.
      if (strPassword.IsEmpty()) {
        ShowResMessageBox(hDlg, g_hQueryPasswordRes, IDS_PASSWORD_EMPTY, MB_OK);
        return;
      }
      auto* pOptions = reinterpret_cast<COptions*>(GetWindowLongPtrW(hDlg, DWLP_USER));
      // Missing options count as a mismatch, so the dialog cannot end with IDOK without a stored
      // signature to compare against.
      BOOL bMatch = pOptions != nullptr &&
                    IsAccessPasswordMatching(strPassword, pOptions->GetAccessPassword());
      // Wiped before the branch, so the text is gone on both outcomes and does not wait in memory
      // behind the message box.
      platform::ui::WipeText(strPassword);
      if (!bMatch) {
        ShowResMessageBox(hDlg, g_hQueryPasswordRes, IDS_PASSWORD_WRONG, MB_OK);
        // Empties the box for another try; the number of tries is not limited here.
        SetDlgItemTextW(hDlg, IDC_ACCESS_PASSWORD, u"");
        return;
      }
      EndDialog(hDlg, IDOK);
      return;
    }
    case IDCANCEL:
      EndDialog(hDlg, IDCANCEL);
      return;
    default:
      return;
  }
}
