#include "Common/Theme/CMemDC.h"

CMemDC::CMemDC(CDC* pDC, const RECT* pRect, bool bCopyFirst)
    : m_pDC(pDC), m_bMemDC(!pDC->IsPrinting()) {
  if (pRect != nullptr) {
    m_rect = *pRect;
  } else {
    pDC->GetClipBox(&m_rect);
  }
  if (m_bMemDC) {
    CreateCompatibleDC(pDC);
    m_bitmap.CreateCompatibleBitmap(pDC, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    m_oldBitmap = SelectObject(&m_bitmap);
    SetWindowOrg(m_rect.left, m_rect.top);
    if (bCopyFirst) {
      BitBlt(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, pDC,
             m_rect.left, m_rect.top, SRCCOPY);
    }
  } else {
    // Printing: draw on the printer's own context.
    Attach(pDC->m_hDC);
  }
}

CMemDC::~CMemDC() {
  if (m_bMemDC) {
    m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top,
                  this, m_rect.left, m_rect.top, SRCCOPY);
    SelectObject(m_oldBitmap);
    DeleteDC();
  } else {
    Detach();  // the printer's context is not ours to delete
  }
  // m_bitmap deletes its bitmap, no longer selected anywhere.
}
