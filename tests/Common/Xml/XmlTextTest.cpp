// The static text functions: escaping, unescaping, CDATA and the stored base64 layout.
#include <gtest/gtest.h>

#include <vector>

#include "Common/Xml/CXMLDocument.h"
#include "tests/Common/Xml/XmlTestSupport.h"

using tamber::test::U8;

namespace {

TEST(XmlText, EscapeAndUnescape) {
  EXPECT_EQ(U8(CXMLDocument::EscapeText(u"a<b>&'\"")), "a&lt;b&gt;&amp;'\"");
  // Quotes are escaped only on request; the call above leaves them as they are.
  EXPECT_EQ(U8(CXMLDocument::EscapeText(u"'\"", CXMLDocument::MNF_ESCAPEQUOTES)), "&apos;&quot;");
  // With this flag, references that are already complete are kept. The lone "&" and the "&x"
  // without a semicolon are still escaped.
  EXPECT_EQ(U8(CXMLDocument::EscapeText(u"&amp; &#65; & &x", CXMLDocument::MNF_WITHREFS)),
            "&amp; &#65; &amp; &amp;x");

  const struct {
    const char16_t* in;
    std::u16string out;
  } cases[] = {
      {u"&lt;&amp;&gt;&apos;&quot;", u"<&>'\""},
      {u"&#65;&#x42;", u"AB"},
      {u"&#0;", u"&#0;"},                // a reference to 0 stays text
      {u"&#;", u"&#;"},                  // no digits
      {u"&lt", u"&lt"},                  // no ";"
      {u"&#12345678;", u"&#12345678;"},  // ";" too far
      {u"&#x1F600;", u"\U0001F600"},     // above U+FFFF: a surrogate pair
      {u"&#x110000;", u"&#x110000;"},    // beyond Unicode
      {u"a & b", u"a & b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.in));
    // Whatever is not a complete, valid reference comes back unchanged; nothing is dropped.
    EXPECT_EQ(CXMLDocument::UnescapeText(c.in).str(), c.out);
  }
  // Three characters end before the semicolon, so no reference is complete.
  EXPECT_EQ(U8(CXMLDocument::UnescapeText(u"&lt;x", 3)), "&lt");  // the length bounds the match
  // "]]>" would close the section early, so it is split: "]]" ends the first section and ">" opens
  // the second.
  EXPECT_EQ(U8(CXMLDocument::EncodeCDATA(u"a]]>b")), "<![CDATA[a]]]]><![CDATA[>b]]>");
}

TEST(XmlText, Base64KeepsItsLineLayout) {
  std::vector<unsigned char> bytes(48);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  const CString full = CXMLDocument::EncodeBase64(bytes.data(), 48);
  // 48 bytes are 16 groups of 3, which give 64 characters, between a leading and a closing line
  // break.
  EXPECT_EQ(full.GetLength(), 2 + 64 + 2);
  EXPECT_EQ(U8(full.Left(2)), "\r\n");
  EXPECT_EQ(U8(full.Right(2)), "\r\n");
  EXPECT_EQ(U8(CXMLDocument::EncodeBase64(nullptr, 0)), "\r\n");
  const unsigned char one[] = {0xFF};
  EXPECT_EQ(U8(CXMLDocument::EncodeBase64(one, 1)), "\r\n/w==\r\n");
  const unsigned char three[] = {'a', 'b', 'c'};
  EXPECT_EQ(U8(CXMLDocument::EncodeBase64(three, 3)), "\r\nYWJj");  // full last group: no break
  const CString longer = CXMLDocument::EncodeBase64(bytes.data(), 47);
  EXPECT_EQ(U8(longer.Right(3)), "=\r\n");  // 47 bytes: one pad
  EXPECT_NE(longer[longer.GetLength() - 4], u'=');
  // The padded last group also fills the line to 64 characters; either would bring a break, but
  // only one is written.
  EXPECT_EQ(longer.GetLength(), 2 + 64 + 2);  // one break where both rules meet
}

TEST(XmlText, Base64DecodesRoomAndRejectsForeignCharacters) {
  std::vector<unsigned char> bytes(100);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(255 - i);
  const CString text = CXMLDocument::EncodeBase64(bytes.data(), 100);
  // Without a buffer the call returns the room to provide, reckoned from the whole text including
  // its line breaks. It is an upper bound: 100 bytes take at least 136 characters, so the answer
  // is at least 105.
  EXPECT_EQ(CXMLDocument::DecodeBase64(text, nullptr, 0), (text.GetLength() / 4 + 1) * 3);
  std::vector<unsigned char> out(100);
  EXPECT_EQ(CXMLDocument::DecodeBase64(text, out.data(), 100), 100);
  EXPECT_EQ(out, bytes);
  // Too little room gives 0, not a partial count.
  EXPECT_EQ(CXMLDocument::DecodeBase64(text, out.data(), 99), 0);  // one byte short

  unsigned char small[8];
  // Line breaks are skipped even inside a group, leaving "YWJjZA==".
  EXPECT_EQ(CXMLDocument::DecodeBase64(u"\nY\rWJ\r\njZ\nA=\r\n=", small, 8), 4);
  EXPECT_EQ(std::string(small, small + 4), "abcd");
  EXPECT_EQ(CXMLDocument::DecodeBase64(u"YWJjZA=", small, 8), 3);  // incomplete group ignored
  // In turn: a space, a foreign character after a complete group, data after the padding, and a
  // letter outside ASCII.
  for (const char16_t* bad : {u"YW Jj", u"YWJj!", u"YQ==YWJj", u"\u00C0WJj"}) {
    SCOPED_TRACE(U8(bad));
    // The whole text is refused, even where its first group is valid.
    EXPECT_EQ(CXMLDocument::DecodeBase64(bad, small, 8), 0);
  }
}

}  // namespace
