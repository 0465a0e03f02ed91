/*
 * Turns the bytes of an HTML document into UTF-8 and tells which encoding was used. A byte order
 * mark decides first, then the caller's charset, then a <meta> tag near the start, and UTF-8 is
 * the fallback. Labels from these sources are looked up in one table, whose entry selects either a
 * decoder written here or a converter of iconv. An unknown label counts as no label, so the choice
 * moves on to the next source.
 */
#include "Platform/Html/HtmlCharset.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>

#include "Platform/Win32/TextConversion.h"

namespace platform::html {
namespace {

constexpr std::string_view kUtf8 = "UTF-8";
constexpr std::string_view kUtf16Le = "UTF-16LE";
constexpr std::string_view kUtf16Be = "UTF-16BE";
constexpr std::string_view kWindows1252 = "windows-1252";
// Browsers look for a <meta> charset only this far into the document.
constexpr std::size_t kMetaScanLimit = 1024;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

struct Encoding {
  std::string_view name;    // canonical name, as browsers name the encoding
  const char* iconvName;    // glibc's name; null for the encodings decoded here
  std::string_view labels;  // its labels, separated by single blanks
};

// The encodings of browsers with their common labels. Labels outside this table are refused,
// which also keeps text from the mail away from iconv_open's module lookup.
const Encoding kEncodings[] = {
    {kUtf8, nullptr, "utf-8 utf8 unicode-1-1-utf-8 unicode11utf8 x-unicode20utf8"},
    {kUtf16Le, nullptr, "utf-16le utf-16 unicode ucs-2 csunicode unicodefeff"},
    {kUtf16Be, nullptr, "utf-16be unicodefffe"},
    {kWindows1252, "CP1252",
     "windows-1252 cp1252 x-cp1252 iso-8859-1 iso8859-1 iso_8859-1 iso88591 latin1 l1 us-ascii "
     "ascii ansi_x3.4-1968 cp819 ibm819 csisolatin1 iso-ir-100 iso_8859-1:1987"},
    {"windows-1250", "CP1250", "windows-1250 cp1250 x-cp1250"},
    {"windows-1251", "CP1251", "windows-1251 cp1251 x-cp1251"},
    {"windows-1253", "CP1253", "windows-1253 cp1253 x-cp1253"},
    {"windows-1254", "CP1254",
     "windows-1254 cp1254 x-cp1254 iso-8859-9 iso8859-9 iso_8859-9 latin5 l5"},
    {"windows-1255", "CP1255", "windows-1255 cp1255 x-cp1255"},
    {"windows-1256", "CP1256", "windows-1256 cp1256 x-cp1256"},
    {"windows-1257", "CP1257", "windows-1257 cp1257 x-cp1257"},
    {"windows-1258", "CP1258", "windows-1258 cp1258 x-cp1258"},
    {"windows-874", "CP874", "windows-874 dos-874 tis-620 iso-8859-11 iso8859-11"},
    {"ISO-8859-2", "ISO-8859-2", "iso-8859-2 iso8859-2 iso_8859-2 latin2 l2"},
    {"ISO-8859-3", "ISO-8859-3", "iso-8859-3 iso8859-3 iso_8859-3 latin3 l3"},
    {"ISO-8859-4", "ISO-8859-4", "iso-8859-4 iso8859-4 iso_8859-4 latin4 l4"},
    {"ISO-8859-5", "ISO-8859-5", "iso-8859-5 iso8859-5 iso_8859-5 cyrillic"},
    {"ISO-8859-6", "ISO-8859-6", "iso-8859-6 iso8859-6 iso_8859-6 arabic"},
    {"ISO-8859-7", "ISO-8859-7", "iso-8859-7 iso8859-7 iso_8859-7 greek"},
    {"ISO-8859-8", "ISO-8859-8", "iso-8859-8 iso8859-8 iso_8859-8 hebrew iso-8859-8-i logical"},
    {"ISO-8859-10", "ISO-8859-10", "iso-8859-10 iso8859-10 latin6 l6"},
    {"ISO-8859-13", "ISO-8859-13", "iso-8859-13 iso8859-13"},
    {"ISO-8859-14", "ISO-8859-14", "iso-8859-14 iso8859-14"},
    {"ISO-8859-15", "ISO-8859-15", "iso-8859-15 iso8859-15 iso_8859-15 latin9"},
    {"ISO-8859-16", "ISO-8859-16", "iso-8859-16"},
    {"IBM866", "IBM866", "ibm866 cp866 866 csibm866"},
    {"KOI8-R", "KOI8-R", "koi8-r koi8_r koi8 koi cskoi8r"},
    {"KOI8-U", "KOI8-U", "koi8-u koi8-ru"},
    {"macintosh", "MACINTOSH", "macintosh mac x-mac-roman csmacintosh"},
    {"x-mac-cyrillic", "MAC-CYRILLIC", "x-mac-cyrillic x-mac-ukrainian"},
    {"Shift_JIS", "CP932",
     "shift_jis shift-jis sjis x-sjis ms_kanji ms932 windows-31j cp932 csshiftjis cswindows31j"},
    {"EUC-JP", "EUC-JP", "euc-jp x-euc-jp cseucpkdfmtjapanese"},
    {"ISO-2022-JP", "ISO-2022-JP", "iso-2022-jp csiso2022jp"},
    // Browsers decode every GB2312 and GBK label with the GB18030 decoder, a superset of both.
    {"GBK", "GB18030",
     "gbk gb2312 gb_2312 gb_2312-80 csgb2312 chinese x-gbk cp936 ms936 windows-936 iso-ir-58"},
    {"gb18030", "GB18030", "gb18030"},
    {"Big5", "BIG5-HKSCS", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {"EUC-KR", "CP949",
     "euc-kr cseuckr ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 korean iso-ir-149 windows-949 "
     "cp949"},
};

// Unlike std::isspace, this leaves out the vertical tab and does not depend on the locale.
bool IsAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string LowerTrimmed(std::string_view text) {
  while (!text.empty() && IsAsciiBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiBlank(text.back())) text.remove_suffix(1);
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), ToLowerAscii);
  return result;
}

// Compares whole labels regardless of case and outer blanks: " Latin1 " finds windows-1252, while
// "latin" finds nothing. The pointer refers to the static table and stays valid.
const Encoding* FindEncoding(std::string_view label) {
  const std::string wanted = LowerTrimmed(label);
  if (wanted.empty()) return nullptr;
  for (const Encoding& encoding : kEncodings) {
    std::string_view labels = encoding.labels;
    while (!labels.empty()) {
      // The last label has no blank after it; find then gives npos, and the minimum turns that
      // into the rest of the string. For "utf-16be unicodefffe" the first round compares 8
      // characters and removes 9, the second compares 11 and removes 11, which ends the loop.
      const std::size_t blank = std::min(labels.find(' '), labels.size());
      if (labels.substr(0, blank) == wanted) return &encoding;
      labels.remove_prefix(std::min(blank + 1, labels.size()));
    }
  }
  return nullptr;
}

// The prefix has to be given in lower case, as only the text is lowered. The position must not lie
// beyond the end of the text, or the unsigned subtraction would wrap around.
bool StartsWithNoCase(std::string_view text, std::size_t pos, std::string_view prefix) {
  if (text.size() - pos < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (ToLowerAscii(text[pos + i]) != prefix[i]) return false;
  }
  return true;
}

// One attribute of a tag, read as the browsers' pre-scan reads it; false at the tag's end.
bool NextAttribute(std::string_view text, std::size_t& pos, std::string& name, std::string& value) {
  // Both are emptied first, so an attribute without a value does not keep the value of the one
  // before.
  name.clear();
  value.clear();
  while (pos < text.size() && (IsAsciiBlank(text[pos]) || text[pos] == '/')) ++pos;
  // The position stays on the ">", which is left for the caller to step over.
  if (pos >= text.size() || text[pos] == '>') return false;
  // The first character is taken whatever it is, even "=", so a call that returns true has moved
  // forward and the callers' loops come to an end.
  do {
    name.push_back(ToLowerAscii(text[pos++]));
  } while (pos < text.size() && !IsAsciiBlank(text[pos]) && text[pos] != '=' && text[pos] != '/' &&
           text[pos] != '>');
  while (pos < text.size() && IsAsciiBlank(text[pos])) ++pos;
  // Blanks may stand before the "=", so only now is it clear that the attribute has no value; the
  // position is already at the next attribute.
  if (pos >= text.size() || text[pos] != '=') return true;
  ++pos;
  while (pos < text.size() && IsAsciiBlank(text[pos])) ++pos;
  if (pos >= text.size()) return true;
  if (text[pos] == '"' || text[pos] == '\'') {
    const char quote = text[pos++];
    while (pos < text.size() && text[pos] != quote) value.push_back(ToLowerAscii(text[pos++]));
    // A closing quote is stepped over; without one the value has run to the end of the text and
    // nothing is left to skip.
    if (pos < text.size()) ++pos;
  } else {
    // A slash does not end an unquoted value, so content=text/html stays in one piece.
    while (pos < text.size() && !IsAsciiBlank(text[pos]) && text[pos] != '>') {
      value.push_back(ToLowerAscii(text[pos++]));
    }
  }
  return true;
}

// The charset named in a Content-Type value such as "text/html; charset=iso-2022-jp".
std::string CharsetFromContentType(std::string_view content) {
  // The search is for lower case only, which fits values from NextAttribute, as they arrive
  // lowered. In "text/html; charset=iso-2022-jp" the word is found at 11, the "=" at 18, and the
  // value runs from 19 to 30.
  std::size_t pos = 0;
  while ((pos = content.find("charset", pos)) != std::string_view::npos) {
    pos += 7;
    while (pos < content.size() && IsAsciiBlank(content[pos])) ++pos;
    // The word without a "=" after it is not a parameter; the search goes on behind it and may
    // still find a real one.
    if (pos >= content.size() || content[pos] != '=') continue;
    ++pos;
    while (pos < content.size() && IsAsciiBlank(content[pos])) ++pos;
    if (pos >= content.size()) return {};
    if (content[pos] == '"' || content[pos] == '\'') {
      const std::size_t end = content.find(content[pos], pos + 1);
      // An opening quote that is never closed makes the whole value count as missing.
      if (end == std::string_view::npos) return {};
      return std::string(content.substr(pos + 1, end - pos - 1));
    }
    std::size_t end = pos;
    while (end < content.size() && !IsAsciiBlank(content[end]) && content[end] != ';') ++end;
    return std::string(content.substr(pos, end - pos));
  }
  return {};
}

// Without the marker the position goes to the end of the text, so an unclosed comment or
// declaration ends the caller's scan.
void SkipPast(std::string_view text, std::size_t& pos, std::string_view marker) {
  const std::size_t found = text.find(marker, pos);
  pos = found == std::string_view::npos ? text.size() : found + marker.size();
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended and spoiling
    // the other half of the unit. The bytes 41 00 give U+0041 in little-endian order and U+4100 in
    // big-endian order.
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(bigEndian ? static_cast<char16_t>(first << 8 | second)
                              : static_cast<char16_t>(second << 8 | first));
  }
  std::string utf8 = platform::Utf16ToUtf8(units);
  if (bytes.size() % 2 != 0) utf8 += kReplacement;  // half a code unit at the end
  return utf8;
}

