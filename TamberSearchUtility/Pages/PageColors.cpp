/*
 * Picks each colour between a fixed RGB value and a system colour by asking for high contrast at
 * every call. Nothing is stored here, so painting code should call again rather than keep a
 * result.
 */
#include "TamberSearchUtility/Pages/PageColors.h"

#include "Common/Theme/CGlobalColors.h"

namespace page_colors {
namespace {

bool HighContrast() { return GetGlobalColors().IsHighContrast() != FALSE; }

}  // namespace

COLORREF Panel() { return HighContrast() ? GetSysColor(COLOR_BTNFACE) : RGB(230, 230, 230); }
COLORREF PanelText() { return HighContrast() ? GetSysColor(COLOR_BTNTEXT) : RGB(0, 0, 0); }
COLORREF Area() { return HighContrast() ? GetSysColor(COLOR_WINDOW) : RGB(255, 255, 255); }
COLORREF AreaText() { return HighContrast() ? GetSysColor(COLOR_WINDOWTEXT) : RGB(0, 0, 0); }
COLORREF Border() { return HighContrast() ? GetSysColor(COLOR_WINDOWTEXT) : RGB(207, 207, 207); }

}  // namespace page_colors
