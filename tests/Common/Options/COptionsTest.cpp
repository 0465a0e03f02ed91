// COptions in memory: deep copies and snapshots across threads, the passcode under the options
// key setting, junk names and the folder-selection housekeeping.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Common/Options/COptions.h"
#include "Common/Options/ProductSecrets.h"
#include "tests/Common/Options/OptionsTestSupport.h"

namespace tamber::test {
namespace {

TEST(COptionsTest, CopiesAreDeepAndShareNoFolderNode) {
  TestRoot root;
  COptions original;
  original.GetSelectedFolders()->AddChild(tag_FOLDER{u"Inbox", FALSE, u"S", u"E1"});
  original.GetSelectedFolders()->GetChild(0).AddChild(tag_FOLDER{u"Sub", TRUE, u"S", u""});
  original.SetAdditionalJunks({u"Spam"});

  COptions copy;
  copy.GetSelectedFolders()->AddChild(tag_FOLDER{u"Old", FALSE, u"", u""});
  EXPECT_FALSE(copy = static_cast<const COptions*>(nullptr));
  EXPECT_TRUE(copy = &original);
  ExpectSameOptions(original, copy);
  // strEntryID travels with an in-memory copy.
  EXPECT_EQ(copy.GetSelectedFolders()->GetChild(0).GetData()->strEntryID, u"E1");

  copy.GetSelectedFolders()->GetChild(0).GetData()->bNeeded = TRUE;
  copy.GetSelectedFolders()->GetChild(0).AddChild(tag_FOLDER{u"New", FALSE, u"", u""});
  EXPECT_FALSE(original.GetSelectedFolders()->GetChild(0).GetData()->bNeeded);
  EXPECT_EQ(original.GetSelectedFolders()->GetChild(0).GetChildCount(), 1);

  copy = copy;  // self-assignment keeps the set
  EXPECT_EQ(copy.GetSelectedFolders()->GetChild(0).GetChildCount(), 2);
}

// The archiving thread snapshots while the user-interface thread assigns edited copies: every
// snapshot is one of the assigned states, never a mix (and the sanitizer build sees no race).
TEST(COptionsTest, SnapshotsNeverMixTwoAssignedStates) {
  TestRoot root;
  COptions a, b;
  a.SetArchiveLocation(u"/a");
  a.GetSelectedFolders()->AddChild(tag_FOLDER{u"A", TRUE, u"", u""});
  b.SetArchiveLocation(u"/b");
  b.SetPGPHandling(2);
  b.GetSelectedFolders()->AddChild(tag_FOLDER{u"B1", FALSE, u"", u""});
  b.GetSelectedFolders()->AddChild(tag_FOLDER{u"B2", FALSE, u"", u""});

  COptions live = a;
  std::atomic<bool> done{false};
  std::thread editor([&] {
    for (int i = 0; i < 300; ++i) live = (i % 2) ? a : b;
    done = true;
  });
  int mixed = 0;
  do {
    const COptions snap = live.Snapshot();
    const bool isA = snap.GetArchiveLocation() == u"/a";
    const int expectedChildren = isA ? 1 : 2;
    const LONG expectedPgp = isA ? 0 : 2;
    if (snap.GetSelectedFolders()->GetChildCount() != expectedChildren ||
        snap.GetPGPHandling() != expectedPgp) {
      ++mixed;
    }
  } while (!done);
  editor.join();
  EXPECT_EQ(mixed, 0);
}

TEST(COptionsTest, PasscodeIsStoredUnderTheOptionsKeySetting) {
  TestRoot root;
  COptions options;
  EXPECT_EQ(options.GetPasscode(), u"");
  ASSERT_TRUE(options.SetPasscode(u"geheim"));
  const CString builtInForm = options.GetEncryptedPasscode();
  EXPECT_NE(builtInForm, u"geheim");
  EXPECT_EQ(options.GetPasscode(), u"geheim");

  // A passcode the cipher cannot hold is refused, the stored one kept.
  EXPECT_FALSE(options.SetPasscode(u"0123456789012345678901234567890123"));
  EXPECT_EQ(options.GetEncryptedPasscode(), builtInForm);

  // Another key in the machine hive gives another stored form; the built-in form no longer
  // decrypts to the passcode.
  SetProductValue(true, CProductSecrets::kOptionsKeyValue, u"another key");
  EXPECT_NE(options.GetPasscode(), u"geheim");
  ASSERT_TRUE(options.SetPasscode(u"geheim"));
  EXPECT_NE(options.GetEncryptedPasscode(), builtInForm);
  EXPECT_EQ(options.GetPasscode(), u"geheim");
  SetProductValue(true, CProductSecrets::kOptionsKeyValue, u"");  // empty: the built-in key
  EXPECT_EQ(CProductSecrets::GetOptionsKey(), u"pwqz!&*mvtr");
}

TEST(COptionsTest, JunkNamesAndFolderHousekeeping) {
  TestRoot root;
  COptions options;
  options.SetAdditionalJunks({u"Spam", u"Werbung"});
  EXPECT_TRUE(options.IsAdditionalJunkFolder(u"SPAM"));
  EXPECT_FALSE(options.IsAdditionalJunkFolder(u"Spa"));

  CFolderTree* tree = options.GetSelectedFolders();
  CFolderTree first = tree->AddChild(tag_FOLDER{u"A", FALSE, u"", u""});
  first.AddChild(tag_FOLDER{u"A1", FALSE, u"", u""});
  first.AddChild(tag_FOLDER{u"A2", FALSE, u"", u""}).AddChild(tag_FOLDER{u"A21", TRUE, u"", u""});
  tree->AddChild(tag_FOLDER{u"B", FALSE, u"", u""});
  EXPECT_TRUE(COptions::IsAnyFolderNeeded(tree));
  EXPECT_FALSE(COptions::IsAnyFolderNeeded(nullptr));
  const CFolderTree second = tree->GetChild(1);
  EXPECT_FALSE(COptions::IsAnyFolderNeeded(&second));

  EXPECT_FALSE(COptions::CopyFolderSubtree(nullptr, &first));
  EXPECT_FALSE(COptions::CopyFolderSubtree(&second, nullptr));
  ASSERT_TRUE(COptions::CopyFolderSubtree(&second, &first));
  EXPECT_EQ(DescribeTree(second), "A//0[A1//0,A2//0[A21//1]]");

  COptions::ClearFolderSubtree(&first);
  EXPECT_EQ(first.GetChildCount(), 0);
  options.ClearSelectedFolders();
  EXPECT_EQ(tree->GetChildCount(), 0);
}

}  // namespace
}  // namespace tamber::test
