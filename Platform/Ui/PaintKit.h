// What the runtime's painters share: the system colours of the scheme in force (high contrast
// too), fills, frames, text in a control's own font, sizes that follow the screen's resolution,
// and the vertical scroll bar of lists that hold more rows than they show. Internal to the
// dialog runtime.
#pragma once

#include <string>

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Win32/WinUser.h"

namespace platform::ui::paint {

std::u16string TextOf(HWND hwnd);
DWORD Style(HWND hwnd);
// |pixels| at 96 dots per inch, at the screen's resolution.
int Scaled(int pixels);

void Fill(HDC hdc, RECT r, COLORREF color);
void Frame(HDC hdc, RECT r, COLORREF color);
// A check box's square in |box|: filled with |field|, framed and, when |checked|, ticked in |ink|.
void CheckSquare(HDC hdc, RECT box, bool checked, COLORREF ink, COLORREF field);
void Text(HDC hdc, const std::u16string& text, RECT r, UINT format, COLORREF color);
// |image| scaled into |r|; nothing for a missing image.
void StretchImage(HDC hdc, HBITMAP image, RECT r);
// Selects the control's font into |hdc| (the dialog font when it has none).
void UseFontOf(HWND hwnd, HDC hdc);

// The text colour of a control: the window text, grey text when it is disabled.
COLORREF TextColor(HWND hwnd);
// The colours of a field (edit, list, tree): the window colour, the face colour when disabled.
COLORREF FieldColor(HWND hwnd);

// The width of a vertical scroll bar.
int ScrollBarWidth();
// Draws a vertical scroll bar at the right of |r| for |total| rows of which |visible| show from
// |first|; nothing when all rows show. Returns the width it took (0 when none).
int PaintVerticalScrollBar(HDC hdc, RECT r, int total, int visible, int first);

}  // namespace platform::ui::paint
