// The junk-folders dialog (template 322): edits the additional junk-folder names of an option
// set in a list view. OK replaces the set's names with the list; Cancel leaves them alone. One
// at a time: the dialog procedure serves the instance constructed last.
#pragma once

#include "Common/Options/COptions.h"
#include "Platform/Win32/WinUser.h"
#include "TamberAddIn/Dialogs/ModalDialog.h"

class JunkFoldersDlg : public CModalDialog<JunkFoldersDlg> {
 public:
  // 1 after OK (the names replaced), 2 after Cancel (untouched), -1 when it cannot be shown.
  INT_PTR DoModal(HWND hParent, HINSTANCE hResource, COptions* pOptions);

  COptions* m_pOptions = nullptr;
};

INT_PTR JunkFoldersDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL JunkFoldersDlg_OnInitDialog(HWND hDlg);
void JunkFoldersDlg_OnCommand(HWND hDlg, int id);
// Empties |names| and inserts the text of every item of |hList| (up to 260 characters each).
void ReadJunkFolderList(HWND hList, COptions::JunkNameSet& names);
