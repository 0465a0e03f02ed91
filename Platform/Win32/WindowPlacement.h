// Stands in for WINDOWPLACEMENT of the window manager: the 44-byte record in which a program keeps
// a window's normal position between sessions. Only the record: the window manager does not fill
// or apply it.
#pragma once

#include "Platform/Win32/WinTypes.h"
#include "Platform/Win32/WinUser.h"

struct WINDOWPLACEMENT {
  UINT length = 0;
  UINT flags = 0;
  UINT showCmd = 0;
  POINT ptMinPosition{};
  POINT ptMaxPosition{};
  RECT rcNormalPosition{};
};
static_assert(sizeof(WINDOWPLACEMENT) == 44, "the stored placement is 44 bytes");
