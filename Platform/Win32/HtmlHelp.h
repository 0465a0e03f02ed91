// Stands in for the HTML Help control (htmlhelp.h) as far as the system uses it: showing a help
// file, or a topic inside it, with HH_DISPLAY_TOPIC. The help viewer here is the desktop's opener
// (ShellOpen.h), handed the help file itself; a topic ("file::/topic") cannot be passed to it and
// is dropped. Not provided: other commands, help windows that the caller can address.
#pragma once

#include "Platform/Win32/WinUser.h"

inline constexpr UINT HH_DISPLAY_TOPIC = 0x0000;

// |caller| (or, without one, a non-null marker) when the help file exists and the opener was
// started; null otherwise: another command, no file, a file that is not there, no opener.
HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);
