/*
 * Every drawing path ends in DrawBitmapPart, the one function that blits; it also stops a call
 * with a null bitmap or target.
 */
#include "TamberSearchUtility/Ui/BitmapDrawing.h"

void DrawBitmap(HBITMAP hBitmap, CDC* pDC, int x, int y) {
  BITMAP bm{};
  if (hBitmap == nullptr || GetObjectW(hBitmap, sizeof bm, &bm) == 0) return;
  DrawBitmapPart(hBitmap, pDC, x, y, 0, 0, bm.bmWidth, bm.bmHeight);
}

void DrawBitmapPart(HBITMAP hBitmap, CDC* pDC, int x, int y, int xSrc, int ySrc, int cx, int cy) {
  if (hBitmap == nullptr || pDC == nullptr) return;
  CDC source;
  if (!source.CreateCompatibleDC(pDC)) return;
  HGDIOBJ old = source.SelectObject(hBitmap);
  pDC->BitBlt(x, y, cx, cy, &source, xSrc, ySrc, SRCCOPY);
  // A bitmap can be selected into one context at a time, so it is released here for the next
  // slice.
  source.SelectObject(old);
}

void TileBitmap(HBITMAP hBitmap, CDC* pDC, int x, int y, int cx, int, int xSrc, int ySrc,
                int nStep, int nSliceHeight) {
  if (nStep <= 0) return;  // would never leave the width
  // x = 10, cx = 100 and nStep = 40 draw at 10, 50 and 90.
  for (int at = x; at < x + cx; at += nStep) {
    DrawBitmapPart(hBitmap, pDC, at, y, xSrc, ySrc, nStep, nSliceHeight);
  }
}
