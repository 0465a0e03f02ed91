// The paint handler the dialog programs' plain dialogs share: the client area in the theme's
// dialog background colour, headed (when given) by a theme picture at its top left corner, drawn
// through a memory device context so that the box does not flicker.
#pragma once

#include "Common/Theme/CGlobalColors.h"
#include "Platform/AFX/CDC.h"

void PaintThemedClient(HWND hwnd, CDC* pDC, const CThemeImage* pHeader = nullptr);
