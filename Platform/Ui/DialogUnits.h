// Dialog units: templates give their rectangles in them, and the dialog manager turns them into
// pixels by the dialog font's base units, as MapDialogRect does: a horizontal unit is a quarter
// of the font's average character width, a vertical unit an eighth of its height. The dialog
// font is the 8-point GUI font of the screen's resolution, so dialogs grow with it.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Win32/WinUser.h"

// Turns |rect| from dialog units of |dialog| into pixels; FALSE for a null rectangle.
BOOL MapDialogRect(HWND dialog, RECT* rect);
// The dialog font's base units: width in the low word, height in the high word.
LONG GetDialogBaseUnits();

namespace platform::ui {

// The font of every dialog made from a template (what WM_GETFONT answers for its controls).
HFONT DialogFont();
// Average character width (cx) and height (cy) of the dialog font at the screen's resolution.
SIZE DialogBaseUnits();
RECT DialogUnitsToPixels(const RECT& units);
// Horizontal and vertical dialog units in pixels.
int DialogUnitsX(int units);
int DialogUnitsY(int units);
// The height of a closed drop-down combo box: one line of the dialog font and its frame.
int ClosedComboHeight();

}  // namespace platform::ui
