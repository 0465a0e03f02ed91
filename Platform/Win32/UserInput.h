// Stands in for the window manager's record of the user's last input (GetLastInputInfo). There
// are no input devices here: the scripted user of the mail-client host (a button press, typing,
// "let the user be active") notes input with NoteUserInput. Times are tick counts of the message
// clock (Time.h). Before any input the last input time is 0, the start of the clock.
#pragma once

#include "Platform/Win32/WinTypes.h"

struct LASTINPUTINFO {
  UINT cbSize = sizeof(LASTINPUTINFO);
  DWORD dwTime = 0;
};
using PLASTINPUTINFO = LASTINPUTINFO*;

// FALSE (ERROR_INVALID_PARAMETER) for null or a wrong cbSize.
BOOL GetLastInputInfo(PLASTINPUTINFO info);

namespace platform {
// The user touched the keyboard or mouse now (GetTickCount()).
void NoteUserInput();
}  // namespace platform
