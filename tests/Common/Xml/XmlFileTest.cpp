// Files: the three encodings round trip byte for byte, the written layout, failed writes that
// leave the old file intact, and the UTF-8 conversions.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Common/Xml/CXMLDocument.h"
#include "tests/Common/Xml/XmlTestSupport.h"
#include "tests/Support/TestRoot.h"

using tamber::test::U8;
namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::u16string Path16(const fs::path& path) { return CString::FromUtf8(path.string()).str(); }

const std::string kBody =
    "<?xml version=\"1.0\"?>\r\n<r a=\"\xC3\xA9\">\xE2\x82\xAC \xF0\x9F\x98\x80</r>\r\n";

std::string Utf16Le(const std::string& utf8) {
  const std::u16string text = CString::FromUtf8(utf8).str();
  std::string bytes = "\xFF\xFE";
  for (char16_t u : text) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

TEST(XmlFile, EachEncodingRoundTripsByteForByte) {
  tamber::test::TestRoot root;
  const struct {
    const char* name;
    std::string bytes;
    unsigned flags;
    const char* summary;
  } cases[] = {
      {"utf8bom", "\xEF\xBB\xBF" + kBody, CXMLDocument::MDF_UTF8PREAMBLE,
       "UTF-8 BOM + 47 bytes to 42 wide chars"},
      {"utf16", Utf16Le(kBody), CXMLDocument::MDF_UTF16LEFILE, "UTF-16LE BOM + 42 wide chars"},
      {"utf8", kBody, 0, "47 bytes to 42 wide chars"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = root.path() / (std::string(c.name) + ".xml");
    const fs::path out = root.path() / (std::string(c.name) + ".out.xml");
    WriteBytes(in, c.bytes);
    CXMLDocument doc;
    ASSERT_TRUE(doc.LoadFile(Path16(in).c_str()));
    EXPECT_EQ(U8(doc.GetResult()), c.summary);
    EXPECT_EQ(doc.GetDocFlags(), c.flags);
    ASSERT_TRUE(doc.FindElement(u"r"));
    EXPECT_EQ(U8(doc.GetAttribute(u"a")), "\xC3\xA9");
    ASSERT_TRUE(doc.SaveFile(Path16(out).c_str()));
    EXPECT_EQ(ReadBytes(out), c.bytes);
  }
}

TEST(XmlFile, ByteOrderMarkAloneLoadsAsEmptyUtf16Document) {
  tamber::test::TestRoot root;
  const fs::path path = root.path() / "bom.xml";
  WriteBytes(path, "\xFF\xFE");
  CXMLDocument doc;
  EXPECT_FALSE(doc.LoadFile(Path16(path).c_str()));
  EXPECT_EQ(U8(doc.GetResult()), "UTF-16LE BOM + 0 wide chars, Empty document");
  EXPECT_EQ(doc.GetDocFlags(), unsigned{CXMLDocument::MDF_UTF16LEFILE});
}

TEST(XmlFile, AZeroEndsTheTextInEachEncoding) {
  // A value cut at its zero when written as a C string must not be read whole here.
  const std::string body("<r a=\"x\0y\"/>", 12);
  tamber::test::TestRoot root;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"utf8", body}, {"utf8bom", "\xEF\xBB\xBF" + body}, {"utf16", Utf16Le(body)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = root.path() / (std::string(c.name) + ".xml");
    WriteBytes(path, c.bytes);
    CXMLDocument doc;
    EXPECT_FALSE(doc.LoadFile(Path16(path).c_str()));
    EXPECT_EQ(U8(doc.GetDoc()), "<r a=\"x");
  }
}

TEST(XmlFile, MissingFileKeepsTheDocument) {
  tamber::test::TestRoot root;
  CXMLDocument doc(u"<r/>");
  EXPECT_FALSE(doc.LoadFile(Path16(root.path() / "none.xml").c_str()));
  EXPECT_EQ(U8(doc.GetResult()), "No such file or directory");
  EXPECT_EQ(U8(doc.GetDoc()), "<r/>");
  EXPECT_TRUE(doc.FindElement(u"r"));
}

TEST(XmlFile, BuiltDocumentIsWrittenOneElementPerLineAsUtf8WithoutMark) {
  tamber::test::TestRoot root;
  CXMLDocument doc(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  ASSERT_TRUE(doc.AddElement(u"Options"));
  ASSERT_TRUE(doc.EnterElement());
  ASSERT_TRUE(doc.AddElement(u"Member"));
  ASSERT_TRUE(doc.SetAttribute(u"Value", 1));
  ASSERT_TRUE(doc.AddElement(u"Name"));
  ASSERT_TRUE(doc.SetAttribute(u"Value", u"a\"b'\u00e9"));
  ASSERT_TRUE(doc.LeaveElement());
  const fs::path path = root.path() / "options.xml";
  ASSERT_TRUE(doc.SaveFile(Path16(path).c_str()));
  EXPECT_EQ(ReadBytes(path),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Options>\r\n<Member Value=\"1\"/>\r\n"
            "<Name Value=\"a&quot;b&apos;\xC3\xA9\"/>\r\n</Options>\r\n");
}

TEST(XmlFile, FailedWriteIsReportedAndLeavesTheOldFile) {
  tamber::test::TestRoot root;
  const fs::path path = root.path() / "settings.xml";
  WriteBytes(path, "<old/>");

  // A file-size limit makes the device refuse the bytes, as a full disk does.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  CString result;
  const std::u16string big = u"<r>" + std::u16string(100000, u'x') + u"</r>";
  const bool written = CXMLDocument::WriteTextFile(Path16(path).c_str(), big, &result);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(written);
  EXPECT_EQ(U8(result), "File too large");
  EXPECT_EQ(ReadBytes(path), "<old/>");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root.path())) ++files;
  EXPECT_EQ(files, 1);  // no temporary file left behind

  EXPECT_FALSE(
      CXMLDocument::WriteTextFile(Path16(root.path() / "no" / "x.xml").c_str(), u"x", &result));
  EXPECT_EQ(U8(result), "No such file or directory");
}

