// The configuration object's bitmap drawing, as the pages and dialogs use it: a whole bitmap, a
// part of it, and a part repeated across a width (the main dialog's header is widened so). Each
// selects the bitmap into a memory context compatible with the target and copies with SRCCOPY.
// Nothing is drawn for a bitmap that is not one.
#pragma once

#include "Platform/AFX/CDC.h"

// The whole bitmap at (x, y).
void DrawBitmap(HBITMAP hBitmap, CDC* pDC, int x, int y);
// The rectangle (xSrc, ySrc, cx, cy) of the bitmap at (x, y).
void DrawBitmapPart(HBITMAP hBitmap, CDC* pDC, int x, int y, int xSrc, int ySrc, int cx, int cy);

// DrawBitmapPart of the slice (xSrc, ySrc, nStep, nSliceHeight) at x, x + nStep, ... while the
// position is left of x + cx, all at y (cy is not used); the last slice may run past the width.
void TileBitmap(HBITMAP hBitmap, CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc,
                int nStep, int nSliceHeight);
