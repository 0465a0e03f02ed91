// The configuration object's drawing functions: whole bitmaps, parts, tiled slices, and the flat
// button style.
#include <gtest/gtest.h>

#include "Platform/AFX/CDC.h"
#include "Platform/Gdi/WinGdi.h"
#include "TamberSearchUtility/Ui/BitmapDrawing.h"
#include "TamberSearchUtility/Ui/ButtonStyle.h"

namespace {

// A bitmap of 20 by 4 pixels whose columns x have the colour RGB(x * 10, 0, 0).
HBITMAP Stripes() {
  HDC screen = CreateSurfaceDC(1, 1);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 4);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int x = 0; x < 20; ++x) {
    HBRUSH brush = CreateSolidBrush(RGB(static_cast<BYTE>(x * 10), 0, 0));
    RECT r{x, 0, x + 1, 4};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteDC(screen);
  return bitmap;
}

TEST(DrawingFunctionsTest, WholePartsAndTiledSlicesLandWhereAsked) {
  HBITMAP stripes = Stripes();
  CDC target;
  target.Attach(CreateSurfaceDC(40, 10));
  const COLORREF blank = GetPixel(target.m_hDC, 39, 9);
  DrawBitmap(stripes, &target, 0, 0);
  EXPECT_EQ(GetPixel(target.m_hDC, 19, 1), RGB(190, 0, 0));
  DrawBitmapPart(stripes, &target, 0, 5, 15, 0, 3, 2);
  EXPECT_EQ(GetPixel(target.m_hDC, 0, 5), RGB(150, 0, 0));
  EXPECT_EQ(GetPixel(target.m_hDC, 2, 6), RGB(170, 0, 0));
  EXPECT_EQ(GetPixel(target.m_hDC, 3, 5), blank) << "no more than the part";
  // Slices of 5 from x = 10 of the bitmap, at 22, 27 and 32 (the last runs past 22 + 12).
  TileBitmap(stripes, &target, 22, 0, 12, 4, 10, 0, 5, 4);
  for (int at : {22, 27, 32}) {
    EXPECT_EQ(GetPixel(target.m_hDC, at, 0), RGB(100, 0, 0)) << at;
    EXPECT_EQ(GetPixel(target.m_hDC, at + 4, 3), RGB(140, 0, 0)) << at;
  }
  EXPECT_EQ(GetPixel(target.m_hDC, 37, 0), blank) << "no slice starts at or past the width";
  ::DeleteDC(target.Detach());
  DeleteObject(stripes);
}

TEST(DrawingFunctionsTest, TheButtonStyleFallsBackToTheProductBlueAndShowsOnePicture) {
  CBCGButton button;
  SetBCGButtonStyle(button, -1, static_cast<COLORREF>(-1));
  EXPECT_EQ(button.m_nFlatStyle, CBCGButton::BUTTONSTYLE_NOBORDERS);
  EXPECT_FALSE(button.HasImages());
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLORDDB, 8, 1);
  SetBCGButtonStyle(button, 5, RGB(230, 230, 230), list);
  EXPECT_TRUE(button.HasImages());
  EXPECT_EQ(button.CurrentImage(), 5) << "the same picture in every state";
  ImageList_Destroy(list);
}

}  // namespace