// Files written by other programs read as every program of the system reads them: the lead
// byte gives the length, an invalid sequence is one "?", a sequence cut off at the end is dropped.
TEST(XmlFile, DecodeUtf8ReadsSequencesByTheirLeadByte) {
  const struct {
    std::string bytes;
    std::u16string text;
    int consumed;
  } cases[] = {
      {"a\x80"
       "b",
       u"a?b", 3},                 // a continuation byte as lead, broken by "b"
      {"\xF8x\xFFy", u"?x?y", 4},  // no lead of five or more bytes
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9", 5},
      {"\xC0\xAF", u"/", 2},            // the lead's bits alone decide, as everywhere
      {"\xF4\x90\x80\x80x", u"?x", 5},  // above U+10FFFF: no UTF-16 form
      {"a\xE2\x82", u"a", 1},           // cut off at the end: dropped
      {"a\xF0\x9F\x98", u"a", 1},
      {"\xE2\x82"
       "b",
       u"?b", 3},  // broken before a letter, which is read again
      {"\xF0\x9F\x98\x80\xC3\xA9", u"\U0001F600\u00E9", 6},  // four- and two-byte forms
      {std::string("ab\0cd", 5), u"ab", 2},                  // a zero byte ends the text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const int count = static_cast<int>(c.bytes.size());
    const int units = CXMLDocument::DecodeUTF8(nullptr, c.bytes.data(), count);
    ASSERT_EQ(units, static_cast<int>(c.text.size()));
    // One unit more than counted, to show nothing is written past the text.
    std::u16string out(units + 1, u'#');
    EXPECT_EQ(CXMLDocument::DecodeUTF8(out.data(), c.bytes.data(), count), c.consumed);
    EXPECT_EQ(out, c.text + u"#");
  }
}

TEST(XmlFile, EncodeUtf8CombinesOnlyRealSurrogatePairsAndWritesNoZeroByte) {
  const struct {
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string{0xD83D, u'A'}, "?A"},  // a lone high surrogate keeps the next letter
      {std::u16string{0xDE00, u'A'}, "?A"},  // a lone low surrogate
      {std::u16string{u'A', 0xD83D}, "A?"},  // a high surrogate at the end
      {u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
      // A zero unit (a UTF-16 file may hold one) would end the text for the reader.
      {std::u16string{u'A', 0, u'B'}, "A?B"},
  };
  for (const auto& c : cases) {
    const int count = CXMLDocument::EncodeUTF8(nullptr, c.text, 0);
    std::string out(count + 1, '\x7F');
    EXPECT_EQ(CXMLDocument::EncodeUTF8(out.data(), c.text, count + 1), count);
    EXPECT_EQ(out, c.bytes + '\0');
  }
  // Room for two bytes: the three-byte euro sign does not fit and is not cut.
  char small[2] = {'\x7F', '\x7F'};
  EXPECT_EQ(CXMLDocument::EncodeUTF8(small, u"\u20AC", 2), 0);
}

}  // namespace
