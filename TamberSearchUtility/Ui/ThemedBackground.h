// The paint handler the program's small dialogs share: the client area in the theme's dialog
// background colour, drawn through a memory device context.
#pragma once

#include "Platform/AFX/CDC.h"

void PaintThemedBackground(HWND hwnd, CDC* pDC);
