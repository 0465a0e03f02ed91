/*
 * Runs the folder-name dialog: DoModal hands the caller's names to the object, and OK reads the
 * typed name, looks it up with FindNameNoCase and closes the dialog only when it is not there.
 */
#include "TamberAddIn/Dialogs/FolderNameDlg.h"

#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/MessageBox.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"
#include "TamberAddIn/Resource.h"

INT_PTR CFolderNameDlg::DoModal(HWND hParent, HINSTANCE hResource, NameMap* pNames) {
  // Set before RunModal, because the OK handler reads the list while the dialog runs.
  m_pNames = pNames;
  return RunModal(hParent, hResource, IDD_FOLDER_NAME, FolderNameDlgProc);
}

CFolderNameDlg::NameMap::const_iterator FindNameNoCase(
    CFolderNameDlg::NameMap::const_iterator first, CFolderNameDlg::NameMap::const_iterator last,
    const CString& name) {
  // Walks every element instead of using the set's own lookup, so the result does not depend on
  // how the set orders or compares case.
  for (; first != last; ++first) {
    if (first->CompareNoCase(name) == 0) return first;
  }
  return last;
}

INT_PTR FolderNameDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      FolderNameDlg_OnCommand(hDlg, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

void FolderNameDlg_OnCommand(HWND hDlg, int id, HWND, UINT) {
  CFolderNameDlg* pDlg = CFolderNameDlg::Current();
  switch (id) {
    case IDOK: {
      if (pDlg == nullptr) return;
      // Written before the check, so a refused name stays here even after Cancel; callers may use
      // it only on IDOK.
      pDlg->m_strName = platform::ui::DlgItemText(hDlg, IDC_FOLDER_NAME);
      bool bFound = pDlg->m_pNames != nullptr &&
                    FindNameNoCase(pDlg->m_pNames->begin(), pDlg->m_pNames->end(),
                                   pDlg->m_strName) != pDlg->m_pNames->end();
      if (!bFound) {
        EndDialog(hDlg, IDOK);
        return;
      }
      ShowResMessageBox(hDlg, pDlg->m_hResource, IDS_FOLDER_IN_LIST, MB_OK);
      return;
    }
    case IDCANCEL:
      EndDialog(hDlg, IDCANCEL);
      return;
    default:
      return;
  }
}