// Lets a unique_ptr close the converter on every way out of DecodeWithIconv, including an
// exception from a growing string.
struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// Decodes through glibc's iconv; every invalid or truncated sequence becomes one U+FFFD and
// decoding goes on with the next byte, as browsers' decoders do.
std::string DecodeWithIconv(std::string_view bytes, const char* iconvName) {
  iconv_t raw = iconv_open("UTF-8", iconvName);
  if (raw == reinterpret_cast<iconv_t>(-1)) {
    // The C library lacks the converter (a trimmed installation): keep the ASCII, mark the rest.
    std::string result;
    for (char c : bytes) {
      if (static_cast<unsigned char>(c) < 0x80) {
        result.push_back(c);
      } else {
        result += kReplacement;
      }
    }
    return result;
  }
  std::unique_ptr<void, IconvCloser> cd(raw);
  // Three bytes for each input byte is a starting guess, not a limit; the buffer grows when iconv
  // reports it full. The bytes before "used" are finished output, the rest is filler that the last
  // resize cuts off.
  std::string out(bytes.size() * 3 + 16, '\0');
  std::size_t used = 0;
  // Sixteen free bytes are more than the three a replacement character takes, so the replacement
  // below can overwrite filler without changing the string's size.
  const auto makeRoom = [&] {
    if (out.size() - used < 16) out.resize(out.size() * 2);
  };
  const auto replacement = [&] {
    makeRoom();
    out.replace(used, kReplacement.size(), kReplacement);
    used += kReplacement.size();
  };
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    makeRoom();
    // Taken afresh in each round, because a resize may have moved the buffer.
    char* outPtr = out.data() + used;
    std::size_t outLeft = out.size() - used;
    const std::size_t result = iconv(raw, &in, &inLeft, &outPtr, &outLeft);
    // This has to come before the error check: iconv also moves its pointers past what it
    // converted before failing, and that output must be kept.
    used = out.size() - outLeft;
    if (result != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) {
      // The input pointer already stands at the first unconverted byte, so the next round resumes
      // there with nothing lost or repeated.
      out.resize(out.size() * 2);
    } else if (errno == EILSEQ) {  // a sequence the charset lacks
      replacement();
      // iconv stops on the bad byte without consuming it; without this step the loop would never
      // end. For a good byte, a bad one and a good one, the output is the first character, U+FFFD
      // and the last character.
      ++in;
      --inLeft;
    } else {  // EINVAL: the input ends inside a sequence
      replacement();
      // The bytes left over are the start of a sequence that cannot be completed, so one
      // replacement stands for all of them.
      break;
    }
  }
  // Stateful charsets (ISO-2022-JP) may owe output at the end.
  for (;;) {
    makeRoom();
    char* outPtr = out.data() + used;
    std::size_t outLeft = out.size() - used;
    // A null input asks iconv to write what it still holds and return to its initial state. The
    // call is repeated only while the buffer is too small.
    const std::size_t result = iconv(raw, nullptr, nullptr, &outPtr, &outLeft);
    used = out.size() - outLeft;
    if (result != static_cast<std::size_t>(-1) || errno != E2BIG) break;
    out.resize(out.size() * 2);
  }
  out.resize(used);
  return out;
}

