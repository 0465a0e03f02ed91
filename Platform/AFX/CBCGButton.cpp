/*
 * Draws the two button kinds from their current state each time the window paints. Mouse messages
 * only record whether the button is hot and ask for a repaint; the virtual Paint then picks
 * colours, picture and caption, so a derived button changes its look by overriding Paint alone.
 * Colours pass through small helpers that put the system's own in place of the chosen ones in high
 * contrast.
 */
#include "Platform/AFX/CBCGButton.h"

#include "Platform/AFX/ResourceImages.h"
#include "Platform/Win32/Windows.h"

namespace {

// In high contrast the kit's buttons take the system's button colours, whatever the program
// chose, so that their captions stay readable.
COLORREF Face(COLORREF chosen) { return HighContrastOn() ? GetSysColor(COLOR_BTNFACE) : chosen; }
COLORREF Ink(COLORREF chosen) { return HighContrastOn() ? GetSysColor(COLOR_BTNTEXT) : chosen; }
COLORREF Edge() { return HighContrastOn() ? GetSysColor(COLOR_3DDKSHADOW) : RGB(160, 160, 160); }

}  // namespace

// Disabled outranks pressed, and pressed outranks hot: with the order {0, 1, 2, 3}, a disabled
// button under the mouse shows picture 2, not 1.
int CBCGButton::CurrentImage() const {
  if (!IsWindowEnabled()) return m_order[2];
  if (m_bPressed) return m_order[3];
  return m_bHot ? m_order[1] : m_order[0];
}

LRESULT CBCGButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      return PaintClient([this](CDC& dc, const RECT& client) { Paint(dc, client); });
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
      // Both messages end here and then go on to Default, so the base class still sees them;
      // WM_PAINT is answered without it.
      m_bHot = message == WM_MOUSEMOVE;
      Invalidate();
      break;
    default:
      break;
  }
  return Default(message, wParam, lParam);
}

void CBCGButton::Paint(CDC& dc, const RECT& client) {
  const CString caption = GetWindowText();
  // Without a caption the picture is the whole button: no face, frame or focus mark is drawn.
  if (m_hImages != nullptr && caption.IsEmpty()) {
    ImageList_Draw(m_hImages, CurrentImage(), dc, 0, 0, ILD_TRANSPARENT);
    return;
  }
  // A disabled button keeps its normal face even while the mouse is over it.
  const bool hot = m_bHot && IsWindowEnabled();
  if (!m_bTransparent || hot || HighContrastOn()) {
    dc.FillSolidRect(&client, Face(hot ? m_clrFaceHot : m_clrFace));
  }
  if (m_nFlatStyle != BUTTONSTYLE_NOBORDERS) {
    CBrush frame(Edge());
    FrameRect(dc, &client, frame.m_hObject);
  }
  const int margin = platform::gdi::ScaledToScreen(m_nHorzMargin);
  RECT text = client;
  text.top += platform::gdi::ScaledToScreen(m_nVerticalMargin);
  text.bottom -= platform::gdi::ScaledToScreen(m_nVerticalMargin);
  int cx = 0;
  int cy = 0;
  // When the list gives no icon size, the caption is centred over the full width. With a scaled
  // margin of 4 and a 16-pixel picture in a client from 0 to 100, the caption is centred between
  // 20 and 100.
  if (m_hImages != nullptr && ImageList_GetIconSize(m_hImages, &cx, &cy)) {
    // The picture at the left, the caption centred in the rest.
    const int top = client.top + (client.bottom - client.top - cy) / 2;
    ImageList_Draw(m_hImages, CurrentImage(), dc, client.left + margin, top, ILD_TRANSPARENT);
    text.left += margin + cx;
  }
  const COLORREF ink =
      IsWindowEnabled() ? Ink(hot ? m_clrTextHot : m_clrText) : GetSysColor(COLOR_GRAYTEXT);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(ink);
  dc.DrawText(caption, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  if (m_bDrawFocus && ::GetFocus() == m_hWnd) {
    const int inset = platform::gdi::ScaledToScreen(2);
    RECT frame = client;
    InflateRect(&frame, -inset, -inset);
    CPen dots(PS_DOT, 1, ink);
    HGDIOBJ oldPen = dc.SelectObject(&dots);
    // The null brush leaves the inside untouched, so Rectangle draws only the dotted outline over
    // the caption.
    HGDIOBJ oldBrush = dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&frame);
    // The old objects go back before the pen is destroyed at the end of the block, since GDI does
    // not delete a pen that is still selected.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
  }
}

CButtonST::~CButtonST() {
  if (m_hIcon != nullptr) DeleteObject(m_hIcon);
}

void CButtonST::SetIcon(int nIconId) {
  // The button owns its bitmap, so the old one is freed before being replaced; an id of 0 just
  // clears it.
  if (m_hIcon != nullptr) DeleteObject(m_hIcon);
  m_hIcon = nIconId != 0 ? AfxLoadResourceImage(nIconId) : nullptr;
}

void CButtonST::Paint(CDC& dc, const RECT& client) {
  dc.FillSolidRect(&client, m_bFlat ? Face(RGB(255, 255, 255)) : GetSysColor(COLOR_BTNFACE));
  if (!m_bFlat || HighContrastOn()) {
    CBrush frame(Edge());
    FrameRect(dc, &client, frame.m_hObject);
  }
  RECT text = client;
  if (m_hIcon != nullptr) {
    BITMAP bm{};
    GetObjectW(m_hIcon, sizeof bm, &bm);
    CDC icon;
    icon.CreateCompatibleDC(&dc);
    HGDIOBJ old = icon.SelectObject(m_hIcon);
    // Drawn for 96 dots per inch, it grows with the screen as the button does.
    const int cx = platform::gdi::ScaledToScreen(bm.bmWidth);
    const int cy = platform::gdi::ScaledToScreen(bm.bmHeight);
    const int top = client.top + (client.bottom - client.top - cy) / 2;
    const int left = client.left + platform::gdi::ScaledToScreen(4);
    StretchBlt(dc, left, top, cx, cy, icon, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    // The bitmap must leave the memory context before that context goes, as it can be selected
    // into only one at a time and is used again at the next paint.
    icon.SelectObject(old);
    text.left = left + cx + platform::gdi::ScaledToScreen(2);
  }
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(IsWindowEnabled() ? Ink(m_clrText) : GetSysColor(COLOR_GRAYTEXT));
  dc.DrawText(GetWindowText(), &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}
