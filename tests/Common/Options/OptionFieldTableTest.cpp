// The field tables of both option sets: every member goes out and comes back, and the documents
// keep their element names, order, "Value" attributes and "TRUE"/"FALSE" texts exactly, so that
// every program reading these files, old or new, reads the same.
#include <gtest/gtest.h>

#include <string>

#include "Common/Options/CArchive1Options.h"
#include "Common/Options/COptions.h"
#include "Common/Options/OptionsContainer.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/TextConversion.h"
#include "tests/Common/Options/OptionsTestSupport.h"

namespace tamber::test {
namespace {

// The selection that AddFolders makes.
const std::string kSelectionElements =
    "<m_vecSelectedFolders>\r\n"
    "<Folder>\r\n"
    "<FolderName>Store</FolderName>\r\n"
    "<FolderStoreID>S1</FolderStoreID>\r\n"
    "<Needed>FALSE</Needed>\r\n"
    "<Folder>\r\n"
    "<FolderName>Inbox</FolderName>\r\n"
    "<FolderStoreID>S1</FolderStoreID>\r\n"
    "<Needed>TRUE</Needed>\r\n"
    "</Folder>\r\n"
    "</Folder>\r\n"
    "</m_vecSelectedFolders>\r\n";
// The documents as every program has always written them, element for element.
const std::string kCurrentUserDocument =
    "<?xml version=\"1.0\"?>\r\n"
    "<UserOptions>\r\n"
    "<m_bSecure Value=\"FALSE\"/>\r\n"
    "<m_strEncryptedPasscode Value=\"ZW5j\"/>\r\n"
    "<m_bAllFolders Value=\"TRUE\"/>\r\n" +
    kSelectionElements +
    "<m_bAllMails Value=\"TRUE\"/>\r\n"
    "<m_bUseFromDate Value=\"TRUE\"/>\r\n"
    "<m_bUseToDate Value=\"TRUE\"/>\r\n"
    "<m_ullDateFrom Value=\"10\"/>\r\n"
    "<m_ullDateTo Value=\"20\"/>\r\n"
    "<m_bDeleteArchived Value=\"FALSE\"/>\r\n"
    "<m_bPermanentDeletion Value=\"FALSE\"/>\r\n"
    "<m_ullDateDeleteBefore Value=\"127805472000000000\"/>\r\n"
    "<m_bDeleteMovedToDeletedFolder Value=\"FALSE\"/>\r\n"
    "<m_bDeleteMovedToJunkFolder Value=\"FALSE\"/>\r\n"
    "<m_enmPGPHandling Value=\"0\"/>\r\n"
    "<AdditionalJunks>\r\n"
    "<Name Value=\"B\"/>\r\n"
    "<Name Value=\"a\"/>\r\n"
    "</AdditionalJunks>\r\n"
    "<m_ToolbarPosition.bValidData Value=\"FALSE\"/>\r\n"
    "<m_ToolbarPosition.bVisible Value=\"FALSE\"/>\r\n"
    "<m_ToolbarPosition.nTop Value=\"0\"/>\r\n"
    "<m_ToolbarPosition.nLeft Value=\"0\"/>\r\n"
    "<m_ToolbarPosition.nRowIndex Value=\"0\"/>\r\n"
    "<m_ToolbarPosition.nPosition Value=\"0\"/>\r\n"
    "<m_bUseAccessPassword Value=\"FALSE\"/>\r\n"
    "<m_strAccessPassword Value=\"\"/>\r\n"
    "<m_bDataDeleted Value=\"FALSE\"/>\r\n"
    "</UserOptions>\r\n";
// This document shares kSelectionElements with the current one, so the folder format is pinned in
// one place for both option sets. Its values match what MakeEditedVersionOneOptions sets: the
// password text "stored & <text>" must come out escaped, 18446744073709551615 is the largest
// unsigned 64-bit number, and -3 and -1 prove that signed members keep their sign. The junk names
// are absent here because this option set writes them to its custom file.
const std::string kVersionOneUserDocument =
    "<?xml version=\"1.0\"?>\r\n"
    "<UserOptions>\r\n"
    "<m_bMoveOldData Value=\"FALSE\"/>\r\n"
    "<m_bSecure Value=\"TRUE\"/>\r\n"
    "<m_bAES128 Value=\"TRUE\"/>\r\n"
    "<m_strSecurityPassword Value=\"stored &amp; &lt;text&gt;\"/>\r\n"
    "<m_strSecurityPasswordHint Value=\"hint\"/>\r\n"
    "<m_bAllFolders Value=\"FALSE\"/>\r\n" +
    kSelectionElements +
    "<m_bAllMails Value=\"FALSE\"/>\r\n"
    "<m_bUseFromDate Value=\"FALSE\"/>\r\n"
    "<m_bUseToDate Value=\"FALSE\"/>\r\n"
    "<m_ullDateFrom Value=\"1\"/>\r\n"
    "<m_ullDateTo Value=\"18446744073709551615\"/>\r\n"
    "<m_bDeleteArchived Value=\"TRUE\"/>\r\n"
    "<m_bPermanentDeletion Value=\"TRUE\"/>\r\n"
    "<m_bVerifyBeforeDeletion Value=\"TRUE\"/>\r\n"
    "<m_ullDateDeleteBefore Value=\"2\"/>\r\n"
    "<m_bDeleteMovedToDeletedFolder Value=\"TRUE\"/>\r\n"
    "<m_bDeleteMovedToJunkFolder Value=\"TRUE\"/>\r\n"
    "<m_enmPGPHandling Value=\"-3\"/>\r\n"
    "<m_ToolbarPosition.bValidData Value=\"TRUE\"/>\r\n"
    "<m_ToolbarPosition.bVisible Value=\"TRUE\"/>\r\n"
    "<m_ToolbarPosition.nTop Value=\"-1\"/>\r\n"
    "<m_ToolbarPosition.nLeft Value=\"2\"/>\r\n"
    "<m_ToolbarPosition.nRowIndex Value=\"3\"/>\r\n"
    "<m_ToolbarPosition.nPosition Value=\"4\"/>\r\n"
    "<m_bUseAccessPassword Value=\"TRUE\"/>\r\n"
    "<m_strAccessPassword Value=\"c2ln\"/>\r\n"
    "<m_bDataDeleted Value=\"TRUE\"/>\r\n"
    "</UserOptions>\r\n";
// The first three values are what a fresh object holds, since this option set has no setters for
// them and the document loaded in the test leaves them out. The space in the name "Junk Folder"
// belongs to the file format and has to stay.
constexpr const char* kVersionOneCustomDocument =
    "<?xml version=\"1.0\"?>\r\n"
    "<CustomOptions>\r\n"
    "<m_ullMaxDBFileSize Value=\"2147483648\"/>\r\n"
    "<m_lIdleTime Value=\"60\"/>\r\n"
    "<m_bCompressed Value=\"TRUE\"/>\r\n"
    "<m_bLastSessionPaused Value=\"TRUE\"/>\r\n"
    "<m_bDontShowPausedWarning Value=\"TRUE\"/>\r\n"
    "<m_bAlwaysStartAsAuto Value=\"TRUE\"/>\r\n"
    "<m_strArchiveLocation Value=\"C:\\A\"/>\r\n"
    "<m_bEnableLogging Value=\"TRUE\"/>\r\n"
    "<Junk Folder Value=\"A\"/>\r\n"
    "<Junk Folder Value=\"B\"/>\r\n"
    "</CustomOptions>\r\n";

// The "UserOptions" document inside a saved container.
std::string UserDocument(const CString& path) {
  LOGGER::CBWFuncLog log(u"test");
  CXMLDocument xml;
  // A non-fatal expectation is needed because gtest's ASSERT macros only work in functions that
  // return void.
  EXPECT_TRUE(COptionsContainer::Read(path, xml, log));
  // The document is held as UTF-16 and becomes UTF-8 here, so that it can be compared byte for
  // byte with the narrow literals above.
  return platform::Utf16ToUtf8(xml.GetDoc());
}

// Builds the tree that DescribeTree prints as "Store/S1/0[Inbox/S1/1]". The entry IDs E1 and E2
// are set although kSelectionElements has no element for them, so a saved document that began to
// carry them would fail the comparison.
void AddFolders(CFolderTree& root) {
  // AddChild returns a handle to the node inside the tree, not a detached copy, so the next call
  // puts Inbox below Store and not beside it.
  CFolderTree store = root.AddChild(tag_FOLDER{u"Store", FALSE, u"S1", u"E1"});
  store.AddChild(tag_FOLDER{u"Inbox", TRUE, u"S1", u"E2"});
}

// Every member away from its default (the link members cannot be set: the files never carry
// them).
CArchive1Options MakeEditedVersionOneOptions() {
  CArchive1Options o;
  o.SetLastSessionPaused(TRUE);
  o.SetDontShowPausedWarning(TRUE);
  o.SetAlwaysStartAsAuto(TRUE);
  o.SetArchiveLocation(u"C:\\Old Archive");
  o.SetMoveOldData(FALSE);
  o.SetAES128(TRUE);
  o.SetSecure(TRUE);
  // The reserved characters &, < and > make the round trip depend on escaping when saving and
  // unescaping when loading.
  o.SetSecurityPassword(u"stored & <text>");
  o.SetSecurityPasswordHint(u"hint");
  o.SetAllFolders(FALSE);
  AddFolders(*o.GetSelectedFolders());
  o.SetArchivingAllMails(FALSE);
  o.SetUseFromDate(FALSE);
  o.SetUseToDate(FALSE);
  o.SetFromDate(1);
  // The largest 64-bit value would be damaged by any signed or narrower conversion on the way to
  // text and back.
  o.SetToDate(18446744073709551615ULL);
  o.SetDeleteArchived(TRUE);
  o.SetDeletePermanently(TRUE);
  o.SetVerifyBeforeDeletion(TRUE);
  o.SetDeleteBeforeDate(2);
  o.SetDeleteMovedToDeletedFolder(TRUE);
  o.SetDeleteMovedToJunkFolder(TRUE);
  // A negative number that is no ordinary setting shows that the member is written and read as a
  // signed number, without being clamped.
  o.SetPGPHandling(-3);
  o.SetUsingAccessPassword(TRUE);
  o.SetAccessPassword(u"c2ln");
  o.SetDataDeleted(TRUE);
  o.SetLoggingEnabled(TRUE);
  o.SetToolbarPosition({true, true, -1, 2, 3, 4});
  return o;
}

// Adds the members that only this option set has to the shared comparison. The folder selection is
// not compared, so callers check it separately through DescribeTree.
void ExpectSameVersionOneOptions(const CArchive1Options& a, const CArchive1Options& b) {
  ExpectSameSharedOptions(a, b);
  EXPECT_TRUE(a.GetJunkFolders() == b.GetJunkFolders());
  EXPECT_EQ(a.IsMoveOldData(), b.IsMoveOldData());
  EXPECT_EQ(a.IsAES128(), b.IsAES128());
  EXPECT_EQ(a.GetSecurityPassword(), b.GetSecurityPassword());
  EXPECT_EQ(a.GetSecurityPasswordHint(), b.GetSecurityPasswordHint());
  EXPECT_EQ(a.IsVerifyBeforeDeletion(), b.IsVerifyBeforeDeletion());
}

// The members are split over two files, so a full round trip needs both saves and both loads. The
// same comparison then checks assignment and SetDefaults, which means that a member missing from
// one of the field tables shows up as a difference.
TEST(OptionFieldTableTest, VersionOneFilesAndCopiesCarryEveryMember) {
  TestRoot root;
  const CString custom = PathIn(root, "cusoptions.xml");
  const CString user = PathIn(root, "usroptions.vqx");
  CArchive1Options saved = MakeEditedVersionOneOptions();
  WriteFile(custom,
            "<?xml version=\"1.0\"?>\r\n<CustomOptions><m_ullMaxDBFileSize Value=\"5\"/>"
            "<m_lIdleTime Value=\"7\"/><m_bCompressed Value=\"FALSE\"/>"
            "<Junk Folder Value=\"Spam\"/></CustomOptions>");
  ASSERT_TRUE(saved.LoadCustomOptions(custom));  // the three members without a writer
  // Overwrites the handwritten input, so the values 5, 7 and FALSE read below come from the
  // program's own output.
  ASSERT_TRUE(saved.SaveCustomOptions(custom));
  ASSERT_TRUE(saved.SaveUserOptions(user));

  CArchive1Options loaded;
  ASSERT_TRUE(loaded.LoadCustomOptions(custom));
  ASSERT_TRUE(loaded.LoadUserOptions(user));
  // 5, 7 and FALSE differ from the fresh values 2147483648, 60 and TRUE, so these checks fail if
  // the elements are skipped on saving or on loading.
  EXPECT_EQ(loaded.GetMaxDBFileSize(), 5u);
  EXPECT_EQ(loaded.GetIdleTime(), 7);
  EXPECT_FALSE(loaded.IsUsingCompression());
  // The file says "Spam"; the lookup has to ignore case.
  EXPECT_TRUE(loaded.IsJunkFolder(u"spam"));
  ExpectSameVersionOneOptions(saved, loaded);
  EXPECT_EQ(DescribeTree(*loaded.GetSelectedFolders()), "Store/S1/0[Inbox/S1/1]");

  CArchive1Options copy;
  copy = loaded;
  ExpectSameVersionOneOptions(loaded, copy);
  EXPECT_EQ(DescribeTree(*copy.GetSelectedFolders()), "Store/S1/0[Inbox/S1/1]");

  // The defaults come back for every member they cover; the selection, the junk names and the
  // security texts are left alone, and the date window is today's.
  CArchive1Options reset = MakeEditedVersionOneOptions();
  reset.SetDefaults();
  reset.ClearSelectedFolders();
  reset.SetSecurityPassword(u"stored & <text>");
  reset.SetSecurityPasswordHint(u"hint");
  CArchive1Options fresh;
  fresh.SetSecurityPassword(u"stored & <text>");
  fresh.SetSecurityPasswordHint(u"hint");
  // SetDefaults takes the date window from the current day, so two objects given defaults at
  // different moments could disagree around midnight. Setting both ends of both windows to one
  // value takes the clock out of the comparison; the window itself is therefore not tested here.
  reset.SetToDate(reset.GetFromDate());
  fresh.SetFromDate(reset.GetFromDate());
  fresh.SetToDate(reset.GetFromDate());
  ExpectSameVersionOneOptions(reset, fresh);
}

// Compares whole documents as text, which catches a renamed, moved, added or dropped element. A
// round trip alone would miss these, because the writer and the reader could change together.
TEST(OptionFieldTableTest, UserOptionsDocumentsKeepTheirElementsInOrder) {
  TestRoot root;
  const CString user = PathIn(root, "usroptions.vqx");
  COptions current;
  // Sets the stored form directly, so the expected text does not depend on the cipher or on the
  // key setting.
  current.SetEncryptedPasscode(u"ZW5j");
  // The default window follows today's date, so fixed dates are needed to match a constant
  // document. Members not set here appear in the document with their defaults.
  current.SetFromDate(10);
  current.SetToDate(20);
  // These names must appear as given, "B" before "a" and with their case kept, unlike the junk
  // names of the version-one custom file below.
  current.SetAdditionalJunks({u"B", u"a"});
  AddFolders(*current.GetSelectedFolders());
  ASSERT_TRUE(current.SaveUserOptions(user));
  EXPECT_EQ(UserDocument(user), kCurrentUserDocument);

  CArchive1Options first = MakeEditedVersionOneOptions();
  // Saves over the container just read, so the comparison also shows that the new document
  // replaces the former one.
  ASSERT_TRUE(first.SaveUserOptions(user));
  EXPECT_EQ(UserDocument(user), kVersionOneUserDocument);
  const CString custom = PathIn(root, "cusoptions.xml");
  first.SetArchiveLocation(u"C:\\A");
  // The names go in as "b", "A" and are expected back as "A", "B", so both their order and their
  // case change on the way. The file omits members such as m_bLastSessionPaused, yet the expected
  // output still has TRUE for it: loading leaves a member alone when its element is absent.
  WriteFile(custom,
            "<?xml version=\"1.0\"?>\r\n<CustomOptions><m_bEnableLogging Value=\"TRUE\"/>"
            "<Junk Folder Value=\"b\"/><Junk Folder Value=\"A\"/></CustomOptions>");
  ASSERT_TRUE(first.LoadCustomOptions(custom));
  ASSERT_TRUE(first.SaveCustomOptions(custom));
  // The custom options are plain XML on disk, so the raw bytes are compared without going through
  // COptionsContainer as UserDocument does.
  EXPECT_EQ(ReadFile(custom), kVersionOneCustomDocument);
}

}  // namespace
}  // namespace tamber::test
