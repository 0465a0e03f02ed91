// The folder-name dialog (template 323): asks for a junk folder's name and refuses a name that
// the caller's list already holds, compared without regard to case. One at a time: the dialog
// procedure reaches the object through a module-wide pointer set by the constructor.
#pragma once

#include "Common/Options/COptions.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"
#include "TamberAddIn/Dialogs/ModalDialog.h"

class CFolderNameDlg : public CModalDialog<CFolderNameDlg> {
 public:
  using NameMap = COptions::JunkNameSet;

  // 1 when a new name was accepted (then in m_strName), 2 after Cancel, -1 when the dialog
  // cannot be shown.
  INT_PTR DoModal(HWND hParent, HINSTANCE hResource, NameMap* pNames);

  CString m_strName;
  NameMap* m_pNames = nullptr;
};

INT_PTR FolderNameDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
void FolderNameDlg_OnCommand(HWND hDlg, int id, HWND hCtl, UINT codeNotify);

// The first element of [first, last), in the map's order, whose key equals |name| without
// regard to case (the whole text, nothing trimmed); |last| when none does.
CFolderNameDlg::NameMap::const_iterator FindNameNoCase(
    CFolderNameDlg::NameMap::const_iterator first, CFolderNameDlg::NameMap::const_iterator last,
    const CString& name);
