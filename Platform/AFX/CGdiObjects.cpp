/*
 * Wraps the creation calls for pens, brushes, fonts and bitmaps so that each wrapper holds at most
 * one handle. Every creator passes its new handle to Attach, which drops the previous object only
 * once the new one exists. A failed creation therefore answers FALSE and leaves the old object in
 * place.
 */
#include "Platform/AFX/CGdiObjects.h"

#include "Platform/AFX/CDC.h"

BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (object == nullptr) return FALSE;
  DeleteObject();
  m_hObject = object;
  return TRUE;
}

// Ownership passes to the caller; the destructor then finds null and deletes nothing.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ object = m_hObject;
  m_hObject = nullptr;
  return object;
}

BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  const BOOL deleted = ::DeleteObject(m_hObject);
  m_hObject = nullptr;  // the wrapper lets go either way, as MFC's does
  return deleted;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  return Attach(::CreatePen(style, width, color));
}

BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
  return bitmap != nullptr && Attach(::CreatePatternBrush(bitmap->GetSafeHandle()));
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* font) { return Attach(::CreateFontIndirectW(font)); }

BOOL CFont::CreatePointFont(int pointSize10, LPCWSTR face) {
  LOGFONTW lf;
  // Tenths of a point become pixels at 96 per inch: 120 (12 points) gives -16. The minus sign asks
  // for character height, not cell height.
  lf.lfHeight = -(pointSize10 * 96 / 720);
  lf.lfWeight = FW_NORMAL;
  for (int i = 0; face != nullptr && face[i] != 0 && i < LF_FACESIZE - 1; ++i)
    lf.lfFaceName[i] = face[i];
  return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONTW* font) const {
  return ::GetObjectW(m_hObject, sizeof(LOGFONTW), font);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return dc != nullptr && Attach(::CreateCompatibleBitmap(dc->m_hDC, width, height));
}

int CBitmap::GetBitmap(BITMAP* bitmap) const {
  return ::GetObjectW(m_hObject, sizeof(BITMAP), bitmap);
}
