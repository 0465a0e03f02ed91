// The browser launch, the file-open and file-save dialogs, and the system's error texts.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

namespace BWGlobalMFC {

// Opens |url| with the shell's "open" (the user's default browser). The browser's automation
// object that (second 0, third non-zero) asks for does not exist here: such a call logs that and
// opens the address with the shell as well.
void BWLauchIEBrowser(LPCWSTR url, int second, int third);
// The open dialog; non-zero when a file was chosen, then its full path is in |path| (else |path|
// is unchanged). |flags| 0 means explorer style without the read-only box, with the overwrite
// prompt.
int BWBrowseForFile(HWND owner, HINSTANCE instance, LPCWSTR filter, CString& path, DWORD flags);
// The save dialog; non-zero when a name was chosen, then it is in |path|.
int BWBrowseForSaveFile(HWND owner, HINSTANCE instance, LPCWSTR filter, LPCWSTR defaultExtension,
                        CString& path);
// TRUE and the system's text for |error| (at most outChars - 1 characters); FALSE and an empty
// text when the system has none.
BOOL BWGetErrorMessage(LPWSTR out, DWORD error, DWORD outChars);

}  // namespace BWGlobalMFC
