// Stands in for the HTML text control of TamberAFX: a static control whose text is a small
// subset of HTML, drawn by the control itself: <font size=N face='F' color='#rrggbb'>, <b>,
// <i>, <u> and their end tags, the entities &lt; &gt; &amp; &quot; &#39; &nbsp; and &#N;, tab
// characters (stops every 48 pixels) and line feeds. Any other tag is skipped, its text kept.
// Markup is only what the program writes: text from outside must be escaped before it is put in.
#pragma once

#include <vector>

#include "Platform/AFX/CDC.h"
#include "Platform/AFX/CWnd.h"

class CPPHtmlStatic : public CStatic {
 public:
  struct Run {
    CString text;  // no tags, entities decoded; "\t" and "\n" stand alone
    CString face = u"Tahoma";
    int size = 13;
    COLORREF color = RGB(0, 0, 0);
    bool bold = false;
    bool italic = false;
    bool underline = false;
  };

  void SetHtmlText(const CString& html) { m_strHtml = html; }
  const CString& GetHtmlText() const { return m_strHtml; }
  void SetBkColor(COLORREF color) { m_clrBackground = color; }
  // The text as runs of one look each.
  static std::vector<Run> Parse(const CString& html);
  // Draws the text into |rect| of |dc|.
  void Draw(CDC& dc, const RECT& rect) const;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CString m_strHtml;
  COLORREF m_clrBackground = RGB(255, 255, 255);
};
