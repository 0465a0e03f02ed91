// HTML into text, given as the mail client's UTF-16 text and as 8-bit bytes: the add-in's capture
// and the message-file reader must read the same text from the same HTML.
#include <gtest/gtest.h>

#include <string>

#include "Common/MsgFile/HtmlBodyText.h"
#include "Platform/Win32/TextConversion.h"

namespace {

struct HtmlCase {
  const char* html;  // UTF-8
  const char16_t* text;
};

TEST(HtmlBodyTextTest, TextAndBytesOfTheSameHtmlGiveTheSameText) {
  const HtmlCase cases[] = {
      {"", u""},
      {"no markup at all", u"no markup at all"},
      {"<html><head><title>t</title><style>p {}</style></head></html>", u""},
      {"<p>One</p><p>Two</p>", u"One\r\n\r\nTwo"},
      {"<body>x<script>var s = '<p>';</script><noscript>n</noscript>y</body>", u"xy"},
      {"<body>caf&eacute;  &amp;\n  more &lt;b&gt; &#x1F600;</body>",
       u"caf\u00e9 & more <b> \U0001F600"},
      {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", u"a\tb\r\nc"},
      {"<meta charset=\"utf-8\"><p>Grüße 東京</p>", u"Grüße 東京"},
      // A byte order mark is no text, in either form.
      {"\xEF\xBB\xBF<p>marked</p>", u"marked"},
      {"<p>before</p></body></html><p>after the end</p>", u"before\r\n\r\nafter the end"},
  };
  for (const HtmlCase& c : cases) {
    SCOPED_TRACE(c.html);
    const std::u16string text = platform::Utf8ToUtf16(c.html);
    EXPECT_EQ(HtmlBodyText(text).str(), c.text);
    EXPECT_EQ(HtmlBodyText(std::string_view(c.html), {}).str(), c.text);
    EXPECT_EQ(HtmlBodyText(std::string_view(c.html), "utf-8").str(), c.text);
  }
}

// Bytes are read in the charset they were carried in; text is already decoded, so what its own
// <meta> says about a byte encoding no longer applies.
TEST(HtmlBodyTextTest, CharsetAppliesToBytesOnly) {
  const std::string latin1 = "<meta charset=\"windows-1252\"><p>caf\xE9</p>";
  EXPECT_EQ(HtmlBodyText(std::string_view(latin1), {}).str(), u"caf\u00e9");
  EXPECT_EQ(HtmlBodyText(std::string_view("<p>caf\xE9</p>"), "iso-8859-1").str(), u"caf\u00e9");
  EXPECT_EQ(HtmlBodyText(u"<meta charset=\"windows-1252\"><p>caf\u00e9</p>").str(), u"caf\u00e9");
}

}  // namespace
