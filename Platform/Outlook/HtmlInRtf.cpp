/*
 * Walks the RTF once, byte by byte, with a stack of group states that decides whether text is
 * emitted. Text bytes collect in m_bytes and are decoded together; characters given as UTF-16 go
 * straight to m_html after a flush, which keeps the two in order. Control words change the current
 * group's state, the code page or the pending fallback count.
 */
#include "Platform/Outlook/HtmlInRtf.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Mapi/CodePageText.h"

namespace platform::outlook {
namespace {

// Destinations whose text is never part of the HTML.
const std::set<std::string_view, std::less<>> kSkippedDestinations = {
    "fonttbl",   "colortbl",  "stylesheet", "info",         "pict",
    "object",    "header",    "footer",     "listtable",    "listoverridetable",
    "rsidtbl",   "generator", "xmlnstbl",   "latentstyles", "themedata",
    "datastore", "filetbl",   "pntext"};

// Copied from the enclosing group at '{' and discarded at '}', so a change made inside a group
// ends with it, while a skipped group also skips the groups nested in it.
struct GroupState {
  bool skipped = false;  // the whole group is dropped
  bool rtfOnly = false;  // inside \htmlrtf ... \htmlrtf0
  int unicodeSkip = 1;   // \ucN: fallback characters after \uN
};

class Decoder {
 public:
  explicit Decoder(std::span<const std::uint8_t> rtf) : m_rtf(rtf) {}

  std::optional<std::u16string> Run() {
    if (!HasFromHtml()) return std::nullopt;
    std::vector<GroupState> stack{GroupState{}};
    bool groupStart = false;  // the next control word is the first of its group
    while (m_pos < m_rtf.size()) {
      std::uint8_t c = m_rtf[m_pos];
      if (c == '{') {
        ++m_pos;
        stack.push_back(stack.back());
        groupStart = true;
        continue;
      }
      if (c == '}') {
        ++m_pos;
        // The bottom state stays even with surplus closing braces, so stack.back() is always
        // valid.
        if (stack.size() > 1) stack.pop_back();
        groupStart = false;
        continue;
      }
      bool first = std::exchange(groupStart, false);
      GroupState& state = stack.back();
      // Raw line breaks only wrap the RTF source; those of the HTML come from \par and \line.
      if (c == '\r' || c == '\n') {
        ++m_pos;
        continue;
      }
      if (c != '\\') {
        ++m_pos;
        Text(state, c);
        continue;
      }
      ++m_pos;
      if (m_pos >= m_rtf.size()) break;
      std::uint8_t next = m_rtf[m_pos];
      if (next == '\\' || next == '{' || next == '}') {
        ++m_pos;
        Text(state, next);
      } else if (next == '\'') {
        ++m_pos;
        int high = m_pos < m_rtf.size() ? HexDigit(m_rtf[m_pos]) : -1;
        int low = m_pos + 1 < m_rtf.size() ? HexDigit(m_rtf[m_pos + 1]) : -1;
        // Without two hex digits only the \' is dropped, and what follows is read as ordinary
        // input.
        if (high < 0 || low < 0) continue;
        m_pos += 2;
        // \'e9 gives 14 * 16 + 9 = 233, still a byte of the code page, not a character.
        Text(state, static_cast<std::uint8_t>(high * 16 + low));
      } else if (next == '*') {
        ++m_pos;
        Destination(state);
      } else if (std::isalpha(next)) {
        ControlWord(state, first);
      } else {
        ++m_pos;  // a control symbol with no text of its own (\~, \-, \_ ...)
      }
    }
    // Text after the last flush is still undecoded here.
    Flush();
    return m_html;
  }

 private:
  bool HasFromHtml() const {
    std::string_view text(reinterpret_cast<const char*>(m_rtf.data()),
                          std::min<std::size_t>(m_rtf.size(), 1024));
    if (text.substr(0, 5) != "{\\rtf") return false;
    std::size_t at = text.find("\\fromhtml");
    // "\fromhtml" is 9 characters long, so at + 9 is its number: "\fromhtml1" is accepted,
    // "\fromhtml0" is not.
    return at != std::string_view::npos && (at + 9 >= text.size() || text[at + 9] != '0');
  }

  static int HexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Reads a control word's letters and optional number, and the one blank that ends it.
  std::pair<std::string, std::optional<long>> ReadWord() {
    std::string word;
    while (m_pos < m_rtf.size() && std::isalpha(m_rtf[m_pos]))
      word += static_cast<char>(m_rtf[m_pos++]);
    std::optional<long> number;
    bool negative = m_pos < m_rtf.size() && m_rtf[m_pos] == '-';
    if (negative) ++m_pos;
    long value = 0;
    bool digits = false;
    while (m_pos < m_rtf.size() && std::isdigit(m_rtf[m_pos])) {
      // Stops growing at nine digits, at most 999999999, which fits a 32-bit long; further digits
      // are consumed but ignored.
      if (value < 100000000) value = value * 10 + (m_rtf[m_pos] - '0');
      ++m_pos;
      digits = true;
    }
    if (digits) number = negative ? -value : value;
    // Just one blank belongs to the control word; a second one is text.
    if (m_pos < m_rtf.size() && m_rtf[m_pos] == ' ') ++m_pos;
    return {word, number};
  }

