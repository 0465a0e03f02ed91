// CMsgFile's decoder of the HTML that an RTF body encapsulates (\fromhtml: {\*\htmltag...}
// groups, \htmlrtf ... \htmlrtf0 spans). It works on the 8-bit RTF bytes and yields 8-bit HTML.
//
// The RTF comes from a stream and carries no terminator of its own, so every test and every
// search below is bounded by the input's end: an escape cut short by the end is copied as text,
// and a search for "}" or "\htmlrtf0" that finds none ends the scan.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "Common/MsgFile/CMsgFile.h"

namespace {

// The bytes between the input position and the input's end.
class RtfCursor {
 public:
  RtfCursor(const char* begin, const char* end) : m_pos(begin), m_end(end) {}

  bool AtEnd() const { return m_pos >= m_end; }
  const char* Pos() const { return m_pos; }
  char Peek() const { return *m_pos; }
  std::size_t Left() const { return static_cast<std::size_t>(m_end - m_pos); }

  // Whether the input continues with `text` (a control word also matches the start of a longer
  // one, as the decoder has always read them).
  bool StartsWith(std::string_view text) const {
    return Left() >= text.size() && std::memcmp(m_pos, text.data(), text.size()) == 0;
  }
  void Skip(std::size_t count) { m_pos += std::min(count, Left()); }
  void SkipBlank() {
    if (!AtEnd() && *m_pos == ' ') ++m_pos;
  }
  // A decimal number (0 when there are no digits).
  int SkipNumber() {
    int number = 0;
    while (!AtEnd() && *m_pos >= '0' && *m_pos <= '9') {
      // Tag numbers are small; a runaway digit string must not overflow.
      if (number < 100000000) number = number * 10 + (*m_pos - '0');
      ++m_pos;
    }
    return number;
  }
  // Moves to the first occurrence of `text` at or after `from` bytes ahead; false (and at the
  // end) when there is none.
  bool SeekTo(std::string_view text, std::size_t from = 0) {
    std::string_view rest(m_pos, Left());
    std::size_t found = from <= rest.size() ? rest.find(text, from) : std::string_view::npos;
    if (found == std::string_view::npos) {
      m_pos = m_end;
      return false;
    }
    m_pos += found;
    return true;
  }

 private:
  const char* m_pos;
  const char* m_end;
};

// The value of one character of a "\'" escape: digits 0 to 9, letters 10 to 35, any other
// character its own code.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return static_cast<unsigned char>(c);
}

}  // namespace

bool CMsgFile::IsRTFHtml(const char* pszRTF, int nLength) {
  if (nullptr == pszRTF || nLength <= 0) return false;
  std::string_view rtf(pszRTF, static_cast<std::size_t>(nLength));
  std::size_t at = rtf.find("\\from");
  return at != std::string_view::npos && rtf.substr(at, 9) == "\\fromhtml";
}

void CMsgFile::DecodeRTFHtml(char* pszRTF, int* pLength) {
  if (nullptr == pszRTF || nullptr == pLength) return;
  const int length = std::max(*pLength, 0);
  RtfCursor in(pszRTF, pszRTF + length);
  // Output never overtakes input: no rule writes more bytes than it consumes.
  char* out = pszRTF;
  int lastModifiedTag = -1;

  // The RTF header before the first HTML tag group carries no HTML.
  in.SeekTo("{\\*\\htmltag");
  while (!in.AtEnd()) {
    if (in.Peek() == '{' || in.Peek() == '}') {
      in.Skip(1);
    } else if (in.StartsWith("\\*\\htmltag")) {
      in.Skip(10);
      const int tag = in.SkipNumber();
      in.SkipBlank();
      // The HTML of a tag that an \*\mhtmltag group with the same number has replaced.
      if (tag == lastModifiedTag && in.SeekTo("}")) in.Skip(1);
      lastModifiedTag = -1;
    } else if (in.StartsWith("\\*\\mhtmltag")) {
      in.Skip(11);
      lastModifiedTag = in.SkipNumber();
      in.SkipBlank();
    } else if (in.StartsWith("\\par")) {
      *out++ = '\r';
      *out++ = '\n';
      in.Skip(4);
      in.SkipBlank();
    } else if (in.StartsWith("\\tab")) {
      *out++ = ' ';
      *out++ = ' ';
      *out++ = ' ';
      in.Skip(4);
      in.SkipBlank();
    } else if (in.StartsWith("\\li") || in.StartsWith("\\fi-")) {
      in.Skip(in.StartsWith("\\li") ? 3 : 4);
      in.SkipNumber();
      in.SkipBlank();
    } else if (in.StartsWith("\\'") && in.Left() >= 4) {
      const int high = HexDigitValue(in.Pos()[2]);
      const int low = HexDigitValue(in.Pos()[3]);
      *out++ = static_cast<char>((high * 16 + low) % 256);
      in.Skip(4);
    } else if (in.StartsWith("\\pntext")) {
      in.SeekTo("}");
    } else if (in.StartsWith("\\htmlrtf")) {
      // RTF-only content; its end is searched from the byte after the backslash, so a lone
      // "\htmlrtf0" also starts a span.
      if (in.SeekTo("\\htmlrtf0", 1)) {
        in.Skip(9);
        in.SkipBlank();
      }
    } else if (in.Peek() == '\r' || in.Peek() == '\n') {
      in.Skip(1);
    } else if (in.StartsWith("\\{") || in.StartsWith("\\}")) {
      *out++ = in.Pos()[1];
      in.Skip(2);
    } else if (in.StartsWith("\\rtlch") || in.StartsWith("\\ltrch")) {
      in.Skip(6);
    } else {
      *out++ = in.Peek();
      in.Skip(1);
    }
  }
  *out = '\0';
  *pLength = static_cast<int>(out - pszRTF) + 1;
}
