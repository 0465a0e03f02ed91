// The look of the runtime's standard controls when a window is rendered to an image: push
// buttons, check boxes (ticked) and radio buttons (round), group boxes, static texts (coloured
// through the parent's WM_CTLCOLORSTATIC answer, as on Windows), pictures and icons, edit and
// combo boxes, date pickers, month calendars, progress bars (and their marquee), tabs, the playing
// animation, list views (header, rows, small images), list boxes (owner-drawn ones through
// WM_DRAWITEM) and tree views, with a scroll bar when rows overflow. Everything takes the system
// colours of the scheme in force, so high contrast reaches every control, and each control's own
// font. Plain and legible, not a copy of any system theme.
#pragma once

#include <filesystem>

#include "Platform/Gdi/WindowPainting.h"

namespace platform::ui {

void PaintStandardControl(HWND hwnd, HDC hdc);

}  // namespace platform::ui

// Renders the window with its children (and its menu bar above them) and writes it as a PNG file;
// a window with a caption gets its caption bar above the client area, ending with the close box
// when the window has a system menu. FALSE on failure.
BOOL SaveWindowToPng(HWND hwnd, const std::filesystem::path& file);
