// CArchive1Options: the version-1 files as a version-1 installation left them.
#include <gtest/gtest.h>

#include "Common/Options/CArchive1Options.h"
#include "Platform/Win32/UserNames.h"
#include "tests/Common/Options/OptionsTestSupport.h"

namespace tamber::test {
namespace {

// Puts option files on disk, by hand or by saving one CArchive1Options, loads them into a fresh
// object and compares what the getters then give. CustomFile wraps element lines in the
// declaration and root element, so a test spells out only the elements it is about. Each test
// makes its own TestRoot first, and PathIn turns a file name into a path for it. The last test
// follows one set of options through saving, both files, loading and assignment to a third object.
std::string CustomFile(const std::string& elements) {
  return "<?xml version=\"1.0\"?>\r\n<CustomOptions>\r\n" + elements + "</CustomOptions>\r\n";
}

TEST(CArchive1OptionsTest, HandWrittenCustomOptionsLoadJunkNamesOnceInUpperCase) {
  TestRoot root;
  const CString path = PathIn(root, "cusoptions.xml");
  WriteFile(path, CustomFile("<m_ullMaxDBFileSize Value=\"1000\"/>\r\n"
                             "<m_strArchiveLocation Value=\"C:\\Old Archive\"/>\r\n"
                             "<m_bEnableLogging Value=\"TRUE\"/>\r\n"
                             "<Junk Folder Value=\"Spam\"/>\r\n"
                             "<Junk Folder Value=\"SPAM\"/>\r\n"
                             "<Junk Folder Value=\"Bulk Mail\"/>\r\n"));
  CArchive1Options options;
  ASSERT_TRUE(options.LoadCustomOptions(path));
  EXPECT_EQ(options.GetMaxDBFileSize(), 1000u);
  EXPECT_EQ(options.GetArchiveLocation(), u"C:\\Old Archive");
  EXPECT_TRUE(options.IsLoggingEnabled());
  // Three elements go in and two names come out: "Spam" and "SPAM" both turn into SPAM, and the
  // set holds it once.
  EXPECT_EQ(options.GetJunkFolders(), (CArchive1Options::JunkNameSet{u"BULK MAIL", u"SPAM"}));
  // The lookup ignores case but wants the whole name: "Bulk" is only the start of BULK MAIL and
  // does not match.
  EXPECT_TRUE(options.IsJunkFolder(u"sPaM"));
  EXPECT_FALSE(options.IsJunkFolder(u"Bulk"));

  // Saved again, the names come back as they were.
  const CString again = PathIn(root, "again.xml");
  ASSERT_TRUE(options.SaveCustomOptions(again));
  EXPECT_NE(ReadFile(again).find("<Junk Folder Value=\"BULK MAIL\"/>"), std::string::npos);
  CArchive1Options reloaded;
  ASSERT_TRUE(reloaded.LoadCustomOptions(again));
  EXPECT_EQ(reloaded.GetJunkFolders(), options.GetJunkFolders());
}

TEST(CArchive1OptionsTest, SizeLimitIsTwoGibibytes) {
  TestRoot root;
  const CString path = PathIn(root, "cusoptions.xml");
  // The limit is 2 * 1024^3 = 2147483648. One byte more falls back to it and so does 0, while 1 is
  // kept, so there is no lower bound above 1.
  const struct {
    const char* text;
    ULONGLONG expected;
  } cases[] = {
      {"2147483648", 2147483648ULL}, {"2147483649", 2147483648ULL}, {"0", 2147483648ULL}, {"1", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFile(path, CustomFile(std::string("<m_ullMaxDBFileSize Value=\"") + c.text + "\"/>"));
    CArchive1Options options;
    ASSERT_TRUE(options.LoadCustomOptions(path));
    EXPECT_EQ(options.GetMaxDBFileSize(), c.expected);
  }
  CArchive1Options missing;
  EXPECT_FALSE(missing.LoadCustomOptions(PathIn(root, "none.xml")));
}

TEST(CArchive1OptionsTest, DefaultsDifferFromTheCurrentSet) {
  TestRoot root;
  CArchive1Options options;
  EXPECT_EQ(options.GetMaxDBFileSize(), 2147483648ULL);
  EXPECT_EQ(options.GetDeleteBeforeDate(), 126543168000000000ULL);
  EXPECT_EQ(options.GetFromDate(), options.GetToDate());  // one moment: today 23:59:59
  // Dates count 100-nanosecond ticks. Dividing by 10000000 gives seconds, and the remainder of a
  // day is 23 * 3600 + 59 * 60 + 59 = 86399.
  EXPECT_EQ((options.GetFromDate() / 10000000ULL) % 86400, 86399u);
  EXPECT_EQ(options.GetLinkSourceID(), 95);
  EXPECT_TRUE(options.IsMoveOldData());
  // Only the tail is compared, a backslash plus the ten characters of the folder name; what stands
  // before it is left open.
  EXPECT_TRUE(options.GetArchiveLocation().Right(11) == u"\\My Archive");
}

TEST(CArchive1OptionsTest, FilesRoundTripWithTheVersionOneMembers) {
  TestRoot root;
  CArchive1Options saved;
  saved.SetMoveOldData(FALSE);
  saved.SetAES128(TRUE);
  saved.SetSecurityPassword(u"stored as text");
  // The ampersand and angle brackets have to be escaped on saving and restored on loading.
  saved.SetSecurityPasswordHint(u"the hint & <more>");
  saved.SetVerifyBeforeDeletion(TRUE);
  saved.SetArchiveLocation(u"C:\\Archive");
  saved.SetToolbarPosition({true, false, 1, 2, 3, 4});
  // AddChild returns a handle to the new node, so adding to store below changes the tree inside
  // saved.
  CFolderTree store = saved.GetSelectedFolders()->AddChild(tag_FOLDER{u"Store", FALSE, u"S1", u""});
  store.AddChild(tag_FOLDER{u"Inbox", TRUE, u"S1", u""});
  store.AddChild(tag_FOLDER{u"Sent", FALSE, u"S1", u""});
  ASSERT_TRUE(saved.SaveUserOptions(PathIn(root, "usroptions.vqx")));
  ASSERT_TRUE(saved.SaveCustomOptions(PathIn(root, "cusoptions.xml")));
  // The registry carries the location, a backslash and the user as DOMAIN\user.
  EXPECT_EQ(GetProductValue(false, u"Location"),
            u"C:\\Archive\\" + platform::ComputerName() + u"\\" + platform::UserName());

  CArchive1Options loaded;
  ASSERT_TRUE(loaded.LoadCustomOptions(PathIn(root, "cusoptions.xml")));
  ASSERT_TRUE(loaded.LoadUserOptions(PathIn(root, "usroptions.vqx")));
  EXPECT_FALSE(loaded.IsMoveOldData());
  EXPECT_TRUE(loaded.IsAES128());
  EXPECT_EQ(loaded.GetSecurityPassword(), u"stored as text");
  EXPECT_EQ(loaded.GetSecurityPasswordHint(), u"the hint & <more>");
  EXPECT_TRUE(loaded.IsVerifyBeforeDeletion());
  EXPECT_EQ(loaded.GetArchiveLocation(), u"C:\\Archive");
  EXPECT_EQ(loaded.GetToolbarPosition(), saved.GetToolbarPosition());
  EXPECT_EQ(loaded.GetFromDate(), saved.GetFromDate());
  // A node reads as name/store ID/needed flag, with its children in brackets: Store is not needed
  // (0), Inbox under it is (1).
  EXPECT_EQ(DescribeTree(*loaded.GetSelectedFolders()), "Store/S1/0[Inbox/S1/1,Sent/S1/0]");

  CArchive1Options copy;
  ASSERT_TRUE(copy = &loaded);
  EXPECT_EQ(DescribeTree(*copy.GetSelectedFolders()), "Store/S1/0[Inbox/S1/1,Sent/S1/0]");
  // The descriptions would also match if both objects shared their nodes. This check shows that
  // the assignment made nodes of its own, so that a change to one selection does not show up in
  // the other.
  EXPECT_FALSE(
      copy.GetSelectedFolders()->GetChild(0).IsSameNode(loaded.GetSelectedFolders()->GetChild(0)));
}

}  // namespace
}  // namespace tamber::test
