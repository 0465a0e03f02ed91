// SetBCGButtonStyle: the one look of the program's flat buttons (the about box's link, the
// timeline's Previous and Next, the search page's Advanced button): no borders, the face colour
// (-1: the product blue 0x966E4A) also when the mouse is over it, the hand cursor, and, for an
// image index other than -1, that picture of the theme's 16-pixel image list in every state.
#pragma once

#include "Platform/AFX/CBCGButton.h"

inline constexpr COLORREF kDefaultButtonFace = 0x966E4A;

void SetBCGButtonStyle(CBCGButton& button, int nImage, COLORREF clrFace,
                       HIMAGELIST hImageList16 = nullptr);
