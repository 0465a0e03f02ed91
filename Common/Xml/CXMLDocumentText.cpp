// CXMLDocument: the static text functions: entity escaping, CDATA sections and base64.
#include "Common/Xml/CXMLDocument.h"

namespace {

// Converts between plain strings or bytes and the forms that can stand in a document. EscapeText
// and UnescapeText form one pair, EncodeBase64 and DecodeBase64 another, and EncodeCDATA wraps
// text that should stay unescaped. The functions keep no state between calls and build their
// output in one pass, so replaced text is not scanned again. The helpers recognise references by
// shape and read single digits.
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Length of the reference that starts at text[i] ("&" through ";"), or 0 when none does.
size_t ReferenceLength(std::u16string_view text, size_t i) {
  if (i + 1 >= text.size()) return 0;
  const char16_t first = text[i + 1];
  // A name may start with a letter, "_", ":" or a character from 0x80 up; "#" is accepted only
  // here, for numeric references.
  if (!IsAsciiLetter(first) && first != u'#' && first != u'_' && first != u':' && first < 0x80) {
    return 0;
  }
  for (size_t j = i + 2; j < text.size(); ++j) {
    const char16_t c = text[j];
    // Only the shape counts, not whether the entity is known: "&foo;" gives 5, while "&a b;" gives
    // 0 because of the space.
    if (c == u';') return j - i + 1;
    if (!IsAsciiLetter(c) && !IsDigit(c) && c != u'_' && c != u':' && c != u'-' && c != u'.' &&
        c < 0x80) {
      return 0;
    }
  }
  return 0;
}

int DigitValue(char16_t c, bool hex) {
  if (IsDigit(c)) return c - u'0';
  if (hex && c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (hex && c >= u'A' && c <= u'F') return c - u'A' + 10;
  // The -1 ends the digit loop in UnescapeText, at the ";" or at a wrong character.
  return -1;
}

constexpr char16_t kBase64[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

CString CXMLDocument::EscapeText(std::u16string_view text, int flags) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 10 + 7);
  const bool quotes = flags & MNF_ESCAPEQUOTES;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    switch (c) {
      case u'<':
        out += u"&lt;";
        break;
      case u'&':
        // With this flag "a&lt;b" stays as it is; without it the result is "a&amp;lt;b". An "&"
        // that starts no reference is escaped either way.
        if (flags & MNF_WITHREFS) {
          if (const size_t length = ReferenceLength(text, i)) {
            out.append(text.substr(i, length));
            // The loop's own ++i steps over the last character of the reference.
            i += length - 1;
            break;
          }
        }
        out += u"&amp;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'\'':
        out += quotes ? u"&apos;" : u"'";
        break;
      case u'"':
        out += quotes ? u"&quot;" : u"\"";
        break;
      default:
        out += c;
    }
  }
  return CString(std::move(out));
}

CString CXMLDocument::UnescapeText(const char16_t* text, int length) {
  if (!text) return {};
  // A negative length means that the text ends at its null character.
  const std::u16string_view in =
      length < 0 ? std::u16string_view(text) : std::u16string_view(text, length);
  std::u16string out;
  out.reserve(in.size());
  // The names include the ";", so "&lt" without it stays plain text. Matching is case-sensitive.
  static constexpr struct {
    std::u16string_view name;
    char16_t ch;
  } kEntities[] = {
      {u"lt;", u'<'}, {u"amp;", u'&'}, {u"gt;", u'>'}, {u"apos;", u'\''}, {u"quot;", u'"'}};
  for (size_t i = 0; i < in.size(); ++i) {
    const char16_t c = in[i];
    if (c != u'&') {
      out += c;
      continue;
    }
    const std::u16string_view rest = in.substr(i + 1);
    bool done = false;
    for (const auto& entity : kEntities) {
      if (rest.substr(0, entity.name.size()) == entity.name) {
        out += entity.ch;
        // i now stands on the ";", and the loop moves past it. "&amp;lt;" thus becomes "&lt;" and
        // is not decoded a second time.
        i += entity.name.size();
        done = true;
        break;
      }
    }
    if (done) continue;
    if (!rest.empty() && rest[0] == u'#') {
      // Only a small "x" marks hexadecimal; "&#X41;" is left as plain text.
      const bool hex = rest.size() > 1 && rest[1] == u'x';
      const size_t digitsStart = hex ? 2 : 1;
      size_t j = digitsStart;
      char32_t value = 0;
      // The ";" must stand among the first seven characters after "#" or "x".
      while (j < rest.size() && j < digitsStart + 7 && DigitValue(rest[j], hex) >= 0) {
        // At most seven digits are added up, so value cannot overflow its 32 bits.
        value = value * (hex ? 16 : 10) + DigitValue(rest[j], hex);
        ++j;
      }
      if (j < rest.size() && rest[j] == u';' && j < digitsStart + 7 && value != 0 &&
          value <= 0x10FFFF) {
        if (value >= 0x10000) {
          // Above the first plane: a surrogate pair, not the value cut to 16 bits.
          value -= 0x10000;
          // For &#x1F600; the remainder is 0xF600: its upper bits give 0xD83D and its lower ten
          // bits 0xDE00.
          out += static_cast<char16_t>(0xD800 | (value >> 10));
          out += static_cast<char16_t>(0xDC00 | (value & 0x3FF));
        } else {
          out += static_cast<char16_t>(value);
        }
        // For "&#65;" j is 3, so i advances by 4 to the ";".
        i += j + 1;
        continue;
      }
    }
    out += c;  // any other "&" is a plain character
  }
  return CString(std::move(out));
}

