// The configuration object's drawing functions, as the pages and dialogs of both dialog programs
// call them through it: whole bitmaps, parts, tiled slices, and the themed button style, set and
// as the button draws it.
#include <gtest/gtest.h>

#include <vector>

#include "Common/TDGlobalData/CTDGlobalData.h"
#include "Platform/AFX/CBCGButton.h"
#include "Platform/AFX/CDC.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Gdi/WindowPainting.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/ControlPainter.h"
#include "Platform/Ui/Controls.h"
#include "Platform/Win32/Windows.h"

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

constexpr COLORREF kParentBackground = RGB(0, 160, 0);
constexpr COLORREF kFace = RGB(230, 230, 230);

LRESULT GreenWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  HBRUSH brush = CreateSolidBrush(kParentBackground);
  FillRect(dc, &ps.rcPaint, brush);
  DeleteObject(brush);
  EndPaint(hwnd, &ps);
  return 0;
}

// A green window holding one button of the programs' style with a grey face, as a page holds its
// Advanced button.
class StyledButtonOnGreen {
 public:
  StyledButtonOnGreen() {
    platform::ui::RegisterControlClasses();
    WNDCLASSEXW wc;
    wc.lpfnWndProc = GreenWindowProc;
    wc.lpszClassName = u"StyledButtonTestParent";
    RegisterClassExW(&wc);
    m_parent = CreateWindowExW(0, wc.lpszClassName, u"", WS_VISIBLE, 0, 0, 200, 60, nullptr,
                               nullptr, nullptr, nullptr);
    CreateWindowExW(0, WC_BUTTONW, u"Advanced...", WS_CHILD | WS_VISIBLE, 10, 10, 140, 30, m_parent,
                    reinterpret_cast<HMENU>(static_cast<LONG_PTR>(100)), nullptr, nullptr);
    m_button.SubclassDlgItem(100, m_parent);
    CTDGlobalData().SetBCGButtonStyle(m_button, -1, kFace);
  }
  ~StyledButtonOnGreen() { DestroyWindow(m_parent); }

  struct Tally {
    int blue = 0;  // the caption's own colour
    int dark = 0;  // a black caption's
    int parent = 0;
    int face = 0;
  };
  // The pixels of the button's place in a picture of the window.
  Tally Draw() const {
    HDC hdc = platform::gdi::RenderWindow(m_parent, platform::ui::PaintStandardControl);
    Tally t;
    for (int y = 10; y < 40; ++y) {
      for (int x = 10; x < 150; ++x) {
        const COLORREF c = GetPixel(hdc, x, y);
        const BYTE r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
        t.blue += b >= 200 && r <= 60 && g <= 60;
        t.dark += r <= 60 && g <= 60 && b <= 60;
        t.parent += c == kParentBackground;
        t.face += c == kFace;
      }
    }
    DeleteDC(hdc);
    return t;
  }

  HWND m_parent = nullptr;
  CBCGButton m_button;
};

// The style's caption is blue (COLORREF 0xFF0000) in the normal and the hot state; the button has
// no face of its own, so the window behind it shows, until the mouse is over it and the face
// colour fills it; and it never frames itself for the focus, though a button that asks for the
// frame gets one.
TEST(DrawingFunctionsTest, TheButtonStyleDrawsABlueCaptionOverItsParentAndNoFocusFrame) {
  StyledButtonOnGreen window;
  const HWND button = window.m_button.m_hWnd;
  constexpr int kArea = 140 * 30;
  const StyledButtonOnGreen::Tally normal = window.Draw();
  EXPECT_GT(normal.blue, 20);
  EXPECT_GT(normal.parent, kArea / 2) << "the window behind shows through";
  EXPECT_EQ(normal.face, 0);

  struct Case {
    const char* what;
    std::vector<UINT> messages;
    bool focused;
    bool hot;
  } cases[] = {
      {"mouse over it", {WM_MOUSEMOVE}, false, true},
      {"mouse gone again", {WM_MOUSEMOVE, WM_MOUSELEAVE}, false, false},
      {"focused", {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (UINT message : c.messages) SendMessageW(button, message, 0, MAKELPARAM(5, 5));
    SetFocus(c.focused ? button : nullptr);
    const StyledButtonOnGreen::Tally t = window.Draw();
    EXPECT_EQ(window.m_button.IsHot(), c.hot ? TRUE : FALSE);
    EXPECT_GT(t.blue, 20) << "a blue caption";
    EXPECT_EQ(t.dark, 0) << "nothing of a black caption";
    if (!c.hot) {
      // Over the same background, the same pixels: no focus frame in the caption's colour.
      EXPECT_EQ(t.blue, normal.blue);
    }
    EXPECT_EQ(t.face > kArea / 2, c.hot);
    EXPECT_EQ(t.parent > kArea / 2, !c.hot);
    SendMessageW(button, WM_MOUSELEAVE, 0, 0);
  }

  window.m_button.m_bDrawFocus = TRUE;
  SetFocus(button);
  EXPECT_GT(window.Draw().blue, normal.blue + 100) << "the dotted frame of a button that asks";
  SetFocus(nullptr);
}

}  // namespace
