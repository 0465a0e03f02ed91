/*
 * Moves and stretches child controls when the dialog's client area changes. AddAnchor records a
 * control's rectangle together with the client size at that moment, and ArrangeLayout, called from
 * OnSize, works from those records and not from current positions, so rounding does not add up.
 */
#include "Platform/AFX/CResizableDialog.h"

#include <algorithm>

#include "Platform/Win32/Windows.h"

void CResizableDialog::AddAnchor(int nID, SIZE topLeft, SIZE bottomRight) {
  AddAnchor(GetDlgItem(nID), topLeft, bottomRight);
}

void CResizableDialog::AddAnchor(HWND hwnd, SIZE topLeft, SIZE bottomRight) {
  if (hwnd == nullptr) return;
  // A control has one record; anchoring again starts from its present place.
  RemoveAnchor(hwnd);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  m_anchors.push_back(
      Anchor{hwnd, topLeft, bottomRight, GetChildRect(hwnd), SIZE{client.right, client.bottom}});
}

void CResizableDialog::RemoveAnchor(HWND hwnd) {
  std::erase_if(m_anchors, [&](const Anchor& a) { return a.hwnd == hwnd; });
}

void CResizableDialog::ArrangeLayout() {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  for (const Anchor& a : m_anchors) {
    const LONG dx = client.right - a.clientStart.cx;
    const LONG dy = client.bottom - a.clientStart.cy;
    RECT r = a.start;
    // If the width grew from 300 to 420, dx is 120 and an anchor at 50 percent moves by 60.
    const LONG moveX = dx * a.topLeft.cx / 100;
    const LONG moveY = dy * a.topLeft.cy / 100;
    r.left += moveX;
    r.top += moveY;
    if (a.bottomRight.cx < 0) {
      r.right += moveX;
      r.bottom += moveY;
    } else {
      r.right += dx * a.bottomRight.cx / 100;
      r.bottom += dy * a.bottomRight.cy / 100;
    }
    ::MoveWindow(a.hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

void CResizableDialog::OnSize(int, int) { ArrangeLayout(); }
