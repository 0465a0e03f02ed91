// The installed theme's small pictures as the result rows show them: picture 0 a message (an
// envelope with its flap), picture 1 a message with attachments (the envelope and a paper clip).
#include <gtest/gtest.h>

#include "Platform/Gdi/WinGdi.h"
#include "TamberSearchUtility/Install/ThemePictures.h"
#include "tests/Support/TestRoot.h"

namespace {

bool Inked(COLORREF c) { return c != RGB(255, 255, 255) && c != RGB(255, 0, 255); }

// The paper clip's orange, smoothed edges included.
bool Clip(COLORREF c) {
  return GetRValue(c) > 150 && GetGValue(c) >= 80 && GetGValue(c) <= 170 && GetBValue(c) < 80;
}

TEST(ThemePicturesTest, TheRowPicturesAreAMessageAndAMessageWithAttachments) {
  tamber::test::TestRoot root;
  ASSERT_TRUE(theme_pictures::Draw(root.path()));
  auto strip =
      static_cast<HBITMAP>(LoadImageW(nullptr, (root.path() / "ImageList.png").u16string().c_str(),
                                      IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(strip, nullptr);
  HDC screen = CreateSurfaceDC(1, 1);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, strip);
  for (int picture : {0, 1}) {
    SCOPED_TRACE(picture);
    const int x = picture * 16;
    // The flap: a V from the top corners down to the middle of the envelope.
    EXPECT_TRUE(Inked(GetPixel(dc, x + 8, 8))) << "the flap's point";
    EXPECT_TRUE(Inked(GetPixel(dc, x + 4, 5))) << "the flap's left side";
    EXPECT_EQ(GetPixel(dc, x + 8, 11), RGB(255, 255, 255)) << "the envelope below the flap";
    int clip = 0;
    for (int py = 0; py < 16; ++py) {
      for (int px = x; px < x + 16; ++px) clip += Clip(GetPixel(dc, px, py));
    }
    if (picture == 0) {
      EXPECT_EQ(clip, 0) << "no paper clip";
    } else {
      EXPECT_GT(clip, 6) << "a paper clip";
    }
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteDC(screen);
  DeleteObject(strip);
}

}  // namespace
