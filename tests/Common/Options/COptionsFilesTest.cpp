// COptions and its two files: load rules, round trips, the exact custom-options text, the
// password-protected container and the failures that must not lose or expose the options.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "Common/Options/ArchiveLocationRegistry.h"
#include "Common/Options/COptions.h"
#include "Common/Options/OptionsContainer.h"
#include "Common/Options/ProductSecrets.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FilePath.h"
#include "tests/Common/Options/OptionsTestSupport.h"
#include "tests/Support/FileSizeLimit.h"

namespace tamber::test {
namespace {

// Takes COptions through its custom-options and user-options files and checks the outcome against
// expected values, the defaults, the saved object or the exact bytes. Small custom files are
// written by hand through CustomFile, while MakeEditedOptions supplies a well-filled set for the
// round-trip, failure and permission tests. Saving the custom options also puts the archive
// location into the registry, which is read back separately. The user options travel in a
// password-protected container, so several tests also check that no BWZ file stays in the
// temporary folder after a save or load, whether it worked or not.
std::string CustomFile(const std::string& elements) {
  return "<?xml version=\"1.0\"?>\r\n<CustomOptions>\r\n" + elements + "</CustomOptions>\r\n";
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test:
// "BWZ12" counts, "xBWZ" does not. An empty folder gives true.
bool NoBwzFileLeft() {
  const auto names = TempFolderEntries();
  return std::none_of(names.begin(), names.end(),
                      [](const std::string& n) { return n.rfind("BWZ", 0) == 0; });
}

// One element and its text, with the values three getters must then return. Each row states all
// three, so it also shows that the element leaves the other two at their defaults.
struct LoadRuleCase {
  const char* element;
  const char* value;
  ULONGLONG expectedSize;
  LONG expectedIdle;
  BOOL expectedCompressed;
};

TEST(COptionsFilesTest, CustomOptionsFollowTheLoadRules) {
  // The defaults are 1073741824 (1 GiB), 60 and TRUE. A size of 0, a size above 1 GiB or one that
  // is no number ends up at the default, and so does an idle time of 0 or less. Numbers are read
  // leniently: " 90s" skips the blank, stops at the letter and gives 90. Compression goes off for
  // "false" in either spelling shown, but "0" and an empty value leave it on.
  const LoadRuleCase cases[] = {
      {"m_ullMaxDBFileSize", "0", 1073741824, 60, TRUE},
      {"m_ullMaxDBFileSize", "1", 1, 60, TRUE},
      {"m_ullMaxDBFileSize", "1073741824", 1073741824, 60, TRUE},
      {"m_ullMaxDBFileSize", "2147483648", 1073741824, 60, TRUE},
      {"m_ullMaxDBFileSize", "abc", 1073741824, 60, TRUE},
      {"m_lIdleTime", "0", 1073741824, 60, TRUE},
      {"m_lIdleTime", "-5", 1073741824, 60, TRUE},
      {"m_lIdleTime", " 90s", 1073741824, 90, TRUE},
      {"m_bCompressed", "false", 1073741824, 60, FALSE},
      {"m_bCompressed", "False", 1073741824, 60, FALSE},
      {"m_bCompressed", "0", 1073741824, 60, TRUE},
      {"m_bCompressed", "1", 1073741824, 60, TRUE},
      {"m_bCompressed", "yes", 1073741824, 60, TRUE},
      {"m_bCompressed", "", 1073741824, 60, TRUE},
  };
  TestRoot root;
  const CString path = PathIn(root, "cusoptions.xml");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.element) + "=" + c.value);
    WriteFile(path, CustomFile(std::string("<") + c.element + " Value=\"" + c.value + "\"/>\r\n"));
    // A fresh object for each row, since a value loaded by an earlier row would otherwise hide a
    // default that was not applied.
    COptions options;
    EXPECT_TRUE(options.LoadCustomOptions(path));
    EXPECT_EQ(options.GetMaxDBFileSize(), c.expectedSize);
    EXPECT_EQ(options.GetIdleTime(), c.expectedIdle);
    EXPECT_EQ(options.IsUsingCompression(), c.expectedCompressed);
  }
  // "true" in lower case is taken as well.
  WriteFile(path, CustomFile("<m_bEnableLogging Value=\"true\"/>"));
  COptions options;
  ASSERT_TRUE(options.LoadCustomOptions(path));
  EXPECT_TRUE(options.IsLoggingEnabled());
}

