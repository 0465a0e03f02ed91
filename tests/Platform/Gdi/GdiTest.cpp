// The graphics stand-in draws the pixels GDI draws: fills and outlines exclude the right and
// bottom edges, round corners leave the corner pixel alone, text lands inside its rectangle in
// the text colour, blits honour the window origin, image lists drop the mask colour, and handles
// that are stale or still selected are refused.
#include <gtest/gtest.h>

#include "Platform/Gdi/WinGdi.h"
#include "tests/Support/TestRoot.h"

namespace {

struct Dc {
  HDC h;
  Dc(int w, int hgt) : h(CreateSurfaceDC(w, hgt)) {}
  ~Dc() { DeleteDC(h); }
};

// Counts pixels of |color| inside [l,r)×[t,b).
int Count(HDC hdc, RECT r, COLORREF color) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += GetPixel(hdc, x, y) == color;
  return n;
}

TEST(GdiTest, ShapesCoverThePixelsGdiCovers) {
  Dc dc(40, 40);
  const COLORREF red = RGB(255, 0, 0), grey = RGB(207, 207, 207), fill = RGB(230, 230, 230);
  HBRUSH brush = CreateSolidBrush(red);
  RECT r{2, 3, 10, 12};
  ASSERT_TRUE(FillRect(dc.h, &r, brush));
  EXPECT_EQ(Count(dc.h, r, red), 8 * 9);
  EXPECT_EQ(GetPixel(dc.h, 10, 5), RGB(255, 255, 255));  // right edge excluded
  EXPECT_EQ(GetPixel(dc.h, 5, 12), RGB(255, 255, 255));  // bottom edge excluded

  HPEN pen = CreatePen(PS_SOLID, 1, grey);
  HBRUSH inside = CreateSolidBrush(fill);
  HGDIOBJ oldPen = SelectObject(dc.h, pen);
  HGDIOBJ oldBrush = SelectObject(dc.h, inside);
  ASSERT_TRUE(Rectangle(dc.h, 20, 20, 30, 30));
  struct Case {
    int x, y;
    COLORREF expected;
  } cases[] = {{20, 20, grey}, {29, 25, grey}, {25, 29, grey},
               {21, 21, fill}, {28, 28, fill}, {30, 25, RGB(255, 255, 255)}};
  for (const Case& c : cases) EXPECT_EQ(GetPixel(dc.h, c.x, c.y), c.expected) << c.x << "," << c.y;

  RECT under{0, 20, 16, 36};
  FillRect(dc.h, &under, brush);
  ASSERT_TRUE(RoundRect(dc.h, 0, 20, 16, 36, 8, 8));
  EXPECT_EQ(GetPixel(dc.h, 0, 20), red) << "corner pixel stays as it was";
  EXPECT_EQ(GetPixel(dc.h, 8, 28), fill);

  // Objects held by a context cannot be deleted; after putting the old ones back they can.
  EXPECT_FALSE(DeleteObject(pen));
  SelectObject(dc.h, oldPen);
  SelectObject(dc.h, oldBrush);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(inside));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(brush)) << "a stale handle is refused";
  EXPECT_FALSE(FillRect(dc.h, &r, brush));
}

TEST(GdiTest, TextIsDrawnInsideItsRectangleInTheTextColour) {
  Dc dc(200, 40);
  LOGFONTW lf;
  lf.lfHeight = -16;
  lf.lfWeight = FW_BOLD;
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"Arial", 6);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc.h, font);
  SetTextColor(dc.h, RGB(0, 0, 255));
  SetBkMode(dc.h, TRANSPARENT);
  RECT cell{50, 10, 150, 30};
  RECT measured = cell;
  DrawTextW(dc.h, u"Quarterly", -1, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_GT(measured.right - measured.left, 20);
  EXPECT_EQ(Count(dc.h, RECT{0, 0, 200, 40}, RGB(0, 0, 255)), 0) << "CALCRECT draws nothing";
  DrawTextW(dc.h, u"Quarterly report for everyone", -1, &cell, DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_GT(Count(dc.h, cell, RGB(0, 0, 255)), 20);
  // Outside the cell nothing changes: the text is clipped at the cell's edge.
  int outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x)
      if ((x < 50 || x >= 150 || y < 10 || y >= 30) && GetPixel(dc.h, x, y) != RGB(255, 255, 255))
        ++outside;
  EXPECT_EQ(outside, 0);
  SelectObject(dc.h, old);
  EXPECT_TRUE(DeleteObject(font));
}

