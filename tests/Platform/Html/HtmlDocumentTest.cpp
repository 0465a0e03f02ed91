/*
 * Feeds markup to HtmlDocument and compares the text it gives for the body with what a browser
 * would show. Input takes two routes: UTF-16 text, which is parsed as it stands, and bytes, which
 * are decoded first with the caller's charset, the <meta> or UTF-8. Two small helpers write one
 * document and return its text; tests that need more, such as whether a body exists or what a
 * second write does, use the object directly. The later tests turn to broken, hostile, very deep
 * and very large input, where the parse must still succeed and leave usable text.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <string>

#include "Platform/Html/HtmlCharset.h"
#include "Platform/Html/HtmlDocument.h"

namespace {

using platform::html::HtmlDocument;

// libxml2 keeps one-time global tables for the life of the process; freeing them at the end lets
// the leak checker see only real leaks.
class LibXmlCleanup : public ::testing::Environment {
 public:
  // gtest calls this once, after the last test has run. Calling it between tests would free tables
  // that later parses still rely on.
  void TearDown() override { xmlCleanupParser(); }
};
// The variable exists only so that the registration runs during static initialisation, before the
// tests start. gtest takes ownership of the object, so it must not be deleted here.
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new LibXmlCleanup);

// EXPECT lets the helper go on and return a value; a failed write is reported, and the caller's
// text comparison still runs.
std::u16string TextOf(std::u16string_view html) {
  HtmlDocument doc;
  EXPECT_TRUE(doc.Write(html));
  return doc.GetBodyInnerText();
}

// Without a charset argument the caller declares nothing, so the document's <meta> decides, or
// UTF-8 if it has none.
std::u16string TextOfBytes(std::string_view html, std::string_view charset = {}) {
  HtmlDocument doc;
  EXPECT_TRUE(doc.Write(html, charset));
  return doc.GetBodyInnerText();
}

// The strings are std::u16string, not pointers, so that a case can contain NUL characters.
struct TextCase {
  const char* name;
  std::u16string html;
  std::u16string expected;
};

TEST(HtmlDocument, BodyInnerTextFollowsBrowserRules) {
  // Blocks ask for one line break and paragraphs for two; where requests meet, the largest wins
  // and they are not added up. In "<div><div><p>a</p></div></div><div>b</div>" the paragraph's 2
  // meets the 1 of each div, giving two breaks before "b". Requests at the start or end of the
  // text give nothing, whereas <br> is text and stays even in first place. Cells of a row are
  // separated by a tab: in the nested table the inner row gives "a\tb", its end a line break, and
  // the next outer cell "\tc".
  const TextCase cases[] = {
      {"plain text", u"Hello", u"Hello"},
      {"entities", u"a &amp; b &lt;c&gt; &quot;d&quot; &#233;&#x20AC;&hellip;&#x1F600;",
       u"a & b <c> \"d\" \u00E9\u20AC\u2026\U0001F600"},
      {"no-break spaces are kept", u"a&nbsp;&nbsp;b", u"a\u00A0\u00A0b"},
      {"white space collapses", u"  a \t\n  b  ", u"a b"},
      {"white space collapses across inline elements", u"a <b> b </b> <i> c</i>", u"a b c"},
      {"source line ends are blanks", u"a\r\nb\rc", u"a b c"},
      {"text around a block", u"a<div>b</div>c", u"a\r\nb\r\nc"},
      {"nested blocks break once", u"<div>a<div><div>b</div></div></div>c", u"a\r\nb\r\nc"},
      {"paragraphs leave an empty line", u"<p>a</p><p>b", u"a\r\n\r\nb"},
      {"breaks that meet take the largest", u"<div><div><p>a</p></div></div><div>b</div>",
       u"a\r\n\r\nb"},
      {"empty blocks give one merged break", u"a<div></div><p></p><div></div>b", u"a\r\n\r\nb"},
      {"line breaks", u"a<br>b<br/><br>c", u"a\r\nb\r\n\r\nc"},
      {"blanks at line ends vanish", u"a  <br>  b <div> c </div> d", u"a\r\nb\r\nc\r\nd"},
      {"leading line break is text", u"<br>a", u"\r\na"},
      {"headings and lists", u"<h1>Title</h1><ul><li>one<li>two</ul>", u"Title\r\none\r\ntwo"},
      {"table cells and rows", u"<table><tr><td>a</td><td> b </td></tr>\n<tr><th>c<td>d</table>",
       u"a\tb\r\nc\td"},
      {"rows in row groups",
       u"<table><thead><tr><td>h</td></tr></thead><tbody><tr><td>x</td></tr></tbody></table>",
       u"h\r\nx"},
      {"text around a table", u"x<table><tr><td>a</td></tr></table>y", u"x\r\na\r\ny"},
      {"nested table", u"<table><tr><td><table><tr><td>a<td>b</table></td><td>c</table>",
       u"a\tb\r\n\tc"},
      {"pre keeps white space", u"<pre>\n  a  b\n\tc\n</pre>", u"  a  b\r\n\tc\r\n"},
      {"pre around inline elements", u"x<pre>a <b> b</b></pre>y", u"x\r\na  b\r\ny"},
      {"pre keeps a second leading line break", u"<pre>\n\na</pre>", u"\r\na"},
      {"head, script, style, noscript skipped",
       u"<head><title>T</title><style>p{}</style></head><body>a<script>s(\"<p>\")</script>"
       u"<noscript>n</noscript><template>t</template>b</body>",
       u"ab"},
      {"hidden elements skipped",
       u"a<span hidden>x</span><div style=\"color:red; DISPLAY : none\">y</div>"
       u"<span style='mso-display:none'>z</span>b",
       u"azb"},
      {"comments skipped", u"a<!-- <p>x</p> -->b", u"ab"},
      {"conditional comment markers skipped", u"<p><![if !supportLists]>1.&nbsp;<![endif]>Item</p>",
       u"1.\u00A0Item"},
      {"image alt is not text", u"a<img alt=x src=\"cid:1\">b", u"ab"},
      {"unknown and prefixed tags are inline", u"a<o:p>b</o:p><x-y>c</x-y><st1:place>d</st1:place>",
       u"abcd"},
      {"prefixed p inside a paragraph", u"<p class=MsoNormal>a<o:p>&nbsp;</o:p></p><p>b</p>",
       u"a\u00A0\r\n\r\nb"},
      {"real comment around conditional markers", u"a<!--[if mso]><p>x</p><![endif]-->b", u"ab"},
      {"upper case tags", u"<DIV>a</DIV><P>b</P>", u"a\r\n\r\nb"},
      {"content after </html> belongs to the body", u"<html><body>a</body></html><p>after</p>",
       u"a\r\n\r\nafter"},
      {"text before <body> belongs to the body", u"<html><head></head>a<body>b</body></html>",
       u"ab"},
      {"non-BMP and CJK text", u"<p>\u65E5\u672C\U00020B9F</p>", u"\u65E5\u672C\U00020B9F"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(TextOf(c.html), c.expected) << c.name;
  }
}

TEST(HtmlDocument, MarkupWithoutTextGivesEmptyText) {
  // Blanks or head content alone create no body, while a single empty block does. The text is
  // empty either way, so only HasBody tells the two apart.
  const struct {
    const char* name;
    std::u16string html;
    bool hasBody;
  } cases[] = {
      {"empty", u"", false},
      {"blanks", u" \n\t ", false},
      {"head only", u"<html><head><title>t</title></head></html>", false},
      {"frameset", u"<html><frameset><frame src=\"a.htm\"></frameset></html>", false},
      {"empty body", u"<html><body></body></html>", true},
      {"empty blocks", u"<div><p></p><table><tr><td></td></tr></table></div>", true},
      {"blank paragraphs", u"<p> </p>\n<p>\n</p>", true},
  };
  for (const auto& c : cases) {
    HtmlDocument doc;
    EXPECT_TRUE(doc.Write(c.html)) << c.name;
    EXPECT_EQ(doc.HasBody(), c.hasBody) << c.name;
    EXPECT_EQ(doc.GetBodyInnerText(), u"") << c.name;
  }
  // An object that was never written to must answer as well, not only one that holds an empty
  // document.
  EXPECT_EQ(HtmlDocument().GetBodyInnerText(), u"");
}

TEST(HtmlDocument, WriteReplacesEarlierDocument) {
  HtmlDocument doc;
  ASSERT_TRUE(doc.Write(u"<p>first</p>"));
  ASSERT_TRUE(doc.Write(std::string_view("<p>second</p>")));
  EXPECT_EQ(doc.GetBodyInnerText(), u"second");
  // Writing empty text counts as success and still discards the old document; otherwise "second"
  // would be returned again.
  ASSERT_TRUE(doc.Write(u""));
  EXPECT_FALSE(doc.HasBody());
  EXPECT_EQ(doc.GetBodyInnerText(), u"");
}

TEST(HtmlDocument, CharsetOfInput) {
  // UTF-16 text is decoded already: its <meta> does not re-decode it.
  EXPECT_EQ(TextOf(u"<meta charset=\"iso-8859-1\"><p>caf\u00E9 \u65E5</p>"), u"caf\u00E9 \u65E5");
  // Bytes: the document's <meta>, the caller's charset over it, UTF-8 without either.
  EXPECT_EQ(TextOfBytes("<meta charset=\"windows-1252\"><p>caf\xE9 \x80</p>"), u"caf\u00E9 \u20AC");
  // The <meta> is wrong on purpose: the four bytes are Shift_JIS for two characters and are not
  // valid UTF-8, so the expected text appears only if the caller's code page 932 wins.
  EXPECT_EQ(TextOfBytes("<meta charset=\"utf-8\"><p>\x93\xfa\x96\x7b</p>",
                        platform::html::CharsetForCodePage(932)),
            u"\u65E5\u672C");
  // A byte that cannot occur in UTF-8 costs one U+FFFD, and the text before it is kept.
  EXPECT_EQ(TextOfBytes("<p>caf\xC3\xA9 \xFF</p>"), u"caf\u00E9 \uFFFD");
}

// From tests/fixtures/msg/sent.rtf: the HTML that its RTF carries, decoded by hand (style
// definitions shortened). It is what the message-file reader will hand over.
constexpr std::string_view kOutlookHtml =
    "<html xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:"
    "office\" xmlns=\"http://www.w3.org/TR/REC-html40\">\r\n"
    "<head>\r\n<meta name=Generator content=\"Microsoft Word 15 (filtered medium)\">\r\n"
    "<style>\r\n<!--\r\n/* Font Definitions */\r\n@font-face\r\n   {font-family:\"MS Gothic\";\r\n"
    "   panose-1:2 11 6 9 7 2 5 8 2 4;}\r\ndiv.WordSection1\r\n   {page:WordSection1;}\r\n-->\r\n"
    "</style>\r\n<!--[if gte mso 9]><xml>\r\n<o:shapedefaults v:ext=\"edit\" spidmax=\"1026\">\r\n"
    "<v:textbox inset=\"5.85pt,.7pt,5.85pt,.7pt\" />\r\n</o:shapedefaults></xml><![endif]-->\r\n"
    "</head>\r\n"
    "<body lang=JA link=\"#0563C1\" vlink=\"#954F72\" style='text-justify-trim:punctuation'>\r\n"
    "<div class=WordSection1>\r\n<p class=MsoNormal><span lang=EN-US style='font-size:10.0pt'>"
    "Test mail<o:p></o:p></span></p>\r\n"
    "<p class=MsoNormal><span lang=EN-US style='font-size:10.0pt'><o:p>&nbsp;</o:p></span></p>\r\n"
    "<p class=MsoNormal><span lang=EN-US>Second <a href=\"http://example.com/\">line</a>"
    "<o:p></o:p></span></p>\r\n</div>\r\n</body>\r\n</html>\r\n";

TEST(HtmlDocument, ReadsOutlookMessageHtml) {
  // The middle paragraph holds just a no-break space. That does not collapse like a blank, so the
  // paragraph counts as text and gets its own line, with two breaks on either side. The empty
  // <o:p> elements add nothing, and the style sheet and conditional comment in the head leave no
  // trace.
  EXPECT_EQ(TextOfBytes(kOutlookHtml, "shift_jis"), u"Test mail\r\n\r\n\u00A0\r\n\r\nSecond line");
}

// Mail is untrusted: every input ends in a document and a text, nothing runs, nothing is read.
TEST(HtmlDocument, BrokenMarkupEndsCleanly) {
  // A character reference out of range or to NUL vanishes without a replacement: in "&bogus;
  // &#99999999; &#0;c" both numbers go, and the two blanks left side by side collapse into one. An
  // unknown named entity stays as typed. The NUL case passes its length, 12, because a plain
  // literal would end at the first NUL.
  const TextCase cases[] = {
      {"unclosed tags", u"<div><p><b><i>a", u"a"},
      {"stray end tags", u"</p></div>a</table></body></html>b", u"ab"},
      {"lone angle brackets", u"a < b > c <<>>", u"a < b > c <<>>"},
      {"unterminated comment", u"a<!-- b", u"a"},
      {"unterminated attribute", u"a<p title=\"x>b", u"a"},
      {"unterminated tag", u"a<div", u"a"},
      {"bare ampersands and unknown entities", u"a & b &bogus; &#99999999; &#0;c",
       u"a & b &bogus; c"},
      {"NUL characters dropped", std::u16string(u"a\0b<p>c\0</p>", 12), u"ab\r\n\r\nc"},
      {"lone surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b", u"a\uFFFDb"},
      {"misnested formatting", u"<b>a<i>b</b>c</i>", u"abc"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(TextOf(c.html), c.expected) << c.name;
  }
  // C0 80 is an overlong form of NUL. Each of its bytes becomes U+FFFD, so it does not slip
  // through as a NUL, while the real NUL after "a" is dropped.
  EXPECT_EQ(TextOfBytes(std::string_view("a\0b\xC0\x80", 5)), u"ab\uFFFD\uFFFD");
}

TEST(HtmlDocument, RunsNoScriptAndLoadsNothing) {
  const std::u16string text = TextOf(
      u"<!DOCTYPE html [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
      u"<script>document.write('EXECUTED')</script>"
      u"<body onload=\"document.write('EXECUTED')\">"
      u"<img src=\"http://127.0.0.1:1/x.png\"><iframe src=\"file:///etc/passwd\">frame</iframe>"
      u"<link rel=stylesheet href=\"file:///etc/passwd\"><object data=\"file:///etc/passwd\">"
      u"</object>[&e;]");
  EXPECT_EQ(text.find(u"EXECUTED"), std::u16string::npos) << std::string(text.begin(), text.end());
  EXPECT_EQ(text.find(u"root:"), std::u16string::npos);
  // The entity reference must remain as literal text, which shows that the declaration in the
  // DOCTYPE was not applied. It also proves that the end of the input was read, so the two
  // searches above did not pass merely because the text was cut short.
  EXPECT_NE(text.find(u"[&e;]"), std::u16string::npos);
}

TEST(HtmlDocument, DeepNestingEndsCleanly) {
  // libxml2 stops at 256 levels; what lies above the limit is still read.
  std::u16string shallow;
  // 200 divs plus <html> and <body> stay below the limit, so here the innermost text has to
  // arrive.
  for (int i = 0; i < 200; ++i) shallow += u"<div>";
  EXPECT_EQ(TextOf(shallow + u"deep"), u"deep");
  // Far past the limit only "top" is checked, because "bottom" lies too deep to be promised. The
  // tags differ in how fast they nest: one round of "<table><tr><td>" opens several levels, one
  // "<b>" a single level.
  for (const std::u16string tag : {u"<div>", u"<b>", u"<table><tr><td>", u"<ul><li>"}) {
    std::u16string html = u"top";
    for (int i = 0; i < 100000; ++i) html += tag;
    html += u"bottom";
    const std::u16string text = TextOf(html);
    EXPECT_TRUE(text.starts_with(u"top")) << std::string(tag.begin(), tag.end());
  }
}

TEST(HtmlDocument, HugeInputEndsCleanly) {
  std::u16string html = u"<p>";
  for (int i = 0; i < 400000; ++i) html += u"word ";  // one text node of 2 MB
  html += u"</p><p>end</p>";
  const std::u16string text = TextOf(html);
  // 400,000 words of 5 characters, less the blank that vanishes at the end of the paragraph, plus
  // 4 for the two line breaks and 3 for "end": 2,000,006.
  EXPECT_EQ(text.size(), 400000u * 5u - 1u + 4u + 3u);
  EXPECT_TRUE(text.ends_with(u"word\r\n\r\nend"));

  // The opposite shape: many small siblings instead of one huge text node.
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "<p>x</p>";
  const std::u16string paragraphs = TextOfBytes(many);
  // One "x" per paragraph and 4 characters in each of the 99,999 gaps, with none before the first
  // or after the last: 499,996.
  EXPECT_EQ(paragraphs.size(), 100000u + 99999u * 4u);
}

}  // namespace
