// Selection of a pen or a brush into a device context for the lifetime of the object: the
// object that was selected before is put back before the own one is deleted, so the context never
// holds a deleted object. Objects live inside one paint handler, destroyed in reverse order.
#pragma once

#include "Platform/AFX/CDC.h"

class CSelect {
 public:
  explicit CSelect(CDC* pDC) : m_pDC(pDC) {}
  virtual ~CSelect() = default;
  CSelect(const CSelect&) = delete;
  CSelect& operator=(const CSelect&) = delete;

 protected:
  CDC* m_pDC;
};

class CSelPen : public CSelect {
 public:
  CSelPen(CDC* pDC, COLORREF color, int nStyle = PS_SOLID, int nWidth = 1);
  ~CSelPen() override;
  // Restores the remembered pen, deletes the current one and selects a new one.
  void Select(COLORREF color, int nStyle = PS_SOLID, int nWidth = 1);

 private:
  void Restore();
  CPen m_pen;
  HGDIOBJ m_oldPen = nullptr;
};

class CSelBrush : public CSelect {
 public:
  CSelBrush(CDC* pDC, COLORREF color);
  ~CSelBrush() override;

 private:
  CBrush m_brush;
  HGDIOBJ m_oldBrush = nullptr;
};
