// The look of the month calendar: the title band with the month and year between its arrows,
// the weekday names over a rule, the days of the month, the neighbour months' days in the
// trailing colour and the selected day marked in the title's colours, all in the colours the
// program set (MCM_SETCOLOR). A disabled calendar draws its texts grey, its title band and mark
// in the face colour. Internal to the dialog runtime.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Win32/WinUser.h"

namespace platform::ui {

void PaintMonthCalendar(HWND hwnd, HDC hdc, RECT r);

}  // namespace platform::ui
