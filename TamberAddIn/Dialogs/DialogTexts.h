// Texts of the add-in's dialogs from the resource library, and the message box every dialog of
// the add-in shows: its text by string id, caption string 284, owned by the dialog.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

// The string |id| of |hResource| (at most 259 characters); empty when missing.
CString LoadResString(HINSTANCE hResource, UINT id);
// A message box with string |textId| and caption 284.
int ShowResMessageBox(HWND hOwner, HINSTANCE hResource, UINT textId, UINT type);
