// The look of the runtime's standard controls when a window is rendered to an image: buttons,
// check boxes and radio buttons, group boxes, static texts (coloured through the parent's
// WM_CTLCOLORSTATIC answer, as on Windows), edit and combo boxes, list views (header widths and
// rows, selected rows highlighted) and list boxes (owner-drawn ones through WM_DRAWITEM to the
// parent with a real context). Plain and legible, not a copy of any system theme.
#pragma once

#include <filesystem>

#include "Platform/Gdi/WindowPainting.h"

namespace platform::ui {

void PaintStandardControl(HWND hwnd, HDC hdc);

}  // namespace platform::ui

// Renders the window with its children (and its menu bar above them) and writes it as a PNG file;
// FALSE on failure.
BOOL SaveWindowToPng(HWND hwnd, const std::filesystem::path& file);
