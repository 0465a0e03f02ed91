// Stands in for MFC's CDC: a device context wrapper over the graphics stand-in. A CDC made with
// CreateCompatibleDC owns its context (deleted with the object); one attached with Attach or
// FromHandle does not. SelectObject answers the handle it replaced. Not provided: metafiles,
// paths, regions, mapping modes beyond the window origin.
#pragma once

#include "Platform/AFX/CGdiObjects.h"
#include "Platform/Win32/CString.h"

class CDC {
 public:
  CDC() = default;
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();
  BOOL Attach(HDC hdc);
  HDC Detach();
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }

  BOOL IsPrinting() const { return ::GetDeviceCaps(m_hDC, TECHNOLOGY) == DT_RASPRINTER; }
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  HGDIOBJ SelectObject(CGdiObject* object) { return ::SelectObject(m_hDC, object->m_hObject); }
  HGDIOBJ SelectStockObject(int index) { return ::SelectObject(m_hDC, ::GetStockObject(index)); }

  COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
  COLORREF SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  COLORREF GetNearestColor(COLORREF color) const { return ::GetNearestColor(m_hDC, color); }
  POINT SetWindowOrg(int x, int y);
  int GetClipBox(RECT* rect) const { return ::GetClipBox(m_hDC, rect); }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

  void FillSolidRect(const RECT* rect, COLORREF color);
  void FillRect(const RECT* rect, CBrush* brush) { ::FillRect(m_hDC, rect, brush->m_hObject); }
  BOOL Rectangle(const RECT* rect) {
    return ::Rectangle(m_hDC, rect->left, rect->top, rect->right, rect->bottom);
  }
  BOOL RoundRect(const RECT* rect, POINT ellipse) {
    return ::RoundRect(m_hDC, rect->left, rect->top, rect->right, rect->bottom, ellipse.x,
                       ellipse.y);
  }
  BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, width, height, source->m_hDC, sx, sy, rop);
  }
  int DrawText(const CString& text, RECT* rect, UINT format) {
    return ::DrawTextW(m_hDC, text.GetString(), text.GetLength(), rect, format);
  }
  SIZE GetTextExtent(const CString& text) const;

  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;

 private:
  bool m_bOwned = false;
};
