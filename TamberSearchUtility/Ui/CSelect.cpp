/*
 * Each constructor selects its new object and remembers the one it displaced; the destructor
 * undoes this.
 */
#include "TamberSearchUtility/Ui/CSelect.h"

CSelPen::CSelPen(CDC* pDC, COLORREF color, int nStyle, int nWidth) : CSelect(pDC) {
  Select(color, nStyle, nWidth);
}

CSelPen::~CSelPen() { Restore(); }

void CSelPen::Restore() {
  if (m_oldPen != nullptr) {
    m_pDC->SelectObject(m_oldPen);
    m_oldPen = nullptr;
  }
  m_pen.DeleteObject();
}

void CSelPen::Select(COLORREF color, int nStyle, int nWidth) {
  // Going back to the original pen first means m_oldPen never holds one of our own, however often
  // Select is called.
  Restore();
  m_pen.CreatePen(nStyle, nWidth, color);
  m_oldPen = m_pDC->SelectObject(&m_pen);
}

CSelBrush::CSelBrush(CDC* pDC, COLORREF color) : CSelect(pDC) {
  m_brush.CreateSolidBrush(color);
  m_oldBrush = m_pDC->SelectObject(&m_brush);
}

CSelBrush::~CSelBrush() {
  if (m_oldBrush != nullptr) m_pDC->SelectObject(m_oldBrush);
  m_brush.DeleteObject();
}