TEST(COptionsFilesTest, ElementsBeforeTheirPredecessorAreNotSeenAndAnyRootNameIsRead) {
  TestRoot root;
  const CString path = PathIn(root, "cusoptions.xml");
  // In the order COptions writes, idle time comes first, then the automatic start, then logging.
  // Logging stands in front here, so the reader has already passed it when it looks for it.
  // Elements that are absent altogether, such as the size, do not stop the later ones from being
  // found.
  WriteFile(path,
            "<?xml version=\"1.0\"?>\r\n<Other>"
            "<m_bEnableLogging Value=\"TRUE\"/><m_lIdleTime Value=\"30\"/>"
            "<m_bAlwaysStartAsAuto Value=\"TRUE\"/></Other>");
  COptions options;
  ASSERT_TRUE(options.LoadCustomOptions(path));
  EXPECT_EQ(options.GetIdleTime(), 30);
  EXPECT_TRUE(options.IsAlwaysStartAsAuto());
  EXPECT_FALSE(options.IsLoggingEnabled());  // stands before m_lIdleTime
}

TEST(COptionsFilesTest, CustomOptionsFileIsExactAndLocationGoesToTheRegistry) {
  TestRoot root;
  const CString path = PathIn(root, "cusoptions.xml");
  COptions options;
  // The location holds each of the characters &, ", < and >, which the file must escape and the
  // registry must not.
  options.SetArchiveLocation(u"D:\\Mail & \"Archive\" <1>");
  options.SetLastSessionPaused(TRUE);
  options.SetLoggingEnabled(TRUE);
  ASSERT_TRUE(options.SaveCustomOptions(path));
  // The whole text is compared because the order of the elements is part of the format: the loader
  // does not see an element that stands before its predecessor. Moving a line here would make
  // files already saved lose values on loading.
  EXPECT_EQ(ReadFile(path),
            "<?xml version=\"1.0\"?>\r\n"
            "<CustomOptions>\r\n"
            "<m_ullMaxDBFileSize Value=\"1073741824\"/>\r\n"
            "<m_lIdleTime Value=\"60\"/>\r\n"
            "<m_bCompressed Value=\"TRUE\"/>\r\n"
            "<m_bLastSessionPaused Value=\"TRUE\"/>\r\n"
            "<m_bDontShowPausedWarning Value=\"FALSE\"/>\r\n"
            "<m_bAlwaysStartAsAuto Value=\"FALSE\"/>\r\n"
            "<m_strArchiveLocation Value=\"D:\\Mail &amp; &quot;Archive&quot; &lt;1&gt;\"/>\r\n"
            "<m_bEnableLogging Value=\"TRUE\"/>\r\n"
            "</CustomOptions>\r\n");
  EXPECT_EQ(GetProductValue(false, u"Location"), u"D:\\Mail & \"Archive\" <1>");

  COptions loaded;
  ASSERT_TRUE(loaded.LoadCustomOptions(path));
  EXPECT_EQ(loaded.GetArchiveLocation(), options.GetArchiveLocation());
  EXPECT_TRUE(loaded.IsLastSessionPaused());
}

// The registry's copy of the location is what a lost "cusoptions.xml" is recovered from.
TEST(COptionsFilesTest, TheRegistryLocationReadsBackAsSaved) {
  TestRoot root;
  // A read that finds no value must return false and leave the caller's string alone; the preset
  // text makes an overwrite visible.
  CString location(u"untouched");
  EXPECT_FALSE(CArchiveLocationRegistry::Read(location));
  EXPECT_EQ(location, u"untouched");
  // The empty location comes last on purpose: it must read back as a stored empty value, with
  // true, and not as a missing one. As location still holds the path from the round before, it
  // only matches if Read really overwrites it.
  for (const char16_t* saved : {u"D:\\Mail & \"Archive\" <1>", u"/home/ann/Archiv \u00e4", u""}) {
    COptions options;
    options.SetArchiveLocation(saved);
    ASSERT_TRUE(options.SaveCustomOptions(PathIn(root, "cusoptions.xml")));
    ASSERT_TRUE(CArchiveLocationRegistry::Read(location));
    EXPECT_EQ(location, CString(saved));
  }
}