  bool Emitting(const GroupState& state) const { return !state.skipped && !state.rtfOnly; }

  void Text(const GroupState& state, std::uint8_t byte) {
    if (!Emitting(state)) return;
    if (m_fallbackLeft > 0) {
      --m_fallbackLeft;
      return;
    }
    m_bytes.push_back(byte);
  }

  void Unit(const GroupState& state, char16_t unit) {
    if (!Emitting(state)) return;
    // Earlier bytes must be decoded first, or this unit would land ahead of them.
    Flush();
    m_html.push_back(unit);
  }

  void Flush() {
    if (m_bytes.empty()) return;
    // Decoding a whole run keeps multi-byte characters together: in code page 932, \'82\'a0 is one
    // character.
    m_html += mapi::DecodeCodePage(m_bytes, m_codePage);
    m_bytes.clear();
  }

  // After "\*": a tag group carries HTML; any other ignorable destination is dropped.
  void Destination(GroupState& state) {
    if (m_pos >= m_rtf.size() || m_rtf[m_pos] != '\\') {
      state.skipped = true;
      return;
    }
    ++m_pos;
    auto [word, number] = ReadWord();
    long tag = number.value_or(0);
    if (word == "mhtmltag") {
      // A tag group is HTML even when it opens between \htmlrtf and \htmlrtf0; the outer state
      // returns at its closing brace.
      state.rtfOnly = false;
      m_replacedTag = tag;
    } else if (word == "htmltag") {
      state.rtfOnly = false;
      // After \mhtmltag64, an \htmltag64 is dropped as replaced, while one with another number is
      // kept. Either way the remembered number is used up.
      if (m_replacedTag && *m_replacedTag == tag) state.skipped = true;
      m_replacedTag.reset();
    } else {
      state.skipped = true;
    }
  }

  void ControlWord(GroupState& state, bool firstInGroup) {
    auto [word, number] = ReadWord();
    // These words name a destination only at the start of a group; elsewhere they are ignored.
    if (firstInGroup && kSkippedDestinations.count(word)) {
      state.skipped = true;
    } else if (word == "htmlrtf") {
      // A bare \htmlrtf counts as 1 and switches emission off.
      state.rtfOnly = number.value_or(1) != 0;
    } else if (word == "ansicpg" && number && *number > 0) {
      // Bytes collected so far belong to the previous code page.
      Flush();
      m_codePage = static_cast<UINT>(*number);
    } else if (word == "uc" && number) {
      state.unicodeSkip = static_cast<int>(*number);
    } else if (word == "u" && number) {
      // RTF writes the unit as a signed 16-bit number: -10179 + 65536 = 55357, or 0xD83D, the
      // first half of a surrogate pair.
      Unit(state, static_cast<char16_t>(*number < 0 ? *number + 65536 : *number));
      // Set only when emitting, because Text does not count down suppressed bytes and would later
      // swallow real text.
      if (Emitting(state)) m_fallbackLeft = state.unicodeSkip;
    } else if (word == "par" || word == "line") {
      Unit(state, u'\r');
      Unit(state, u'\n');
    } else if (word == "tab") {
      Unit(state, u'\t');
    } else if (word == "lquote") {
      Unit(state, u'\u2018');
    } else if (word == "rquote") {
      Unit(state, u'\u2019');
    } else if (word == "ldblquote") {
      Unit(state, u'\u201C');
    } else if (word == "rdblquote") {
      Unit(state, u'\u201D');
    } else if (word == "endash") {
      Unit(state, u'\u2013');
    } else if (word == "emdash") {
      Unit(state, u'\u2014');
    } else if (word == "bullet") {
      Unit(state, u'\u2022');
    }
  }

  std::span<const std::uint8_t> m_rtf;
  std::size_t m_pos = 0;
  // Applies until an \ansicpg names another.
  UINT m_codePage = 1252;
  std::vector<std::uint8_t> m_bytes;  // text bytes not yet decoded in m_codePage
  std::u16string m_html;
  int m_fallbackLeft = 0;
  // Number of the last \mhtmltag, until the next \htmltag is compared with it.
  std::optional<long> m_replacedTag;
};

}  // namespace

std::optional<std::u16string> HtmlFromRtf(std::span<const std::uint8_t> rtf) {
  return Decoder(rtf).Run();
}

}  // namespace platform::outlook
