// CMemDC: flicker-free painting. Drawing goes to an off-screen bitmap of the target's clipping
// box (or the given rectangle) in the target's own coordinates, and is copied to the target in
// one blit when the object is destroyed. On a printer it draws straight to the target and
// deletes nothing of it. Lives inside one paint handler.
#pragma once

#include "Platform/AFX/CDC.h"

class CMemDC : public CDC {
 public:
  explicit CMemDC(CDC* pDC, const RECT* pRect = nullptr, bool bCopyFirst = false);
  ~CMemDC() override;

  CMemDC* operator->() { return this; }

 private:
  CBitmap m_bitmap;
  HGDIOBJ m_oldBitmap = nullptr;
  CDC* m_pDC;
  RECT m_rect{};
  BOOL m_bMemDC;
};
