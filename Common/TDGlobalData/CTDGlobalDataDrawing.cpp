// CTDGlobalData: the bitmap drawing and the button style the dialog programs share.
#include "Common/TDGlobalData/CTDGlobalData.h"
#include "Platform/AFX/CBCGButton.h"
#include "Platform/AFX/CDC.h"

void CTDGlobalData::SetBCGButtonStyle(CBCGButton& button, int nImage, COLORREF clrFace) const {
  if (clrFace == static_cast<COLORREF>(-1)) clrFace = kDefaultButtonFace;
  // The 16-pixel list is made by CGlobalColors::CreateImageLists, so a button styled before that
  // call, or in high contrast where no list is made, gets no picture here.
  if (nImage != -1 && m_hImageList16 != nullptr) {
    button.SetImageList(static_cast<HIMAGELIST>(m_hImageList16));
    button.SetImagelistOrder(nImage, nImage, nImage, nImage);
  }
  button.SetVertMargin(0);
  button.SetVerticalMargin(2);
  button.m_nFlatStyle = CBCGButton::BUTTONSTYLE_NOBORDERS;
  button.m_bRighImage = FALSE;
  button.m_nAlignStyle = CBCGButton::ALIGN_CENTER;
  button.SetTextColor(kButtonText);
  button.SetTextColorHot(kButtonText);
  button.m_bTransparent = TRUE;
  button.m_bDrawFocus = FALSE;
  button.SetFaceColor(clrFace);
  button.SetFaceColorHot(clrFace);
  button.SetMouseCursorHand();
  button.SetHorzMargin(4);
}

void CTDGlobalData::DrawBitmap(HBITMAP hBitmap, CDC* pDC, int x, int y) {
  BITMAP bm{};
  // GetObjectW returns 0 for a handle that isn't a GDI object, and the size needed for the copy
  // comes from the same call.
  if (hBitmap == nullptr || GetObjectW(hBitmap, sizeof bm, &bm) == 0) return;
  DrawBitmapPart(hBitmap, pDC, x, y, 0, 0, bm.bmWidth, bm.bmHeight);
}

void CTDGlobalData::DrawBitmapPart(HBITMAP hBitmap, CDC* pDC, int x, int y, int xSrc, int ySrc,
                                   int cx, int cy) {
  if (hBitmap == nullptr || pDC == nullptr) return;
  CDC source;
  if (!source.CreateCompatibleDC(pDC)) return;
  HGDIOBJ old = source.SelectObject(hBitmap);
  pDC->BitBlt(x, y, cx, cy, &source, xSrc, ySrc, SRCCOPY);
  // The bitmap must be deselected before source is destroyed; GDI lets a bitmap be selected into
  // only one context at a time, so the next draw depends on this.
  source.SelectObject(old);
}

void CTDGlobalData::TileBitmap(HBITMAP hBitmap, CDC* pDC, int x, int y, int cx, int, int xSrc,
                               int ySrc, int nStep, int nSliceHeight) {
  if (nStep <= 0) return;  // would never leave the width
  // With x 10, cx 25 and nStep 10, slices start at 10, 20 and 30, the last one ending at 40
  // instead of 35. A width of zero or less draws nothing.
  for (int at = x; at < x + cx; at += nStep) {
    DrawBitmapPart(hBitmap, pDC, at, y, xSrc, ySrc, nStep, nSliceHeight);
  }
}
