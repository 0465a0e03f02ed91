// CMsgFile's RTF-to-HTML decoding and HTML-to-text. Inputs live in heap buffers of exactly their
// length plus the one byte the decoder may write, so AddressSanitizer reports any read past the
// input; that spare byte holds a '}' (not a zero), so a scan that ignores the input's end finds
// it and goes wrong visibly even without the sanitizer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Common/MsgFile/CMsgFile.h"
#include "tests/Support/MsgCorpus.h"

namespace {

struct DecodeCase {
  const char* name;
  std::string rtf;
  std::string html;
};

std::string Decode(const std::string& rtf) {
  auto buffer = std::make_unique<char[]>(rtf.size() + 1);
  rtf.copy(buffer.get(), rtf.size());
  buffer[rtf.size()] = '}';
  int length = static_cast<int>(rtf.size());
  CMsgFile::DecodeRTFHtml(buffer.get(), &length);
  EXPECT_GE(length, 1);
  EXPECT_LE(static_cast<std::size_t>(length), rtf.size() + 1);
  EXPECT_EQ(buffer[length - 1], '\0');
  return std::string(buffer.get(), length - 1);
}

const std::string kHead = "{\\rtf1\\ansi\\fromhtml1 {\\fonttbl}";

TEST(RtfHtmlTest, DecodeRTFHtmlFollowsItsRules) {
  const DecodeCase cases[] = {
      {"PlainTag", kHead + "{\\*\\htmltag64 <p>}Hi{\\*\\htmltag72 </p>}}", "<p>Hi</p>"},
      {"ParAndTab", kHead + "{\\*\\htmltag0 }a\\par b\\tab c}", "a\r\nb   c"},
      {"LongerControlWord", kHead + "{\\*\\htmltag0 }\\pard x}", "\r\nd x"},
      {"HexEscape", kHead + "{\\*\\htmltag0 }caf\\'e9 \\'41}", "caf\xE9 A"},
      {"EscapedBraces", kHead + "{\\*\\htmltag0 }\\{x\\}}", "{x}"},
      {"HtmlRtfSpanVanishes", kHead + "{\\*\\htmltag0 }a\\htmlrtf {\\b b}\\htmlrtf0 c}", "ac"},
      {"IndentsAndDirections", kHead + "{\\*\\htmltag0 }\\li720 \\fi-360 \\rtlch\\ltrch x}", " x"},
      {"ListText", kHead + "{\\*\\htmltag0 }{\\pntext 1.}item}", "item"},
      {"LineBreaksInRtf", kHead + "{\\*\\htmltag0 }a\r\nb}", "ab"},
      {"ModifiedTagKeepsFirstText",
       kHead + "{\\*\\htmltag0 }{\\*\\mhtmltag84 <a href=\"x\">}{\\*\\htmltag84 <a href=\"y\">}t}",
       "<a href=\"x\">t"},
      {"OtherTagNumberIsKept", kHead + "{\\*\\htmltag0 }{\\*\\mhtmltag84 <b>}{\\*\\htmltag85 <i>}}",
       "<b><i>"},
      {"NoHtmlTag", "{\\rtf1\\ansi\\fromtext hello\\par}", ""},
      {"Empty", "", ""},
      // Inputs that end early: nothing past the end is read, nothing is lost before it.
      {"EndsAfterBackslashQuote", kHead + "{\\*\\htmltag0 }ab\\'", "ab\\'"},
      {"EndsInsideHexEscape", kHead + "{\\*\\htmltag0 }ab\\'e", "ab\\'e"},
      {"EndsAfterTagNumber", kHead + "{\\*\\htmltag12", ""},
      {"ModifiedTagWithoutClosingBrace",
       kHead + "{\\*\\htmltag0 }{\\*\\mhtmltag7 <b>}{\\*\\htmltag7 <i>", "<b>"},
      {"ListTextWithoutClosingBrace", kHead + "{\\*\\htmltag0 }x{\\pntext 1.", "x"},
      {"HtmlRtfWithoutEnd", kHead + "{\\*\\htmltag0 }x\\htmlrtf {\\b y}", "x"},
      {"EndsInsideControlWord", kHead + "{\\*\\htmltag0 }x\\pa", "x\\pa"},
      {"EndsAfterBackslash", kHead + "{\\*\\htmltag0 }x\\", "x\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.rtf), c.html);
  }
}

TEST(RtfHtmlTest, IsRTFHtmlLooksAtTheFirstFromWithinTheLength) {
  struct Case {
    std::string rtf;
    int length;  // -1: the whole text
    bool html;
  } cases[] = {
      {"{\\rtf1\\ansi\\fromhtml1 x}", -1, true},
      {"{\\rtf1\\ansi\\fromtext x}", -1, false},
      {"{\\rtf1\\ansi x}", -1, false},
      {"{\\rtf1\\fromtext\\fromhtml1}", -1, false},  // only the first \from counts
      {"{\\rtf1\\fromhtml1}", 10, false},            // cut before the control word
      {"{\\rtf1\\fromht", -1, false},                // the input ends inside the word
      {"\\from", -1, false},
      {"", -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rtf);
    // Exactly the input's bytes, no terminator.
    auto buffer = std::make_unique<char[]>(c.rtf.size());
    c.rtf.copy(buffer.get(), c.rtf.size());
    const int length = c.length < 0 ? static_cast<int>(c.rtf.size()) : c.length;
    EXPECT_EQ(CMsgFile::IsRTFHtml(buffer.get(), length), c.html);
  }
}

TEST(RtfHtmlTest, CorpusRtfBodiesDecodeToHtml) {
  int decoded = 0;
  for (const auto& name : tamber::test::MsgCorpusNames()) {
    const std::string rtf =
        tamber::test::ReadFileBytes(tamber::test::MsgCorpusDir() / (name + ".rtf"));
    if (!CMsgFile::IsRTFHtml(rtf.data(), static_cast<int>(rtf.size()))) continue;
    SCOPED_TRACE(name);
    const std::string html = Decode(rtf);
    EXPECT_NE(html.find("<html"), std::string::npos);
    EXPECT_NE(html.find("</html>"), std::string::npos);
    EXPECT_EQ(html.find("\\htmltag"), std::string::npos);
    EXPECT_FALSE(CMsgFile::ParseHTML(html.c_str()).IsEmpty());
    ++decoded;
  }
  EXPECT_GT(decoded, 0);
}

TEST(RtfHtmlTest, ParseHTMLGivesTheBodyText) {
  const struct {
    const char* html;
    const char16_t* text;
  } cases[] = {
      {"", u""},
      {"<html><head><title>t</title></head><body></body></html>", u""},
      {"<p></p><div><span></span></div><img src=\"x.png\">", u""},
      {"<div>a<div>b<p>c</p></div>d</div>", u"a\r\nb\r\n\r\nc\r\n\r\nd"},
      {"<body>x<script>var s = 1;</script><style>p {}</style>y</body>", u"xy"},
      {"<body>caf&eacute;  &amp;\n  more</body>", u"caf\u00e9 & more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(CMsgFile::ParseHTML(c.html).ToUtf8(), CString(c.text).ToUtf8());
  }
  EXPECT_TRUE(CMsgFile::ParseHTML(nullptr).IsEmpty());
}

}  // namespace
