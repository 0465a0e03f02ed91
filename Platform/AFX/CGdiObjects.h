// Stands in for MFC's GDI wrappers: CGdiObject (owns its handle, deletes it when destroyed),
// CPen, CBrush, CFont and CBitmap over the graphics stand-in. Not provided: the temporary-object
// maps (FromHandle answers a wrapper that does not own the handle), palettes and regions.
#pragma once

#include "Platform/Gdi/WinGdi.h"

class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject() { DeleteObject(); }
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  operator HGDIOBJ() const { return m_hObject; }
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
  // Deletes the owned object; FALSE when there is none or the system refuses (still selected).
  BOOL DeleteObject();

  HGDIOBJ m_hObject = nullptr;
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color);
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreatePatternBrush(class CBitmap* bitmap);
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONTW* font);
  BOOL CreatePointFont(int pointSize10, LPCWSTR face);
  int GetLogFont(LOGFONTW* font) const;
};

class CBitmap : public CGdiObject {
 public:
  BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
  int GetBitmap(BITMAP* bitmap) const;
};
