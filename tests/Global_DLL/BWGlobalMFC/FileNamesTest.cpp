// Names for new files and folders, temporary files and folders, and listings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "BWTestFiles.h"
#include "Global_DLL/BWGlobalMFC/BWFileNames.h"
#include "tests/Support/TestRoot.h"

using namespace BWGlobalMFC;
using bwtest::Text;
using bwtest::WriteBytes;
namespace fs = std::filesystem;

namespace {
// Checks how free names are found for files, folders and list entries, how temporary files and
// folders are created, and what the listing calls return. Each test works in its own "names"
// folder under a fresh test root, which SetUp creates before the test body runs. At turns a bare
// name into the full path text there, and Make writes one-byte files for the calls to collide
// with. base is built from root, so root has to stay declared before it.
class FileNames : public ::testing::Test {
 protected:
  tamber::test::TestRoot root;
  fs::path base = root.path() / "names";
  void SetUp() override { fs::create_directories(base); }
  CString At(const char* name) { return Text(base / name); }
  void Make(std::initializer_list<const char*> names) {
    for (const char* name : names) WriteBytes(base / name, "x");
  }
};
}  // namespace

TEST_F(FileNames, NumberedCollisions) {
  Make({"report.txt", "report(1).txt", "plain", "log.003", "log.004", "arc.bak001"});
  struct Case {
    CString got;
    const char* expected;
  };
  // The calls run while this array is initialised, so each one sees only the files made above. For
  // log.003 the flag decides: FALSE skips the existing .004 and gives the free .005, TRUE gives
  // .004 although it exists.
  const Case cases[] = {
      {BW_FindFileAndRenameIfExist(At("report.txt")), "report(2).txt"},
      {BW_FindFileAndRenameIfExist(At("plain")), "plain(1)"},
      {BW_FindFileAndRenameIfExist(At("fresh.txt")), "fresh.txt"},
      {BWFindFileAndRenameIfExist00X(At("plain"), FALSE, u""), "plain.001"},
      {BWFindFileAndRenameIfExist00X(At("log.003"), FALSE, u""), "log.005"},
      {BWFindFileAndRenameIfExist00X(At("log.003"), TRUE, u""), "log.004"},
      {BWFindFileAndRenameIfExist00X(At("arc.bak001"), FALSE, u"bak"), "arc.bak002"},
      {BWFindFileAndRenameIfExist_Copy(At("fresh.txt")), "fresh.txt"},
      {BWFindFileAndRenameIfExist_Copy(At("plain")), "Copy of plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, At(c.expected)) << c.expected;
  Make({"Copy of plain"});
  EXPECT_EQ(BWFindFileAndRenameIfExist_Copy(At("plain")), At("Copy (2) of plain"));
  // With TRUE and no such file on disk the answer is an empty text, not the name passed in.
  EXPECT_EQ(BWFindFileAndRenameIfExist00X(At("absent"), TRUE, u""), u"");
}

TEST_F(FileNames, RepeatedStringsIgnoreCaseAndAnEmptyListKeepsTheName) {
  CStringArray list;
  EXPECT_EQ(BWCheckRepeatedString(u"Inbox", &list), u"Inbox");
  EXPECT_EQ(BWCheckRepeatedString(u"Inbox", nullptr), u"Inbox");
  // INBOX blocks the bare name and inbox(1) the first number, both despite their case, so 2 is the
  // first free one.
  list.Add(u"INBOX");
  list.Add(u"inbox(1)");
  EXPECT_EQ(BWCheckRepeatedString(u"Inbox", &list), u"Inbox(2)");
  EXPECT_EQ(BWCheckRepeatedString(u"Sent", &list), u"Sent");
}

TEST_F(FileNames, UniqueFoldersAndGuids) {
  EXPECT_EQ(BWCreateUniqueFolder(Text(base), 7), Text(base) + u"/00000007");
  fs::create_directory(base / "00000007");
  EXPECT_EQ(BWCreateUniqueFolder(Text(base), 7), Text(base) + u"/00000008");
  CString braced = BWCreateStringGUID(FALSE);
  CString plain = BWCreateStringGUID(TRUE);
  // 32 hexadecimal digits, 4 hyphens and 2 braces make 38; the plain form keeps just the digits.
  EXPECT_EQ(braced.GetLength(), 38);
  EXPECT_EQ(braced[0], u'{');
  EXPECT_EQ(plain.GetLength(), 32);
  EXPECT_EQ(plain.SpanIncluding(u"0123456789ABCDEF"), plain);
  EXPECT_NE(BWCreateStringGUID(TRUE), plain);
}

TEST_F(FileNames, TemporaryFilesAndFoldersAreMadeAtOncePrivately) {
  CString first = BW_MakeTempFile(u"", u".reg", Text(base));
  // An empty extension becomes .tmp, and an empty folder is accepted too.
  CString second = BW_MakeTempFile(u"", u"", u"");
  ASSERT_FALSE(first.IsEmpty());
  ASSERT_FALSE(second.IsEmpty());
  EXPECT_EQ(first.Right(4), u".reg");
  EXPECT_EQ(second.Right(4), u".tmp");
  struct stat info {};
  ASSERT_EQ(::stat(first.ToUtf8().c_str(), &info), 0);
  // The mask drops the file type bits, leaving the permissions: read and write for the owner
  // alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(BW_MakeTempFile(u"", u".reg", Text(base)), first);
  EXPECT_EQ(BW_MakeTempFile(u"given.txt", u"", Text(base)), Text(base) + u"/given.txt");
  CString folder = MakeBWTempFolder(Text(base));
  ASSERT_FALSE(folder.IsEmpty());
  ASSERT_EQ(::stat(folder.ToUtf8().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_empty(folder.ToUtf8()));
}

TEST_F(FileNames, ListingsLeaveOutHiddenFilesDotsAndSubfoldersAsAsked) {
  Make({"a.txt", "b.log", ".hidden.txt"});
  fs::create_directory(base / "sub");
  fs::create_directory_symlink(base / "sub", base / "sublink");
  CStringArray files;
  // This entry must be gone after the listing, since EnumFilesAndFolders replaces the contents;
  // BWEnumAllFiles below appends after "kept" instead.
  files.Add(u"stale");
  ASSERT_TRUE(EnumFilesAndFolders(&files, Text(base), u"*.txt", TRUE));
  ASSERT_EQ(files.GetSize(), 1);
  EXPECT_EQ(files[0], u"a.txt");
  CStringArray folders;
  ASSERT_TRUE(BWEnumFilesAndFolders(&folders, Text(base), u"", FALSE));
  ASSERT_EQ(folders.GetSize(), 2);
  EXPECT_EQ(folders[0], u"sub");
  EXPECT_EQ(folders[1], u"sublink");
  CStringArray all;
  all.Add(u"kept");
  ASSERT_TRUE(BWEnumAllFiles(Text(base), &all, u"*.*", TRUE));
  ASSERT_EQ(all.GetSize(), 3);
  EXPECT_EQ(all[0], u"kept");
  EXPECT_EQ(all[1], Text(base / "a.txt"));
  CStringArray untouched;
  // A listing that fails must leave the caller's array as it was.
  untouched.Add(u"x");
  EXPECT_FALSE(EnumFilesAndFolders(&untouched, Text(base / "missing"), u"*.*", TRUE));
  EXPECT_EQ(untouched.GetSize(), 1);
}