// The three Unicode encodings must be caught before the last line, since their table entries have
// no iconv name to pass on. UTF-8 input is not copied but taken through UTF-16 and back.
std::string Decode(std::string_view bytes, const Encoding& encoding) {
  if (encoding.name == kUtf8) return platform::Utf16ToUtf8(platform::Utf8ToUtf16(bytes));
  if (encoding.name == kUtf16Le) return DecodeUtf16(bytes, false);
  if (encoding.name == kUtf16Be) return DecodeUtf16(bytes, true);
  return DecodeWithIconv(bytes, encoding.iconvName);
}

}  // namespace

// The result is empty for an unknown label, otherwise a view of static text. Several labels share
// one name: "iso-8859-1" and "us-ascii" both give "windows-1252".
std::string_view CanonicalCharset(std::string_view label) {
  const Encoding* encoding = FindEncoding(label);
  return encoding == nullptr ? std::string_view{} : encoding->name;
}

// Gives a label, not the canonical name: 28591 yields "iso-8859-1", which the encoding table then
// maps to windows-1252. An unlisted page gives an empty view, which a lookup treats as no label.
std::string_view CharsetForCodePage(unsigned codePage) {
  static constexpr std::pair<unsigned, std::string_view> kCodePages[] = {
      {0, "utf-8"},  // CP_ACP: the ANSI code page is UTF-8 here
      {65001, "utf-8"},       {1200, "utf-16le"},        {1201, "utf-16be"},
      {866, "ibm866"},        {874, "windows-874"},      {932, "shift_jis"},
      {936, "gbk"},           {949, "euc-kr"},           {950, "big5"},
      {1250, "windows-1250"}, {1251, "windows-1251"},    {1252, "windows-1252"},
      {1253, "windows-1253"}, {1254, "windows-1254"},    {1255, "windows-1255"},
      {1256, "windows-1256"}, {1257, "windows-1257"},    {1258, "windows-1258"},
      {10000, "macintosh"},   {10007, "x-mac-cyrillic"}, {20127, "us-ascii"},
      {20866, "koi8-r"},      {21866, "koi8-u"},         {28591, "iso-8859-1"},
      {28592, "iso-8859-2"},  {28593, "iso-8859-3"},     {28594, "iso-8859-4"},
      {28595, "iso-8859-5"},  {28596, "iso-8859-6"},     {28597, "iso-8859-7"},
      {28598, "iso-8859-8"},  {28599, "iso-8859-9"},     {28603, "iso-8859-13"},
      {28605, "iso-8859-15"}, {38598, "iso-8859-8-i"},   {50220, "iso-2022-jp"},
      {50221, "iso-2022-jp"}, {50222, "iso-2022-jp"},    {51932, "euc-jp"},
      {51949, "euc-kr"},      {54936, "gb18030"},
  };
  for (const auto& [page, label] : kCodePages) {
    if (page == codePage) return label;
  }
  return {};
}

