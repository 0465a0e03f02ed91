// The archive location and passcode page: options form (template 122) and wizard form (111),
// and the small dialog (161) that asks for the current passcode before it is changed.
//
// On OK the options form checks everything first (the new passcode against an archive already
// at the location, the free space) and re-keys the archive last, so that a refused OK never
// leaves the archive keyed for a passcode the option set does not hold.
#pragma once

#include "TamberAddIn/Dialogs/ChangeArchiveLocationDlg.h"

#include "Common/Options/COptions.h"
#include "Platform/Win32/WinUser.h"

INT_PTR OptionsLocationPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR WizardLocationPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);

// 1 when the typed passcode equals the one |pOptions| holds (or it holds none), 2 after Cancel.
INT_PTR ShowConfirmPasscodeDlg(HWND hParent, COptions* pOptions);
INT_PTR ConfirmPasscodeDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);


// Path rules of the wizard's location: a drive or file-system root, and a path that does not
// start at a root ("\" and "/" count alike).
BOOL IsRootFolderPath(const char16_t* pszPath);
BOOL IsRelativeFolderPath(const char16_t* pszPath);
