// Texts of the add-in's dialogs from the resource library, and the message box every dialog of
// the add-in shows: its text by string id, caption string 284, owned by the dialog.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

// The string |id| of |hResource| (at most 259 characters); empty when missing.
CString LoadResString(HINSTANCE hResource, UINT id);
// A message box with string |textId| and caption 284.
int ShowResMessageBox(HWND hOwner, HINSTANCE hResource, UINT textId, UINT type);
// A message box with the text |strText| (formatted from a string of the library) and caption 284.
int ShowTextMessageBox(HWND hOwner, HINSTANCE hResource, const CString& strText, UINT type);
// The system's text for the error number |dwError| without its line end; the number when the
// system has no text for it.
CString SystemErrorText(DWORD dwError);
// A path as people read it on this platform.
CString PathAsShown(const CString& strPath);