// Returns the label in lower case as the document wrote it, not its canonical name, or an empty
// string. A <meta> tag with no charset or an unknown one does not end the search.
std::string FindMetaCharset(std::string_view bytes) {
  const std::string_view text = bytes.substr(0, std::min(bytes.size(), kMetaScanLimit));
  std::size_t pos = 0;
  std::string name;
  std::string value;
  while (pos < text.size()) {
    if (text.compare(pos, 4, "<!--") == 0) {
      pos += 2;  // "<!-->" closes at once, as in browsers
      SkipPast(text, pos, "-->");
    } else if (StartsWithNoCase(text, pos, "<meta") && pos + 5 < text.size() &&
               (IsAsciiBlank(text[pos + 5]) || text[pos + 5] == '/')) {
      // Only a blank or slash after the name leads here, so <metadata> is handled as any other
      // tag. The position now stands where NextAttribute expects it.
      pos += 5;
      // Attributes may come in any order, so their values are collected first and judged after the
      // tag's end. Of repeated charset or content attributes the first that yields a charset
      // counts, of repeated http-equiv the last.
      bool isContentType = false;
      std::string charset;
      std::string fromContent;
      while (NextAttribute(text, pos, name, value)) {
        if (name == "http-equiv") {
          isContentType = value == "content-type";
        } else if (name == "content" && fromContent.empty()) {
          fromContent = CharsetFromContentType(value);
        } else if (name == "charset" && charset.empty()) {
          charset = value;
        }
      }
      // A charset attribute takes precedence; one inside content counts only if the same tag says
      // http-equiv="content-type".
      if (charset.empty() && isContentType) charset = fromContent;
      if (const Encoding* encoding = FindEncoding(charset)) {
        // A document read as bytes cannot be UTF-16, whatever it says of itself.
        if (encoding->name == kUtf16Le || encoding->name == kUtf16Be) return "utf-8";
        return LowerTrimmed(charset);
      }
    } else if (text[pos] == '<' && pos + 1 < text.size() &&
               (std::isalpha(static_cast<unsigned char>(text[pos + 1])) ||
                (text[pos + 1] == '/' && pos + 2 < text.size() &&
                 std::isalpha(static_cast<unsigned char>(text[pos + 2]))))) {
      // Another tag: its attributes are read so that a ">" inside quotes does not end it.
      while (pos < text.size() && !IsAsciiBlank(text[pos]) && text[pos] != '>') ++pos;
      while (NextAttribute(text, pos, name, value)) {
      }
      // Steps over the ">". If the text ended inside the tag, the position passes its size by one,
      // which the loop condition allows for.
      ++pos;
    } else if (text.compare(pos, 2, "<!") == 0 || text.compare(pos, 2, "</") == 0 ||
               text.compare(pos, 2, "<?") == 0) {
      // Reached by declarations such as <!doctype html>, by processing instructions and by "</"
      // without a letter after it; these end at the first ">", even one inside quotes.
      SkipPast(text, pos, ">");
    } else {
      ++pos;
    }
  }
  return {};
}

