// The dialog that moves the whole archive to another folder (template 137): it asks for the new
// folder (edit 1062, Browse 1069), checks it, asks an active manual run to stop (question 211),
// stops what could hold the archive's files open (the local web search, the runs, the index
// writer), moves the files (MoveArchiveData) and points the add-in, its options, the registry
// value "Location" and a new index writer at the new folder. The wait for the runs is bounded
// (a run still busy after it keeps the archive where it is) and ends on a quit; while OK works,
// the dialog's buttons are off and a second OK is refused. An index writer that cannot be opened
// afterwards is told and not kept, so that the next batch opens the index again. It runs on the
// mail client's user-interface thread, inside the options sheet, and reaches the add-in through
// g_pConnect.
#pragma once

#include "Common/Options/COptions.h"
#include "Platform/Win32/WinUser.h"

// 1 after a move, 2 after Cancel, -1 when the dialog cannot be shown. |pLiveOptions| is the
// option set the sheet shows; it gets the new location too.
INT_PTR ShowChangeArchiveLocationDlg(HINSTANCE hResource, HWND hParent, COptions* pLiveOptions);
INT_PTR ChangeArchiveLocationDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL ChangeArchiveLocationDlg_OnInitDialog(HWND hDlg, COptions* pOptions);
void ChangeArchiveLocationDlg_OnCommand(HWND hDlg, int id, HWND hCtl, UINT codeNotify);
LRESULT ChangeArchiveLocationDlg_OnNotify(HWND hDlg, int idCtrl, LPNMHDR pnmh);

// The check of a typed archive folder: 0 when it may be used, else the id of the message that
// says why not (110 empty, 301 a drive root, 299 a relative path, 162 the current folder).
// |strOld| is the current archive folder.
UINT CheckNewArchiveFolder(const CString& strTyped, const CString& strOld);
// The folder without trailing separators.
CString TrimFolderSeparators(const CString& strFolder);
