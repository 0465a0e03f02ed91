// The configuration object's drawing functions, as the pages and dialogs of both dialog programs
// call them through it: whole bitmaps, parts, tiled slices, and the themed button style.
#include <gtest/gtest.h>

#include "Common/TDGlobalData/CTDGlobalData.h"
#include "Platform/AFX/CBCGButton.h"
#include "Platform/AFX/CDC.h"
#include "Platform/Gdi/WinGdi.h"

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
  CTDGlobalData::DrawBitmap(stripes, &target, 0, 0);
  EXPECT_EQ(GetPixel(target.m_hDC, 19, 1), RGB(190, 0, 0));
  CTDGlobalData::DrawBitmapPart(stripes, &target, 0, 5, 15, 0, 3, 2);
  EXPECT_EQ(GetPixel(target.m_hDC, 0, 5), RGB(150, 0, 0));
  EXPECT_EQ(GetPixel(target.m_hDC, 2, 6), RGB(170, 0, 0));
  EXPECT_EQ(GetPixel(target.m_hDC, 3, 5), blank) << "no more than the part";
  // Slices of 5 from x = 10 of the bitmap, at 22, 27 and 32 (the last runs past 22 + 12).
  CTDGlobalData::TileBitmap(stripes, &target, 22, 0, 12, 4, 10, 0, 5, 4);
  for (int at : {22, 27, 32}) {
    EXPECT_EQ(GetPixel(target.m_hDC, at, 0), RGB(100, 0, 0)) << at;
    EXPECT_EQ(GetPixel(target.m_hDC, at + 4, 3), RGB(140, 0, 0)) << at;
  }
  EXPECT_EQ(GetPixel(target.m_hDC, 37, 0), blank) << "no slice starts at or past the width";
  ::DeleteDC(target.Detach());
  DeleteObject(stripes);
}

TEST(DrawingFunctionsTest, TheButtonStyleSetsFaceHotFaceMarginsCursorAndOnePicture) {
  CTDGlobalData config;
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLORDDB, 8, 1);
  config.m_hImageList16 = list;
  struct Case {
    int image;
    COLORREF face;
    COLORREF expectedFace;
    bool pictures;
  } cases[] = {
      {-1, static_cast<COLORREF>(-1), 0x966E4A, false},  // the product blue, no picture
      {5, RGB(230, 230, 230), RGB(230, 230, 230), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    CBCGButton button;
    config.SetBCGButtonStyle(button, c.image, c.face);
    EXPECT_EQ(button.m_nFlatStyle, CBCGButton::BUTTONSTYLE_NOBORDERS);
    EXPECT_EQ(button.GetFaceColor(), c.expectedFace);
    EXPECT_EQ(button.GetFaceColorHot(), c.expectedFace) << "the same face when hot";
    EXPECT_EQ(button.GetHorzMargin(), 4);
    EXPECT_EQ(button.GetVerticalMargin(), 2);
    EXPECT_EQ(button.GetVertMargin(), 0);
    EXPECT_TRUE(button.HasHandCursor());
    EXPECT_FALSE(button.m_bDrawFocus);
    EXPECT_EQ(button.HasImages(), c.pictures);
    if (c.pictures) {
      EXPECT_EQ(button.CurrentImage(), c.image) << "the same picture in every state";
    }
  }
  ImageList_Destroy(list);
}

}  // namespace
