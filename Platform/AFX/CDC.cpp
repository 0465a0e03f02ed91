/*
 * Wraps a device context and tracks whether this object must delete it. Creating a context sets
 * that ownership, attaching one clears it, and detaching hands the handle to the caller, so the
 * destructor deletes only what is still owned.
 */
#include "Platform/AFX/CDC.h"

CDC::~CDC() {
  if (m_bOwned) DeleteDC();
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
  HDC created = ::CreateCompatibleDC(dc != nullptr ? dc->m_hDC : nullptr);
  if (created == nullptr) return FALSE;
  // The old context goes only after the new one exists, so a failure leaves the object unchanged.
  if (m_bOwned) DeleteDC();
  m_hDC = m_hAttribDC = created;
  m_bOwned = true;
  return TRUE;
}

BOOL CDC::DeleteDC() {
  if (m_hDC == nullptr) return FALSE;
  // A context that is not owned is merely forgotten, which counts as success.
  const BOOL deleted = m_bOwned ? ::DeleteDC(m_hDC) : TRUE;
  m_hDC = m_hAttribDC = nullptr;
  m_bOwned = false;
  return deleted;
}

BOOL CDC::Attach(HDC hdc) {
  if (hdc == nullptr) return FALSE;
  m_hDC = m_hAttribDC = hdc;
  m_bOwned = false;
  return TRUE;
}

HDC CDC::Detach() {
  HDC hdc = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  m_bOwned = false;
  return hdc;
}

POINT CDC::SetWindowOrg(int x, int y) {
  POINT previous{};
  ::SetWindowOrgEx(m_hDC, x, y, &previous);
  return previous;
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color) {
  // As MFC: through the background colour, which stays set afterwards.
  ::SetBkColor(m_hDC, color);
  CBrush brush(color);
  ::FillRect(m_hDC, rect, brush.m_hObject);
}

SIZE CDC::GetTextExtent(const CString& text) const {
  SIZE size{};
  ::GetTextExtentPoint32W(m_hDC, text.GetString(), text.GetLength(), &size);
  return size;
}
