/*
 * Turns a small HTML subset into runs of text with one look each and paints them from left to
 * right. Parse walks the markup once, ends the current run at a tag, tab or line feed, and keeps
 * outer font settings on a stack. Draw parses the stored text afresh each time and makes a font
 * for each run. WindowProc calls it for WM_PAINT after filling the background. Lines are not
 * wrapped; only a line feed starts a new one.
 */
#include "Platform/AFX/CPPHtmlStatic.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int kTabStop = 48;

// Only A to Z change and the length stays the same, so a position found in the lowered text is
// valid in the original too.
std::u16string Lower(std::u16string s) {
  for (auto& c : s) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return s;
}

// The value of attribute |name| in a tag's text ("font size=15 face='Arial'").
std::u16string Attribute(const std::u16string& tag, const std::u16string& name) {
  // The search runs on the lowered copy, but the value is cut from the original, so a face name
  // keeps its capitals.
  const std::u16string lower = Lower(tag);
  size_t at = lower.find(name + u"=");
  if (at == std::u16string::npos) return {};
  at += name.size() + 1;
  if (at < tag.size() && (tag[at] == u'\'' || tag[at] == u'"')) {
    const char16_t quote = tag[at];
    const size_t end = tag.find(quote, at + 1);
    return tag.substr(at + 1, end == std::u16string::npos ? std::u16string::npos : end - at - 1);
  }
  const size_t end = tag.find_first_of(u" \t>", at);
  return tag.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
}

char16_t Entity(const std::u16string& name) {
  if (name == u"lt") return u'<';
  if (name == u"gt") return u'>';
  if (name == u"amp") return u'&';
  if (name == u"quot") return u'"';
  if (name == u"nbsp") return u'\u00A0';
  if (name.size() > 1 && name[0] == u'#') {
    const std::string digits(name.begin() + 1, name.end());
    const long value = std::strtol(digits.c_str(), nullptr, 10);
    // "#39" gives an apostrophe; "#x27" reads as 0 and is refused. Values from 0xD800 up,
    // surrogates included, are refused too. The answer 0 makes Parse keep the '&' as plain text.
    if (value > 0 && value < 0xD800) return static_cast<char16_t>(value);
  }
  return 0;
}

}  // namespace

std::vector<CPPHtmlStatic::Run> CPPHtmlStatic::Parse(const CString& html) {
  const std::u16string s = html.GetString();
  std::vector<Run> runs;
  // The bottom entry is the default look and is never popped, so a surplus </font> falls back to
  // it.
  std::vector<Run> looks{Run{}};  // the look stack: <font> pushes, </font> pops
  Run current = looks.back();
  auto flush = [&] {
    if (!current.text.IsEmpty()) runs.push_back(current);
    current.text.Empty();
  };
  auto setLook = [&](const Run& look) {
    flush();
    current = look;
    current.text.Empty();
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == u'<') {
      const size_t end = s.find(u'>', i);
      // Without a closing '>' the '<' is ordinary text.
      if (end == std::u16string::npos) {
        current.text += c;
        continue;
      }
      const std::u16string tag = s.substr(i + 1, end - i - 1);
      const std::u16string name = Lower(tag.substr(0, tag.find_first_of(u" \t")));
      Run look = current;
      if (name == u"font") {
        looks.push_back(current);
        if (auto size = Attribute(tag, u"size"); !size.empty()) {
          look.size = std::atoi(std::string(size.begin(), size.end()).c_str());
        }
        if (auto face = Attribute(tag, u"face"); !face.empty()) look.face = face.c_str();
        if (auto color = Attribute(tag, u"color"); color.size() == 7 && color[0] == u'#') {
          const unsigned long rgb =
              std::strtoul(std::string(color.begin() + 1, color.end()).c_str(), nullptr, 16);
          // "#ff8000" reads as 0xFF8000 and is taken apart into 255, 128, 0, because a COLORREF
          // keeps red in its lowest byte.
          look.color = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        }
      } else if (name == u"/font") {
        const Run outer = looks.size() > 1 ? looks.back() : looks.front();
        if (looks.size() > 1) looks.pop_back();
        // Only face, size and colour return to the outer values; bold, italic and underline last
        // until their own end tags.
        look.face = outer.face;
        look.size = outer.size;
        look.color = outer.color;
      } else if (name == u"b" || name == u"/b") {
        look.bold = name == u"b";
      } else if (name == u"i" || name == u"/i") {
        look.italic = name == u"i";
      } else if (name == u"u" || name == u"/u") {
        look.underline = name == u"u";
      }
      setLook(look);
      i = end;
    } else if (c == u'&') {
      const size_t end = s.find(u';', i);
      // The limit of 8 allows names of up to 7 characters, so a stray '&' does not swallow text up
      // to some distant semicolon.
      const char16_t decoded =
          end != std::u16string::npos && end - i <= 8 ? Entity(s.substr(i + 1, end - i - 1)) : 0;
      if (decoded != 0) {
        current.text += decoded;
        i = end;
      } else {
        current.text += c;
      }
    } else if (c == u'\t' || c == u'\n') {
      flush();
      current.text = CString(std::u16string(1, c).c_str());
      flush();
    } else if (c != u'\r') {
      current.text += c;
    }
  }
  flush();
  return runs;
}

void CPPHtmlStatic::Draw(CDC& dc, const RECT& rect) const {
  int x = rect.left;
  int y = rect.top;
  int lineHeight = 0;
  dc.SetBkMode(TRANSPARENT);
  for (const Run& run : Parse(m_strHtml)) {
    LOGFONTW lf;
    lf.lfHeight = -run.size;
    lf.lfWeight = run.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = run.italic;
    lf.lfUnderline = run.underline;
    std::u16string face = run.face.GetString();
    face.resize(std::min<size_t>(face.size(), LF_FACESIZE - 1));
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    CFont font;
    font.CreateFontIndirect(&lf);
    HGDIOBJ old = dc.SelectObject(&font);
    // Measuring a fixed letter gives tab and line feed runs a height too, so an empty line still
    // moves y down.
    const SIZE extent = dc.GetTextExtent(u"X");
    lineHeight = std::max<int>(lineHeight, extent.cy);
    if (run.text == u"\n") {
      x = rect.left;
      y += lineHeight;
      lineHeight = 0;
    } else if (run.text == u"\t") {
      // Goes to the next stop strictly to the right: 50 pixels in gives (50 / 48 + 1) * 48 = 96,
      // and exactly 48 also gives 96.
      x = rect.left + ((x - rect.left) / kTabStop + 1) * kTabStop;
    } else {
      const SIZE size = dc.GetTextExtent(run.text);
      RECT r{x, y, rect.right, rect.bottom};
      dc.SetTextColor(run.color);
      // Entities are already decoded, so DT_NOPREFIX is needed to show '&' instead of taking it as
      // an underline mark.
      dc.DrawText(run.text, &r, DT_SINGLELINE | DT_NOPREFIX);
      x += size.cx;
    }
    // The old font must be back in the dc before this run's font is destroyed at the end of the
    // pass.
    dc.SelectObject(old);
  }
}

LRESULT CPPHtmlStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    return PaintClient([this](CDC& dc, const RECT& client) {
      dc.FillSolidRect(&client, m_clrBackground);
      Draw(dc, client);
    });
  }
  return Default(message, wParam, lParam);
}
