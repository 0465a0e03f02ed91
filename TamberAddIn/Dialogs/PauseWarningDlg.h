// The pause warning (template 317) shown at start-up while archiving is paused: Yes or No, with
// a "do not show again" check box. Only Yes and No end it.
#pragma once

#include "Platform/Win32/WinUser.h"

// IDYES or IDNO (-1 when the dialog cannot be shown). |pbDontShowAgain|, when given, receives
// whether the check box was checked as the dialog ended.
INT_PTR ShowPauseWarningDlg(HINSTANCE hResource, HWND hParent, BOOL* pbDontShowAgain);
INT_PTR PauseWarningDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL PauseWarningDlg_OnInitDialog(HWND hDlg);
void PauseWarningDlg_OnCommand(HWND hDlg, int id);
