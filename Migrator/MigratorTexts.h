// The converter's texts from its resource library, and its message boxes (OK button, the
// program's name as title).
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

namespace MigratorTexts {

// String |id| of the library; empty when it is missing.
CString Load(HINSTANCE hResource, UINT id);
// A message box with string |id| and an OK button.
void ShowMessage(HINSTANCE hResource, HWND hOwner, UINT id);
// A message box with an OK button and the text given.
void ShowText(HINSTANCE hResource, HWND hOwner, const CString& text);

}  // namespace MigratorTexts
