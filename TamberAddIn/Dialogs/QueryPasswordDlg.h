// The access-password dialog (template 159) that guards the options sheet: it ends with 1 only
// when the typed password's signature matches the stored one.
#pragma once

#include "Platform/Win32/WinUser.h"

class COptions;

// 1 when the password matched, 2 after Cancel, -1 when the dialog cannot be shown.
INT_PTR ShowQueryPasswordDlg(HINSTANCE hResource, HWND hOwner, COptions* pOptions);
INT_PTR QueryPasswordDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
void QueryPasswordDlg_OnCommand(HWND hDlg, int id);
// TRUE when |pszPassword| has the signature whose Base64 text is |pszStoredSignature|. A stored
// value that does not decode to exactly 32 bytes never matches.
BOOL IsAccessPasswordMatching(const char16_t* pszPassword, const char16_t* pszStoredSignature);
