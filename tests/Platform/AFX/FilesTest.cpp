// CFile, CStdioFile and CFileFind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/AFX/CFileFind.h"
#include "Platform/AFX/CStdioFile.h"
#include "Platform/Win32/WinError.h"
#include "tests/Support/TestRoot.h"

namespace fs = std::filesystem;

namespace {
// Each test works in a TestRoot of its own and compares the file classes with what is really on
// disk. Text makes the CString that the classes take from a path, and Bytes reads a file raw,
// without line-end conversion. Where a test writes a file and reads it back, the writer lives in
// an inner block, so that it is closed before the reading starts.
CString Text(const fs::path& path) { return CString::FromUtf8(path.string()); }
// A file that cannot be opened gives an empty string, not an error.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(AfxFiles, TextModeWritesCrLfAndReadsLinesBack) {
  tamber::test::TestRoot root;
  fs::path file = root.path() / "lines.txt";
  {
    CStdioFile out;
    ASSERT_TRUE(out.Open(Text(file), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
    out.WriteString(u"erste\nzweite Zeile ü\n\ndritte");
  }
  // Each '\n' becomes "\r\n" and ü its two UTF-8 bytes; the last line gets no line end of its own.
  EXPECT_EQ(Bytes(file), "erste\r\nzweite Zeile \xC3\xBC\r\n\r\ndritte");
  CStdioFile in(Text(file), CFile::modeRead | CFile::typeText);
  const char16_t* expected[] = {u"erste", u"zweite Zeile ü", u"", u"dritte"};
  CString line;
  for (const char16_t* want : expected) {
    // The result, not the text, tells the end of the file: the empty third line and the
    // unterminated last one both count as read.
    ASSERT_TRUE(in.ReadString(line));
    EXPECT_EQ(line, want);
  }
  EXPECT_FALSE(in.ReadString(line));
}

TEST(AfxFiles, BinaryModeKeepsUtf16UnitsAndPositionsFollowTheReads) {
  tamber::test::TestRoot root;
  fs::path file = root.path() / "wide.bin";
  {
    CStdioFile out(Text(file), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    out.WriteString(u"ab\r\ncd\n");
  }
  // Seven units of two bytes, low byte first, make 14 with no byte order mark; the length is given
  // because the bytes contain zeros.
  EXPECT_EQ(Bytes(file), std::string("a\0b\0\r\0\n\0c\0d\0\n\0", 14));
  CStdioFile in(Text(file), CFile::modeRead | CFile::typeBinary);
  CString line;
  ASSERT_TRUE(in.ReadString(line));
  EXPECT_EQ(line, u"ab\r");  // only the '\n' goes in binary mode
  // The '\n' is dropped from the line but still consumed: four units, 8 bytes. Any reading ahead
  // must not show in the position, as the raw Read below continues there.
  EXPECT_EQ(in.GetPosition(), 8u);
  char16_t unit = 0;
  EXPECT_EQ(in.Read(&unit, 2), 2u);
  EXPECT_EQ(unit, u'c');
  in.Seek(0, CFile::begin);
  ASSERT_TRUE(in.ReadString(line));
  EXPECT_EQ(line, u"ab\r");
  EXPECT_EQ(in.GetLength(), 14u);
}

TEST(AfxFiles, FailuresCarryTheirCause) {
  tamber::test::TestRoot root;
  CFile file;
  CFileException error;
  // Given an exception object, Open fills it and returns FALSE instead of throwing. A missing file
  // in an existing folder and a missing folder give different causes.
  EXPECT_FALSE(file.Open(Text(root.path() / "missing"), CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(error.m_lOsError, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(file.Open(Text(root.path() / "no" / "folder"), CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::badPath);
  EXPECT_FALSE(file.Open(Text(root.path()), CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::accessDenied);
  try {
    // Rename takes no exception object, so it throws a pointer, which the catcher must Delete
    // after its last use.
    CFile::Rename(Text(root.path() / "missing"), Text(root.path() / "other"));
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
    char16_t text[100] = {};
    EXPECT_TRUE(e->GetErrorMessage(text, 100));
    EXPECT_NE(CString(text).Find(u"cannot find"), -1);
    e->Delete();
  }
  // On Linux this device refuses each write as if the disk were full. The error must come out of
  // Write itself, not wait for the file to close.
  if (fs::exists("/dev/full")) {
    CFile full(u"/dev/full", CFile::modeWrite);
    try {
      full.Write("x", 1);
      ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
      EXPECT_EQ(e->m_cause, CFileException::diskFull);
      e->Delete();
    }
  }
}

TEST(AfxFiles, FindKnowsTheLastEntryAndMarksLinks) {
  tamber::test::TestRoot root;
  fs::path folder = root.path() / "walk";
  fs::create_directories(folder / "sub");
  std::ofstream(folder / "a.txt") << "a";
  fs::create_directory_symlink(folder / "sub", folder / "link");
  CFileFind finder;
  ASSERT_TRUE(finder.FindFile(Text(folder) + u"\\*.*"));
  std::vector<std::string> seen;
  BOOL more = TRUE;
  while (more) {
    // FindNextFile returns whether another entry follows, so the entry just loaded is valid even
    // when the result is FALSE. Leaving the loop before using it would lose the last entry.
    more = finder.FindNextFile();
    std::string entry = finder.GetFileName().ToUtf8();
    if (finder.IsDots()) entry += " dots";
    if (finder.IsDirectory()) entry += " dir";
    if (finder.IsSymbolicLink()) entry += " link";
    seen.push_back(entry);
    EXPECT_EQ(finder.GetFilePath(), Text(folder) + u"\\" + finder.GetFileName());
  }
  // The order is part of the check, and a link to a folder carries both marks.
  EXPECT_EQ(seen, (std::vector<std::string>{". dots dir", ".. dots dir", "a.txt", "link dir link",
                                            "sub dir"}));
  EXPECT_FALSE(finder.FindNextFile());
  // A missing folder already fails in FindFile.
  EXPECT_FALSE(finder.FindFile(Text(folder / "none" / "*.*")));
}
