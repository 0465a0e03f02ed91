#include "Platform/AFX/CBCGButton.h"

#include "Platform/AFX/ResourceImages.h"

namespace {

// In high contrast the kit's buttons take the system's button colours, whatever the program
// chose, so that their captions stay readable.
COLORREF Face(COLORREF chosen) { return HighContrastOn() ? GetSysColor(COLOR_BTNFACE) : chosen; }
COLORREF Ink(COLORREF chosen) { return HighContrastOn() ? GetSysColor(COLOR_BTNTEXT) : chosen; }
COLORREF Edge() { return HighContrastOn() ? GetSysColor(COLOR_3DDKSHADOW) : RGB(160, 160, 160); }

}  // namespace

int CBCGButton::CurrentImage() const {
  if (!IsWindowEnabled()) return m_order[2];
  return m_bPressed ? m_order[3] : m_order[0];
}

LRESULT CBCGButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    return PaintClient([this](CDC& dc, const RECT& client) { Paint(dc, client); });
  }
  return Default(message, wParam, lParam);
}

void CBCGButton::Paint(CDC& dc, const RECT& client) {
  if (m_hImages != nullptr) {
    ImageList_Draw(m_hImages, CurrentImage(), dc, 0, 0, ILD_TRANSPARENT);
    return;
  }
  dc.FillSolidRect(&client, Face(m_clrFace));
  if (m_nFlatStyle != BUTTONSTYLE_NOBORDERS) {
    CBrush frame(Edge());
    FrameRect(dc, &client, frame.m_hObject);
  }
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(IsWindowEnabled() ? Ink(m_clrText) : GetSysColor(COLOR_GRAYTEXT));
  RECT text = client;
  dc.DrawText(GetWindowText(), &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

CButtonST::~CButtonST() {
  if (m_hIcon != nullptr) DeleteObject(m_hIcon);
}

void CButtonST::SetIcon(int nIconId) {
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
    const int top = client.top + (client.bottom - client.top - bm.bmHeight) / 2;
    dc.BitBlt(client.left + 4, top, bm.bmWidth, bm.bmHeight, &icon, 0, 0, SRCCOPY);
    icon.SelectObject(old);
    text.left += bm.bmWidth + 6;
  }
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(IsWindowEnabled() ? Ink(m_clrText) : GetSysColor(COLOR_GRAYTEXT));
  dc.DrawText(GetWindowText(), &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}
