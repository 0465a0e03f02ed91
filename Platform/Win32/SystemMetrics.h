// Stands in for GetSystemMetrics: the size of the one screen here and the derived sizes programs
// ask for. The screen is 1280 by 1024 pixels unless TAMBER_SCREEN_SIZE says otherwise ("WxH", as
// TAMBER_SCREEN_DPI sets its resolution); the full-screen client area is the screen without a
// caption bar of 23 pixels (there is no task bar); the small icon is 16 pixels square.
// Not provided: several monitors, metrics other than these (0).
#pragma once

#include "Platform/Win32/WinTypes.h"

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;

int GetSystemMetrics(int index);