// A set with every member away from its default, a nested selection and junk names.
COptions MakeEditedOptions() {
  COptions o;
  o.SetArchiveLocation(u"/srv/archive");
  o.SetLastSessionPaused(TRUE);
  o.SetDontShowPausedWarning(TRUE);
  o.SetAlwaysStartAsAuto(TRUE);
  o.SetLoggingEnabled(TRUE);
  o.SetSecure(TRUE);
  // EXPECT and not ASSERT, because the ASSERT macros return without a value and compile only in
  // functions that return void.
  EXPECT_TRUE(o.SetPasscode(u"pässcode"));
  o.SetAllFolders(FALSE);
  o.SetArchivingAllMails(FALSE);
  o.SetUseFromDate(FALSE);
  o.SetUseToDate(FALSE);
  o.SetFromDate(130000000000000000ULL);
  // The largest unsigned 64-bit value, 2^64 - 1, which would not survive a detour through a signed
  // number. The delete date below takes the other end, 1.
  o.SetToDate(18446744073709551615ULL);
  o.SetDeleteArchived(TRUE);
  o.SetDeletePermanently(TRUE);
  o.SetDeleteBeforeDate(1ULL);
  o.SetDeleteMovedToDeletedFolder(TRUE);
  o.SetDeleteMovedToJunkFolder(TRUE);
  o.SetPGPHandling(2);
  o.SetUsingAccessPassword(TRUE);
  o.SetAccessPassword(u"c2lnbmF0dXJl");
  o.SetDataDeleted(TRUE);
  o.SetToolbarPosition({true, true, -3, 40, 2, 7});
  // "Spam" and "spam" differ only in case and must both be kept, unlike the junk names of
  // CArchive1Options, which are folded to upper case.
  o.SetAdditionalJunks({u"Spam", u"spam", u"Müll <x>"});
  tag_FOLDER inbox;
  inbox.strFolderName = u"Inbox & <Co>";
  inbox.strFolderStoreID = u"0000ABCD";
  // Set only so that the round trip can show that the entry ID is not written to the file.
  inbox.strEntryID = u"EE01";
  CFolderTree in = o.GetSelectedFolders()->AddChild(inbox);
  tag_FOLDER sub;
  sub.strFolderName = u"Sub";
  sub.bNeeded = TRUE;
  // AddChild returns the node it added, so the chained call puts Deep below Sub. The next line
  // goes through in again, which makes Second a sibling of Sub.
  in.AddChild(sub).AddChild(tag_FOLDER{u"Deep", TRUE, u"S2", u""});
  in.AddChild(tag_FOLDER{u"Second", FALSE, u"", u""});
  o.GetSelectedFolders()->AddChild(tag_FOLDER{u"Sent", FALSE, u"0000ABCD", u""});
  return o;
}

TEST(COptionsFilesTest, BothFilesRoundTripEveryMember) {
  TestRoot root;
  const CString custom = PathIn(root, "cusoptions.xml");
  const CString user = PathIn(root, "usroptions.vqx");
  const COptions saved = MakeEditedOptions();
  // Saving works on a copy, which leaves saved as the constant that the loaded options are
  // measured against.
  COptions writer = saved;
  ASSERT_TRUE(writer.SaveCustomOptions(custom));
  ASSERT_TRUE(writer.SaveUserOptions(user));

  COptions loaded;
  ASSERT_TRUE(loaded.LoadUserOptions(user));
  ASSERT_TRUE(loaded.LoadCustomOptions(custom));
  // Compared only after both loads, because each file carries just a part of the members.
  ExpectSameOptions(saved, loaded);
  // Two slashes in a row mean an empty store ID, as for Sub and Second, which were given none.
  EXPECT_EQ(DescribeTree(*loaded.GetSelectedFolders()),
            "Inbox & <Co>/0000ABCD/0[Sub//1[Deep/S2/1],Second//0],Sent/0000ABCD/0");
  EXPECT_EQ(loaded.GetSelectedFolders()->GetChild(0).GetData()->strEntryID, u"");  // not kept
  EXPECT_EQ(loaded.GetPasscode(), u"pässcode");
  EXPECT_EQ(loaded.GetAdditionalJunks()->size(), 3u);

  // Loading again replaces the selection instead of adding it a second time.
  ASSERT_TRUE(loaded.LoadUserOptions(user));
  EXPECT_EQ(loaded.GetSelectedFolders()->GetChildCount(), 2);
  EXPECT_TRUE(NoBwzFileLeft());
}

