// Stands in for window timers: SetTimer and KillTimer. A timer belongs to the thread of its
// window (or the calling thread for a thread timer) and shows up there as one WM_TIMER at a time
// once due, after any posted message; its clock is the injectable message clock
// (MessageClock.h). Not provided: coalescing tolerances, high-resolution timers.
#pragma once

#include "Platform/Win32/WinUser.h"

// With a window: (re)sets timer |id| of that window and returns a non-zero value; 0 for a
// window of another thread or no window. Without one: a thread timer whose new id is returned.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
