// The look of the runtime's list controls: report list views (header, rows, the small image of
// each item, the selected row), list boxes (owner-drawn ones through WM_DRAWITEM to the parent)
// and tree views (expand buttons, check boxes, labels, the selected item), each with a vertical
// scroll bar when it holds more rows than it shows. Internal to the dialog runtime.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Win32/WinUser.h"

namespace platform::ui {

void PaintListView(HWND hwnd, HDC hdc, RECT r);
void PaintListBox(HWND hwnd, HDC hdc, RECT r);
void PaintTreeView(HWND hwnd, HDC hdc, RECT r);

}  // namespace platform::ui
