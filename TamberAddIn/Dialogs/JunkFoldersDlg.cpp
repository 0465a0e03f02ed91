/*
 * Runs a modal list editor for junk-folder names in which the list view's rows hold every edit
 * until OK. Opening copies the option set's names into rows, Add and Remove change rows only, and
 * OK reads the rows back into a fresh set and hands it over. The procedure finds its object
 * through Current(), so that object must outlive the showing.
 */
#include "TamberAddIn/Dialogs/JunkFoldersDlg.h"

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/Dialogs/FolderNameDlg.h"
#include "TamberAddIn/Resource.h"

namespace {

void AppendItem(HWND hList, int nPos, const CString& strName) {
  LVITEMW lvi;
  lvi.mask = LVIF_TEXT;
  lvi.iItem = nPos;
  lvi.pszText = const_cast<LPWSTR>(strName.GetString());
  ListView_InsertItem(hList, &lvi);
}

}  // namespace

INT_PTR JunkFoldersDlg::DoModal(HWND hParent, HINSTANCE hResource, COptions* pOptions) {
  // Set before RunModal, because WM_INITDIALOG arrives while that call is still running and
  // already reads the pointer.
  m_pOptions = pOptions;
  return RunModal(hParent, hResource, IDD_JUNK_FOLDERS, JunkFoldersDlgProc);
}

void ReadJunkFolderList(HWND hList, COptions::JunkNameSet& names) {
  names.clear();
  int nCount = ListView_GetItemCount(hList);
  for (int i = 0; i < nCount; ++i) names.insert(platform::ui::ListViewItemText(hList, i, 0));
}

INT_PTR JunkFoldersDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return JunkFoldersDlg_OnInitDialog(hDlg);
    case WM_COMMAND:
      JunkFoldersDlg_OnCommand(hDlg, LOWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL JunkFoldersDlg_OnInitDialog(HWND hDlg) {
  HWND hList = GetDlgItem(hDlg, IDC_JUNK_LIST);
  char16_t szHeader[] = u"Junk Folder";
  LVCOLUMNW column;
  column.mask = LVCF_TEXT;
  column.pszText = szHeader;
  ListView_InsertColumn(hList, 0, &column);
  ListView_SetColumnWidth(hList, 0, LVSCW_AUTOSIZE_USEHEADER);
  const JunkFoldersDlg* pDlg = JunkFoldersDlg::Current();
  if (pDlg != nullptr && pDlg->m_pOptions != nullptr) {
    // A snapshot: the live set stays untouched until OK.
    COptions::JunkNameSet names = *pDlg->m_pOptions->GetAdditionalJunks();
    int nPos = 0;
    for (const CString& strName : names) AppendItem(hList, nPos++, strName);
  }
  return TRUE;
}

void JunkFoldersDlg_OnCommand(HWND hDlg, int id) {
  JunkFoldersDlg* pDlg = JunkFoldersDlg::Current();
  HWND hList = GetDlgItem(hDlg, IDC_JUNK_LIST);
  switch (id) {
    case IDC_JUNK_ADD: {
      // The names come from the rows, not from the option set, so the name dialog also sees those
      // added since this dialog opened.
      COptions::JunkNameSet names;
      ReadJunkFolderList(hList, names);
      CFolderNameDlg dlg;
      if (dlg.DoModal(hDlg, pDlg != nullptr ? pDlg->m_hResource : nullptr, &names) == IDOK) {
        // The count is the index just past the last row: with three rows it is 3, and the new name
        // goes in fourth.
        int nPos = ListView_GetItemCount(hList);
        AppendItem(hList, nPos, dlg.m_strName);
        ListView_EnsureVisible(hList, nPos, FALSE);
      }
      return;
    }
    case IDC_JUNK_REMOVE: {
      // Starting at -1 includes row 0 in the search. A result of -1 means no row is selected, and
      // Remove then does nothing.
      int nSelected = ListView_GetNextItem(hList, -1, LVNI_SELECTED);
      if (nSelected >= 0) ListView_DeleteItem(hList, nSelected);
      return;
    }
    case IDOK:
      if (pDlg != nullptr && pDlg->m_pOptions != nullptr) {
        COptions::JunkNameSet names;
        ReadJunkFolderList(hList, names);
        pDlg->m_pOptions->SetAdditionalJunks(names);
      }
      EndDialog(hDlg, IDOK);
      return;
    case IDCANCEL:
      EndDialog(hDlg, IDCANCEL);
      return;
    default:
      return;
  }
}
