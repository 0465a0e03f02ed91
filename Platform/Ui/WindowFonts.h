// The font of each control and dialog of the runtime (WM_SETFONT, WM_GETFONT): the runtime's
// window procedures keep it here, and the painter draws a control's text with it. Safe across
// threads; a window's entry goes with its WM_NCDESTROY.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Win32/WinUser.h"

namespace platform::ui {

// Handles WM_SETFONT, WM_GETFONT and WM_NCDESTROY for |hwnd|; true (with |result|) for the first
// two, so that a window procedure passes on everything else.
bool HandleFontMessage(HWND hwnd, UINT message, WPARAM wParam, LRESULT& result);
// The font set on |hwnd|; the dialog font when none was.
HFONT FontOf(HWND hwnd);

}  // namespace platform::ui
