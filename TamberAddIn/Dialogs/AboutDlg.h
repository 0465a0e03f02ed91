// The about box (template 100): the product text of string 277 in control 1204, which is also the
// link to the product's news page (web link 1 of the option set). The box keeps the resource
// module and the option set given to ShowAboutDlg in module-wide variables for the time it shows.
#pragma once

#include "Common/Options/COptions.h"
#include "Platform/Win32/WinUser.h"

// Shows the box modally over |hParent|: 1 for OK, 2 for Cancel, -1 when it cannot be shown.
INT_PTR ShowAboutDlg(HINSTANCE hResource, HWND hParent, const COptions* pOptions);
INT_PTR AboutDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL AboutDlg_OnInitDialog(HWND hDlg);
void AboutDlg_OnCommand(HWND hDlg, int id, HWND hCtl, UINT codeNotify);

// Opens web link |nLinkId| on |strBase| (the option set's link page) with |lSourceID| through the
// shell; only an http:// or https:// address is handed over, since the base comes from an option
// file. The shell's result, or 0 when refused.
INT_PTR OpenWebLink(const CString& strBase, LONG lSourceID, int nLinkId);