CString CXMLDocument::EncodeCDATA(std::u16string_view text) {
  std::u16string out = u"<![CDATA[";
  size_t from = 0;
  // A section ends at the first "]]>", so that sequence is divided between two sections. "a]]>b"
  // becomes <![CDATA[a]]]]><![CDATA[>b]]>, which reads back as the same text.
  for (size_t at; (at = text.find(u"]]>", from)) != std::u16string_view::npos; from = at + 3) {
    out.append(text.substr(from, at - from));
    out += u"]]]]><![CDATA[>";
  }
  out.append(text.substr(from));
  out += u"]]>";
  return CString(std::move(out));
}

CString CXMLDocument::EncodeBase64(const unsigned char* bytes, int count) {
  // Null or negative input is treated as empty, and the result is then just the leading line
  // break.
  if (!bytes || count < 0) count = 0;
  const int e = count + count / 3 + 3;
  std::u16string out;
  out.reserve(e + (e / 64) * 2 + 4);
  out += u"\r\n";
  // Stored keys and passwords are compared as text: the line layout must not change.
  int onLine = 0;
  for (int i = 0; i < count; i += 3) {
    const int left = count - i;
    const unsigned b0 = bytes[i];
    const unsigned b1 = left > 1 ? bytes[i + 1] : 0;
    const unsigned b2 = left > 2 ? bytes[i + 2] : 0;
    const unsigned group = (b0 << 16) | (b1 << 8) | b2;
    out += kBase64[(group >> 18) & 0x3F];
    out += kBase64[(group >> 12) & 0x3F];
    // Missing bytes went into the group as zeros, and "=" marks their places: the single byte 0x4D
    // gives "TQ==".
    out += left > 1 ? kBase64[(group >> 6) & 0x3F] : u'=';
    out += left > 2 ? kBase64[group & 0x3F] : u'=';
    onLine += 4;
    // A line holds 64 characters, made from 48 bytes. A short last group also ends its line, but a
    // full one does not unless the line is full: three bytes give a line break and four characters
    // with nothing after them.
    if (onLine == 64 || left < 3) {
      out += u"\r\n";
      onLine = 0;
    }
  }
  return CString(std::move(out));
}

int CXMLDocument::DecodeBase64(const char16_t* base64, unsigned char* buffer, int room) {
  const std::u16string_view text = base64 ? std::u16string_view(base64) : std::u16string_view();
  // With room 0 nothing is decoded; the result is a buffer size that is large enough, counting
  // line breaks and padding as if they were data.
  if (room == 0) return static_cast<int>((text.size() / 4 + 1) * 3);
  if (!buffer || room < 0) return 0;
  int written = 0;
  int digits = 0;
  int padding = 0;
  unsigned group = 0;
  for (const char16_t c : text) {
    if (c == u'\r' || c == u'\n') continue;
    int value;
    if (c >= u'A' && c <= u'Z') {
      value = c - u'A';
    } else if (c >= u'a' && c <= u'z') {
      value = c - u'a' + 26;
    } else if (c >= u'0' && c <= u'9') {
      value = c - u'0' + 52;
    } else if (c == u'+') {
      value = 62;
    } else if (c == u'/') {
      value = 63;
    } else if (c == u'=') {
      value = 0;
      // Padding counts as a zero digit so that the group still fills up to four, and it later
      // reduces the bytes written. "TQ==" has padding 2 and writes one byte.
      ++padding;
    } else {
      return 0;  // not base64: garbage bytes would pass for a key
    }
    if (c != u'=' && padding) return 0;  // data after the padding
    group = (group << 6) | static_cast<unsigned>(value);
    if (++digits == 4) {
      const int bytes = 3 - padding;
      if (bytes < 1) return 0;
      // The return value is 0 when the room runs out, although earlier groups are already in the
      // buffer.
      if (written + bytes > room) return 0;
      buffer[written++] = static_cast<unsigned char>(group >> 16);
      if (bytes > 1) buffer[written++] = static_cast<unsigned char>(group >> 8);
      if (bytes > 2) buffer[written++] = static_cast<unsigned char>(group);
      digits = 0;
      group = 0;
    }
  }
  return written;  // an incomplete last group is ignored
}
