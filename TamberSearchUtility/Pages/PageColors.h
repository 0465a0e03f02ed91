// The colours of the pages' own areas: the grey panels (the search box, the date choice), the
// white areas (the results, the mail list) and the text on them. In high contrast they are the
// system's face, window and text colours, so that every text on the pages stays readable.
#pragma once

#include "Platform/Gdi/WinGdi.h"

namespace page_colors {

COLORREF Panel();
COLORREF PanelText();
COLORREF Area();
COLORREF AreaText();
// The thin border around panels and areas.
COLORREF Border();

}  // namespace page_colors