TEST(COptionsFilesTest, ASelectionNestedPastAnyMailStoreIsReadToItsLimitAndTheRestStillRead) {
  // Far deeper than the stack would take one call per level for.
  constexpr int kNested = 50000;
  std::u16string text = u"<UserOptions><m_vecSelectedFolders>";
  // Each opening tag brings its own name and is left open, so that every folder lies inside the
  // one before it; the second loop closes them all.
  for (int i = 0; i < kNested; ++i) text += u"<Folder><FolderName>F</FolderName>";
  for (int i = 0; i < kNested; ++i) text += u"</Folder>";
  // This element follows the nested folders, so its value arrives only if the reader gets past all
  // the levels it drops. FALSE differs from the default, which makes that visible.
  text += u"</m_vecSelectedFolders><m_bAllMails Value=\"FALSE\"/></UserOptions>";
  TestRoot root;
  const CString user = PathIn(root, "usroptions.vqx");
  CXMLDocument xml;
  ASSERT_TRUE(xml.SetDocument(text));
  LOGGER::CBWFuncLog log(u"COptionsFilesTest");
  // The document goes into the container directly, without a COptions that would first have to
  // hold 50000 levels.
  ASSERT_TRUE(COptionsContainer::Write(xml, user, log));

  COptions loaded;
  ASSERT_TRUE(loaded.LoadUserOptions(user));
  int depth = 0;
  // Goes down one level per round in a loop and not by recursion. Each level must have exactly one
  // child, so a folder that was moved up from below the limit would be noticed.
  for (CFolderTree node = *loaded.GetSelectedFolders(); node.GetChildCount() > 0;
       node = node.GetChild(0)) {
    EXPECT_EQ(node.GetChildCount(), 1);
    EXPECT_EQ(node.GetChild(0).GetData()->strFolderName, u"F");
    ++depth;
  }
  // Of the 50000 levels the first 300 are kept and the rest are dropped, while the load as a whole
  // still succeeds.
  EXPECT_EQ(depth, 300);
  EXPECT_FALSE(loaded.IsArchivingAllMails());
}

TEST(COptionsFilesTest, ContainerOfAnotherPasswordGivesFalseAndLeavesNothingBehind) {
  TestRoot root;
  const CString user = PathIn(root, "usroptions.vqx");
  SetProductValue(true, CProductSecrets::kContainerPasswordValue, u"another password");
  COptions edited = MakeEditedOptions();
  ASSERT_TRUE(edited.SaveUserOptions(user));
  // A null value takes the setting away again, so the load below tries a password other than the
  // one the container was written with.
  SetProductValue(true, CProductSecrets::kContainerPasswordValue, nullptr);

  COptions loaded;
  const COptions defaults;
  EXPECT_FALSE(loaded.LoadUserOptions(user));
  // A failed load must not leave the object half filled: all it holds is still what a new COptions
  // has.
  ExpectSameOptions(defaults, loaded);
  EXPECT_TRUE(NoBwzFileLeft());

  // With the setting back, the same container opens.
  SetProductValue(true, CProductSecrets::kContainerPasswordValue, u"another password");
  EXPECT_TRUE(loaded.LoadUserOptions(user));
  EXPECT_TRUE(loaded.IsSecure());
}

TEST(COptionsFilesTest, MissingFilesGiveFalseAndKeepTheDefaults) {
  TestRoot root;
  COptions loaded;
  const COptions defaults;
  EXPECT_FALSE(loaded.LoadUserOptions(PathIn(root, "usroptions.vqx")));
  EXPECT_FALSE(loaded.LoadCustomOptions(PathIn(root, "cusoptions.xml")));
  // One comparison after both failed loads is enough, as a change made by either would remain.
  ExpectSameOptions(defaults, loaded);
  EXPECT_TRUE(NoBwzFileLeft());
}