DecodedHtml DecodeHtmlBytes(std::string_view bytes, std::string_view callerCharset) {
  // These indexes rely on the order of the table's first three entries; moving those would make a
  // byte order mark select the wrong decoder.
  static const Encoding& utf8 = kEncodings[0];
  static const Encoding& utf16Le = kEncodings[1];
  static const Encoding& utf16Be = kEncodings[2];
  const Encoding* encoding = nullptr;
  // The mark is removed as well as recognised, so it does not turn up as a character in the text.
  // It overrules even the caller's charset.
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
    encoding = &utf8;
  } else if (bytes.starts_with("\xFF\xFE")) {
    bytes.remove_prefix(2);
    encoding = &utf16Le;
  } else if (bytes.starts_with("\xFE\xFF")) {
    bytes.remove_prefix(2);
    encoding = &utf16Be;
  }
  // A caller may name UTF-16 and gets it, whereas the same label in a <meta> tag is read as UTF-8.
  if (encoding == nullptr) encoding = FindEncoding(callerCharset);
  // The scan sees the bytes undecoded, which works because the tags it looks for are plain ASCII.
  if (encoding == nullptr) encoding = FindEncoding(FindMetaCharset(bytes));
  if (encoding == nullptr) encoding = &utf8;
  return {Decode(bytes, *encoding), encoding->name};
}

}  // namespace platform::html
