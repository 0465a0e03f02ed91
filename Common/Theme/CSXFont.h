// CSXFont: a font description and the font made from it. Setting new values deletes the old
// font and makes a new one.
#pragma once

#include "Platform/AFX/CGdiObjects.h"
#include "Platform/Win32/CString.h"

class CSXFont {
 public:
  CSXFont();
  virtual ~CSXFont() = default;

  // Height in pixels, weight 400 or 700, italic and underline, face; makes the font anew.
  void SetFont(int nHeight, int nWeight, BOOL bItalic, BOOL bUnderline, const char16_t* pszFace);
  HFONT GetFont() const { return static_cast<HFONT>(m_font.GetSafeHandle()); }
  const LOGFONTW& GetLogFont() const { return m_logFont; }

 private:
  void Create();
  LOGFONTW m_logFont;
  CFont m_font;
};