TEST(COptionsFilesTest, FailedSavesReportFalseAndKeepThePreviousFiles) {
  TestRoot root;
  const CString user = PathIn(root, "usroptions.vqx");
  const CString custom = PathIn(root, "cusoptions.xml");
  COptions first = MakeEditedOptions();
  ASSERT_TRUE(first.SaveUserOptions(user));
  ASSERT_TRUE(first.SaveCustomOptions(custom));
  // The bytes are kept, and not just the options, so that the later comparison also notices a file
  // that was rewritten with the same content in another form.
  const std::string userBytes = ReadFile(user);
  const std::string customBytes = ReadFile(custom);

  // A full disk (here: a file-size limit, which binds root as well): neither save may truncate
  // or remove what is there.
  COptions second = MakeEditedOptions();
  // With 400 characters the location alone is beyond the 64-byte limit set below, and it makes the
  // new custom file differ from the first one, so a replaced file cannot pass for the old.
  second.SetArchiveLocation(CString(u'x', 400));
  {
    // The limit lives only in this block; the save to a missing folder further down has to fail
    // because of the folder and not because of the size.
    FileSizeLimit limit(64);
    EXPECT_FALSE(second.SaveUserOptions(user));
    EXPECT_FALSE(second.SaveCustomOptions(custom));
  }
  EXPECT_EQ(ReadFile(user), userBytes);
  EXPECT_EQ(ReadFile(custom), customBytes);
  EXPECT_TRUE(NoBwzFileLeft());

  // A target in a folder that does not exist fails the same way.
  EXPECT_FALSE(second.SaveUserOptions(PathIn(root, "missing/usroptions.vqx")));
  EXPECT_TRUE(NoBwzFileLeft());
}

// The two files hold the archive location, the encrypted passcode and the access password:
// new ones are the owner's alone, and a replaced one never keeps rights for others.
TEST(COptionsFilesTest, SavedFilesAreTheOwnersAlone) {
  TestRoot root;
  namespace fs = std::filesystem;
  const CString custom = PathIn(root, "cusoptions.xml");
  const CString user = PathIn(root, "usroptions.vqx");
  COptions options = MakeEditedOptions();
  // The first round creates the files, the second replaces them after the loop has given group and
  // others the right to read.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "new" : "replaced");
    ASSERT_TRUE(options.SaveCustomOptions(custom));
    ASSERT_TRUE(options.SaveUserOptions(user));
    for (const CString& path : {custom, user}) {
      // Equality covers all permission bits, so one right too many fails as surely as one too few.
      EXPECT_EQ(fs::status(platform::ToFsPath(path.str())).permissions(),
                fs::perms::owner_read | fs::perms::owner_write);
      // The next round replaces files that someone opened to everybody.
      fs::permissions(platform::ToFsPath(path.str()),
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                          fs::perms::others_read);
    }
  }
}

// The link base is kept as the file gives it (its scheme is checked where a link is opened).
TEST(COptionsFilesTest, LinkBaseIsTakenAsStored) {
  TestRoot root;
  const CString user = PathIn(root, "usroptions.vqx");
  for (const char* text : {"https://links.example.org/l.aspx", "HTTP://links.example.org/",
                           "file:///etc/passwd", "links.example.org/l.aspx", ""}) {
    SCOPED_TRACE(text);
    // A container whose document carries the two link elements: write it from a document.
    const CString xmlPath = PathIn(root, "plain.xml");
    WriteFile(xmlPath, std::string("<?xml version=\"1.0\"?>\r\n<UserOptions>"
                                   "<m_strLinkGeneral Value=\"") +
                           text + "\"/><m_lLinkSourceID Value=\"12abc\"/></UserOptions>");
    // Packs the plain document into a container at the user path, so LoadUserOptions reads it the
    // way it reads a saved one.
    CZipArchiveWriteForTest(xmlPath, user);
    COptions loaded;
    ASSERT_TRUE(loaded.LoadUserOptions(user));
    // The number ends at the first letter: "12abc" gives 12.
    EXPECT_EQ(loaded.GetLinkSourceID(), 12);
    EXPECT_EQ(loaded.GetLinkGeneral(), CString::FromUtf8(text));
  }
}

}  // namespace
}  // namespace tamber::test
