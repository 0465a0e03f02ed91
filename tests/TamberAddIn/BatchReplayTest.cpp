// A run that finds the journal of a batch a killed client left: the batch's originals are
// finished as an uncut run finishes them (the deletion options and their date applied), the
// journal stays until their stamps are on the disk, and the temporary file of a journal cut off
// while it was written is cleared. Two mail profiles of one user sharing the archive: a journal
// is finished only by the profile that has its store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Common/SQL/StorageResults.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Win32/TextConversion.h"
#include "tests/Support/FileSizeLimit.h"
#include "tests/TamberAddIn/ArchiveProfile.h"

namespace {

namespace fs = std::filesystem;
using tamber::test::ArchiveProfile;
using CutAfter = ArchiveProfile::CutAfter;

// Delivery times around the delete-before date: days apart, whatever the local zone.
constexpr ULONGLONG kDay = 864'000'000'000ULL;
constexpr ULONGLONG kLimit = 133'550'000'000'000'000ULL;
constexpr ULONGLONG kOlder = kLimit - 30 * kDay;
constexpr ULONGLONG kNewer = kLimit + 30 * kDay;

std::u16string Numbered(const char16_t* text, int number) {
  return text + platform::Utf8ToUtf16(" " + std::to_string(number));
}

std::string FileText(const fs::path& file) {
  std::stringstream text;
  text << std::ifstream(file, std::ios::binary).rdbuf();
  return text.str();
}

std::map<std::u16string, int> RowCount(const ArchiveProfile& p) {
  std::map<std::u16string, int> count;
  for (const auto& row : p.Rows()) ++count[row.subject];
  return count;
}

enum class Deletion { kKeep, kMove, kPermanent };

TEST(BatchReplayTest, TheReplayAppliesTheDeletionRulesOfAnUncutRunToEveryOriginalOnce) {
  const struct {
    const char* what;
    Deletion deletion;
    size_t finished;  // originals the cut-off run had finished
  } cases[] = {
      {"kept, none finished", Deletion::kKeep, 0},
      {"moved to Deleted Items, none finished", Deletion::kMove, 0},
      {"moved to Deleted Items, three finished", Deletion::kMove, 3},
      {"deleted permanently, none finished", Deletion::kPermanent, 0},
      {"deleted permanently, three finished", Deletion::kPermanent, 3},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    ArchiveProfile p;
    CConnect& c = *p.connect.get();
    c.m_Options.SetDeleteArchived(t.deletion != Deletion::kKeep);
    c.m_Options.SetDeletePermanently(t.deletion == Deletion::kPermanent);
    c.m_Options.SetDeleteBeforeDate(kLimit);
    const GUID inbox = p.Folder(u"Inbox");
    const GUID deletedItems = p.Folder(u"Deleted Items");
    // Older and newer mail in turn, so that finished and unfinished originals hold both.
    std::map<std::u16string, bool> older;
    for (int i = 0; i < 8; ++i) {
      const std::u16string subject = Numbered(u"lantern", i);
      older[subject] = i % 2 == 0;
      p.AddMail(inbox, subject, u"harbour", u"IPM.Note", i % 2 == 0 ? kOlder : kNewer);
    }
    p.CutOffRun({{inbox, CutAfter::kIndex, t.finished}});
    ASSERT_TRUE(fs::exists(p.archive / "Data" / "Batch.jnl"));

    ASSERT_EQ(c.Start(), TAMBER_SUCCESS);
    EXPECT_FALSE(fs::exists(p.archive / "Data" / "Batch.jnl"));
    CString guid;
    ASSERT_EQ(c.ReadArchiveGUID(guid), TAMBER_SUCCESS);
    // Every message has one row, found by the index.
    const auto rows = p.Rows();
    EXPECT_EQ(rows.size(), older.size());
    for (const auto& [subject, count] : RowCount(p)) {
      EXPECT_EQ(count, 1) << platform::Utf16ToUtf8(subject);
    }
    EXPECT_EQ(p.Search(u"harbour").size(), older.size());
    std::map<std::u16string, std::u16string> rowText;
    for (const auto& row : rows) {
      rowText[row.subject] =
          platform::Utf8ToUtf16(std::to_string(row.file) + "." + std::to_string(row.id));
    }
    // What stays in the Inbox carries both stamps; what the rules take left it, once.
    std::map<std::u16string, int> inInbox, inDeletedItems;
    for (const auto& [subject, id] : p.Messages(inbox)) {
      ++inInbox[subject];
      EXPECT_EQ(p.GuidStamp(id), guid.str());
      EXPECT_EQ(p.InfoStamp(id), rowText[subject]);
    }
    for (const auto& [subject, id] : p.Messages(deletedItems)) {
      ++inDeletedItems[subject];
      // Moved without the row stamp, so that the folder-items sink leaves the row alone.
      EXPECT_EQ(p.GuidStamp(id), guid.str());
      EXPECT_EQ(p.InfoStamp(id), u"");
    }
    for (const auto& [subject, isOlder] : older) {
      SCOPED_TRACE(platform::Utf16ToUtf8(subject));
      const bool leaves = isOlder && t.deletion != Deletion::kKeep;
      EXPECT_EQ(inInbox[subject], leaves ? 0 : 1);
      EXPECT_EQ(inDeletedItems[subject], leaves && t.deletion == Deletion::kMove ? 1 : 0);
    }
  }
}

// The mail store has no room (its files cannot grow): the replay's stamps are not saved, so the
// journal stays, the user is told, and no walk takes the batch again; with room, the next run
// finishes the batch, each message with one row.
TEST(BatchReplayTest, AReplayWhoseStampsAreNotSavedKeepsItsJournalUntilTheyAre) {
  ArchiveProfile p;
  CConnect& c = *p.connect.get();
  const GUID inbox = p.Folder(u"Inbox");
  std::vector<GUID> messages;
  for (int i = 0; i < 6; ++i) {
    messages.push_back(p.AddMail(inbox, Numbered(u"beacon", i),
                                 ArchiveProfile::RandomText(6000, 40 + i) + u"quay"));
  }
  p.CutOffRun({{inbox, CutAfter::kIndex, 0}});
  const fs::path journal = p.archive / "Data" / "Batch.jnl";
  ASSERT_TRUE(fs::exists(journal));
  // The limit lets the archive's own small files be, but no message file be written again.
  constexpr rlim_t kLimit = 32 * 1024;
  for (const GUID& message : messages) {
    const auto file = p.store->MessageFile(message);
    ASSERT_TRUE(file);
    ASSERT_GT(fs::file_size(*file), kLimit);
  }
  {
    tamber::test::FileSizeLimit limit(kLimit);
    EXPECT_EQ(c.Start(), TAMBER_SUCCESS);
  }
  EXPECT_TRUE(fs::exists(journal));
  EXPECT_NE(c.m_strMailStoreErrorText.Get().Find(u"Personal Folders"), -1)
      << c.m_strMailStoreErrorText.Get().ToUtf8();
  EXPECT_EQ(p.Rows().size(), messages.size());
  for (const GUID& message : messages) EXPECT_EQ(p.InfoStamp(message), u"");

  ASSERT_EQ(c.Start(), TAMBER_SUCCESS);
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_TRUE(c.m_strMailStoreErrorText.IsEmpty());
  const auto count = RowCount(p);
  EXPECT_EQ(count.size(), messages.size());
  for (const auto& [subject, rows] : count) EXPECT_EQ(rows, 1);
  for (const GUID& message : messages) EXPECT_NE(p.InfoStamp(message), u"");
  EXPECT_EQ(p.Search(u"quay").size(), messages.size());
}

// A kill while a journal was being written leaves its temporary file: the next run clears it.
TEST(BatchReplayTest, TheTemporaryFileOfAJournalCutOffWhileWrittenIsCleared) {
  ArchiveProfile p;
  const fs::path data = p.archive / "Data";
  fs::create_directories(data);
  for (const char* name : {"Batch.jnl.new", "Batch2.jnl.new"}) {
    std::ofstream(data / name) << "TAMBER-BATCH 2 ro";
  }
  std::ofstream(data / "notes.new") << "the user's own file";
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  EXPECT_FALSE(fs::exists(data / "Batch.jnl.new"));
  EXPECT_FALSE(fs::exists(data / "Batch2.jnl.new"));
  EXPECT_TRUE(fs::exists(data / "notes.new"));
}

// Two mail profiles of one user share the archive and its journals. A batch cut off in the first
// profile is left whole by a run of the second, whose store cannot open its messages and whose
// own batches take other journals; the first profile's next run finishes it: no message gets two
// rows.
TEST(SharedArchiveTest, AJournalIsFinishedOnlyByTheProfileThatHasItsStore) {
  for (const CutAfter cut : {CutAfter::kRows, CutAfter::kIndex}) {
    SCOPED_TRACE(cut == CutAfter::kRows ? "cut after the rows" : "cut after the index");
    ArchiveProfile first;
    const GUID firstInbox = first.Folder(u"Inbox");
    for (int i = 0; i < 7; ++i) first.AddMail(firstInbox, Numbered(u"first", i), u"meadow");
    first.CutOffRun({{firstInbox, cut, 0}});
    const fs::path journal = first.archive / "Data" / "Batch.jnl";
    ASSERT_TRUE(fs::exists(journal));
    const std::string journalText = FileText(journal);
    {
      ArchiveProfile second(first.archive);
      const GUID secondInbox = second.Folder(u"Inbox");
      for (int i = 0; i < 5; ++i) second.AddMail(secondInbox, Numbered(u"second", i), u"meadow");
      // Small batches: the second profile's run writes several, under journals of its own.
      second.connect->m_uMaxItemsInMailsVector = 2;
      ASSERT_EQ(second.connect->Start(), TAMBER_SUCCESS);
      EXPECT_EQ(FileText(journal), journalText);
      for (const auto& [subject, id] : second.Messages(secondInbox))
        EXPECT_NE(second.InfoStamp(id), u"");
    }
    ASSERT_EQ(first.connect->Start(), TAMBER_SUCCESS);
    EXPECT_TRUE(CBatchJournalFile::UsedSlots(CString::FromUtf8(first.archive.string())).empty());
    const auto count = RowCount(first);
    EXPECT_EQ(count.size(), 12u);
    for (const auto& [subject, rows] : count) {
      EXPECT_EQ(rows, 1) << platform::Utf16ToUtf8(subject);
    }
    EXPECT_EQ(first.Search(u"meadow").size(), 12u);
    for (const auto& [subject, id] : first.Messages(firstInbox))
      EXPECT_NE(first.InfoStamp(id), u"");
  }
}

}  // namespace