TEST(GdiTest, BlitFromAMemoryContextHonoursTheWindowOrigin) {
  Dc screen(50, 50);
  HDC mem = CreateCompatibleDC(screen.h);
  HBITMAP bitmap = CreateCompatibleBitmap(screen.h, 20, 20);
  HGDIOBJ old = SelectObject(mem, bitmap);
  SetWindowOrgEx(mem, 10, 10, nullptr);  // logical (10,10) is the bitmap's (0,0)
  HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
  RECT r{10, 10, 30, 30};
  FillRect(mem, &r, green);
  RECT clip;
  GetClipBox(mem, &clip);
  EXPECT_EQ(clip.left, 10);
  EXPECT_EQ(clip.right, 30);
  ASSERT_TRUE(BitBlt(screen.h, 10, 10, 20, 20, mem, 10, 10, SRCCOPY));
  EXPECT_EQ(GetPixel(screen.h, 10, 10), RGB(0, 128, 0));
  EXPECT_EQ(GetPixel(screen.h, 29, 29), RGB(0, 128, 0));
  EXPECT_EQ(GetPixel(screen.h, 30, 30), RGB(255, 255, 255));
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteObject(green);
  DeleteDC(mem);
}

TEST(GdiTest, PngRoundTripAndImageListsDropTheMaskColour) {
  tamber::test::TestRoot root;
  // A strip of two 4×4 images: magenta with a blue dot, then all red.
  Dc strip(8, 4);
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT a{0, 0, 4, 4}, dot{1, 1, 2, 2}, b{4, 0, 8, 4};
  FillRect(strip.h, &a, magenta);
  FillRect(strip.h, &dot, blue);
  FillRect(strip.h, &b, red);
  const auto file = root.path() / "strip.png";
  ASSERT_TRUE(SaveDCToPng(strip.h, file));
  HBITMAP loaded = static_cast<HBITMAP>(
      LoadImageW(nullptr, file.u16string().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(loaded, nullptr);
  BITMAP bm;
  ASSERT_EQ(GetObjectW(loaded, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 8);
  EXPECT_EQ(bm.bmHeight, 4);

  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLORDDB | ILC_MASK, 1, 1);
  EXPECT_EQ(ImageList_AddMasked(list, loaded, RGB(255, 0, 255)), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  Dc target(10, 10);
  HBRUSH back = CreateSolidBrush(RGB(10, 20, 30));
  RECT all{0, 0, 10, 10};
  FillRect(target.h, &all, back);
  ImageList_Draw(list, 0, target.h, 2, 2, ILD_TRANSPARENT);
  ImageList_Draw(list, 1, target.h, 6, 6, ILD_TRANSPARENT);
  EXPECT_EQ(GetPixel(target.h, 2, 2), RGB(10, 20, 30)) << "mask colour is transparent";
  EXPECT_EQ(GetPixel(target.h, 3, 3), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(target.h, 7, 7), RGB(255, 0, 0));
  EXPECT_FALSE(ImageList_Draw(list, 2, target.h, 0, 0, 0)) << "no such image";
  ImageList_Destroy(list);
  for (HGDIOBJ o : {HGDIOBJ(loaded), magenta, blue, red, back}) EXPECT_TRUE(DeleteObject(o));
}

}  // namespace
