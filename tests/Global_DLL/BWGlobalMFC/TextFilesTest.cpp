// UTF-16LE, UTF-8 and 8-bit code-page text files.
#include <gtest/gtest.h>

#include "BWTestFiles.h"
#include "Global_DLL/BWGlobalMFC/CStdioFileEx.h"
#include "tests/Support/TestRoot.h"

using namespace BWGlobalMFC;
using bwtest::ReadBytes;
using bwtest::Text;
using bwtest::WriteBytes;
namespace fs = std::filesystem;

namespace {
// The default of -1 stands for no particular code page. EXPECT_TRUE is used because ASSERT_TRUE
// returns without a value and would not compile in a function that returns lines.
std::vector<CString> ReadLines(const fs::path& file, UINT codePage = static_cast<UINT>(-1)) {
  CStdioFileEx in;
  EXPECT_TRUE(in.Open(Text(file), CFile::modeRead | CFile::typeText));
  // The code page has to be set before the first ReadString, since it decides how that line's
  // bytes are decoded.
  in.SetCodePage(codePage);
  std::vector<CString> lines;
  CString line;
  while (in.ReadString(line)) lines.push_back(line);
  return lines;
}
}  // namespace

TEST(BWTextFiles, Utf16RoundTripThroughAFolderThatDidNotExist) {
  tamber::test::TestRoot root;
  fs::path file = root.path() / "new" / "deeper" / "out.txt";
  ASSERT_EQ(BWWriteStringFile(Text(file), u"Grüße\nzweite Zeile 日本\n"), 1);
  std::string bytes = ReadBytes(file);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(bytes.size() % 2, 0u);  // stays whole UTF-16 units, CR LF included
  EXPECT_TRUE(CStdioFileEx::IsFileUnicode(Text(file)));
  auto lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], u"Grüße");
  EXPECT_EQ(lines[1], u"zweite Zeile 日本");
  CStdioFileEx counted;
  ASSERT_TRUE(counted.Open(Text(file), CFile::modeRead | CFile::typeText));
  // Counts UTF-16 units without the two bytes of the mark. Here that is 5 + 2 for the first line
  // and 15 + 2 for the second, with CR LF, so 24 units in a file of 50 bytes.
  EXPECT_EQ(counted.GetCharCount(), (bytes.size() - 2) / 2);
}

TEST(BWTextFiles, WriteFailuresAreReported) {
  tamber::test::TestRoot root;
  WriteBytes(root.path() / "blocker", "x");
  // "blocker" is a plain file, so no folder can be made at that path and the write fails before
  // any text goes out.
  EXPECT_EQ(BWWriteStringFile(Text(root.path() / "blocker" / "out.txt"), u"text"), 0);
  // /dev/full opens normally but fails each write for lack of space, so the error shows up only
  // when data is flushed. Systems without the device skip this part.
  if (fs::exists("/dev/full")) {
    EXPECT_EQ(BWWriteStringFile(u"/dev/full", u"text"), 0);
  }
}

TEST(BWTextFiles, EightBitLinesInTheirCodePage) {
  tamber::test::TestRoot root;
  struct Case {
    const char* name;
    std::string bytes;
    UINT codePage;
    std::vector<std::u16string> lines;
  };
  // The cases fix the line rules: LF ends a line and takes a CR before it along, a lone CR stays
  // in the text, an empty line is kept, and a last line without LF still counts.
  const Case cases[] = {
      {"cp1252",
       "Gr\xFC\xDF"
       "e \x80\r\nzwei\n",
       1252,
       {u"Grüße €", u"zwei"}},
      {"utf8",
       "Gr\xC3\xBC\xC3\x9F"
       "e\r\n\r\nende",
       65001,
       {u"Grüße", u"", u"ende"}},
      {"ansi", "a\rb\n", static_cast<UINT>(-1), {u"a\rb"}},
  };
  for (const Case& c : cases) {
    WriteBytes(root.path() / c.name, c.bytes);
    auto lines = ReadLines(root.path() / c.name, c.codePage);
    // Stops here on a wrong count, because the loop below indexes both lists by the same i.
    ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].str(), c.lines[i]) << c.name;
  }
}

TEST(BWTextFiles, LongUtf8LinesAreSplitBetweenCharacters) {
  tamber::test::TestRoot root;
  // 4094 ASCII bytes and then "ü" (two bytes): a 4095-byte piece would cut it in half.
  std::string line = std::string(4094, 'a') + "\xC3\xBC" + std::string(10, 'b');
  WriteBytes(root.path() / "long.txt", line + "\n");
  auto lines = ReadLines(root.path() / "long.txt", 65001);
  CString joined;
  for (const CString& piece : lines) joined += piece;
  // U+FFFD is what a decoder puts in place of a broken sequence, so finding one would mean that
  // "ü" had been cut.
  EXPECT_EQ(joined.Find(u'\uFFFD'), -1);
  EXPECT_EQ(joined, CString::FromUtf8(line));
  ASSERT_GE(lines.size(), 2u);
  // The first piece stops one byte short of 4095 to keep both bytes of "ü" together; the other 12
  // bytes follow in a later piece.
  EXPECT_EQ(lines[0].GetLength(), 4094);
}

TEST(BWTextFiles, EightBitOutputInACodePage) {
  tamber::test::TestRoot root;
  fs::path file = root.path() / "out1252.txt";
  {
    // The inner block destroys the file object, and so flushes and closes it, before the bytes are
    // read back.
    CStdioFileEx out;
    ASSERT_TRUE(out.Open(Text(file), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
    out.SetCodePage(1252);
    out.WriteString(u"Grüße €\n日\n");
  }
  // Code page 1252 has no 日, so it becomes "?", while € is the single byte 80. Each LF is written
  // as CR LF, and no mark comes first.
  EXPECT_EQ(ReadBytes(file),
            "Gr\xFC\xDF"
            "e \x80\r\n?\r\n");
  char bytes[16] = {};
  EXPECT_EQ(CStdioFileEx::GetMultiByteStringFromUnicodeString(u"é", bytes, 16, 1252), 1);
  char16_t units[16] = {};
  EXPECT_EQ(CStdioFileEx::GetUnicodeStringFromMultiByteString("\xE9", units, 16, 1252), 1);
  EXPECT_EQ(units[0], u'é');
  // The required length includes the terminator: two bytes for "é" in UTF-8 plus one. The
  // conversions above return 1 because they leave it out.
  EXPECT_EQ(CStdioFileEx::GetRequiredMultiByteLengthForUnicodeString(u"é", 65001), 3);
  EXPECT_EQ(CStdioFileEx::GetCurrentLocaleCodePage(), 65001u);
}
