/*
 * Pins down how HTML bytes of uncertain origin become UTF-8. Charset labels and Windows code pages
 * are first reduced to names the decoder knows, with an empty result for those it does not; a scan
 * of the markup can supply a label too. Decoding then combines these sources in a fixed order:
 * byte order mark, the caller's label, the document's <meta>, and UTF-8 when none of them decides.
 * The tests are tables of independent cases and share no state.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Html/HtmlCharset.h"

namespace {

using namespace platform::html;

TEST(HtmlCharset, LabelsAndCodePagesNameBrowserCharsets) {
  // Case and surrounding blanks do not matter, and several labels share one charset: ISO-8859-1
  // and us-ascii both give windows-1252, as in browsers. An empty result means the label is
  // refused.
  const struct {
    std::string_view label;
    std::string_view canonical;
  } labels[] = {
      {"utf-8", "UTF-8"},
      {" UTF8 ", "UTF-8"},
      {"ISO-8859-1", "windows-1252"},
      {"us-ascii", "windows-1252"},
      {"Shift_JIS", "Shift_JIS"},
      {"ms932", "Shift_JIS"},
      {"gb2312", "GBK"},
      {"ks_c_5601-1987", "EUC-KR"},
      {"koi8-r", "KOI8-R"},
      {"utf-7", ""},
      {"utf-32", ""},
      {"../../etc/x", ""},
      {"", ""},
  };
  for (const auto& c : labels) {
    EXPECT_EQ(CanonicalCharset(c.label), c.canonical) << c.label;
  }
  // The result is a label, not the canonical name: 932 gives "shift_jis", which CanonicalCharset
  // turns into "Shift_JIS".
  EXPECT_EQ(CharsetForCodePage(932), "shift_jis");
  EXPECT_EQ(CharsetForCodePage(1252), "windows-1252");
  EXPECT_EQ(CharsetForCodePage(0), "utf-8");
  EXPECT_EQ(CharsetForCodePage(65001), "utf-8");
  EXPECT_EQ(CharsetForCodePage(12345), "");
  // Every code page maps to a label that the decoder knows.
  for (unsigned page = 0; page < 70000; ++page) {
    // The loop runs past 65535, so numbers too large for a 16-bit code page are covered as well.
    const std::string_view label = CharsetForCodePage(page);
    if (!label.empty()) {
      EXPECT_NE(CanonicalCharset(label), "") << page;
    }
  }
}

TEST(HtmlCharset, FindsMetaCharsetAsBrowsersPrescan) {
  // Labels come back in lower case ("KOI8-R" gives "koi8-r"). In the 1024-byte case the blanks
  // fill the scanned range exactly, so the tag starts at the first offset outside it.
  const struct {
    const char* name;
    std::string html;
    std::string expected;
  } cases[] = {
      {"charset attribute", "<html><head><meta charset=\"KOI8-R\">", "koi8-r"},
      {"unquoted", "<meta charset=big5>", "big5"},
      {"http-equiv", "<META HTTP-EQUIV=Content-Type CONTENT='text/html; charset=iso-2022-jp'>",
       "iso-2022-jp"},
      {"content without http-equiv", "<meta content=\"text/html; charset=big5\">", ""},
      {"inside a comment", "<!-- <meta charset=big5> --><p>", ""},
      {"inside another tag's attribute", "<a title=\"<meta charset=big5>\">", ""},
      {"unknown label, then a known one", "<meta charset=bogus><meta charset=euc-jp>", "euc-jp"},
      {"UTF-16 in bytes means UTF-8", "<meta charset=utf-16le>", "utf-8"},
      {"beyond 1024 bytes", std::string(1024, ' ') + "<meta charset=big5>", ""},
      {"cut off", "<meta charset=\"big", ""},
      {"none", "<p>no meta</p>", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindMetaCharset(c.html), c.expected) << c.name;
  }
}

TEST(HtmlCharset, DecodesBytesInTheRightCharset) {
  // The UTF-16 inputs pass their length because they contain NUL bytes, at which a plain literal
  // would end. Some literals are split because a hex escape swallows following hex digits: "\xFF"
  // directly before "b" would be read as one number. The cut sequence E3 81 yields a single
  // U+FFFD, not one per byte.
  const struct {
    const char* name;
    std::string bytes;
    std::string_view callerCharset;
    std::string utf8;
    std::string_view charset;
  } cases[] = {
      {"UTF-8 without any declaration", "caf\xC3\xA9", "", "caf\xC3\xA9", "UTF-8"},
      {"invalid UTF-8",
       "a\xFF"
       "b\xE3\x81",
       "",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD",
       "UTF-8"},
      {"byte order mark beats the caller", "\xEF\xBB\xBF\xC3\xA9", "windows-1252", "\xC3\xA9",
       "UTF-8"},
      {"UTF-16LE mark",
       std::string("\xFF\xFE"
                   "a\0\xE9\0",
                   6),
       "", "a\xC3\xA9", "UTF-16LE"},
      {"UTF-16BE mark, odd length", std::string("\xFE\xFF\0a\0", 5), "", "a\xEF\xBF\xBD",
       "UTF-16BE"},
      {"meta", "<meta charset=windows-1252>\x80", "", "<meta charset=windows-1252>\xE2\x82\xAC",
       "windows-1252"},
      {"caller beats meta", "<meta charset=utf-8>\xE9", "iso-8859-1",
       "<meta charset=utf-8>\xC3\xA9", "windows-1252"},
      {"unknown caller label falls back to meta", "<meta charset=koi8-r>\xC1", "x-bogus",
       "<meta charset=koi8-r>\xD0\xB0", "KOI8-R"},
      {"Shift_JIS", "\x93\xFA\x96\x7B", "shift_jis", "\xE6\x97\xA5\xE6\x9C\xAC", "Shift_JIS"},
      {"Shift_JIS cut inside a character", "a\x93", "shift_jis", "a\xEF\xBF\xBD", "Shift_JIS"},
      {"ISO-2022-JP", "\x1B$BF|K\\\x1B(B!", "iso-2022-jp", "\xE6\x97\xA5\xE6\x9C\xAC!",
       "ISO-2022-JP"},
      {"byte the charset lacks", "a\x81z", "windows-1252", "a\xEF\xBF\xBDz", "windows-1252"},
      {"empty", "", "shift_jis", "", "Shift_JIS"},
  };
  for (const auto& c : cases) {
    const DecodedHtml decoded = DecodeHtmlBytes(c.bytes, c.callerCharset);
    EXPECT_EQ(decoded.utf8, c.utf8) << c.name;
    // The charset reported is the one really used, in canonical form, even for empty input.
    EXPECT_EQ(decoded.charset, c.charset) << c.name;
  }
}

}  // namespace
