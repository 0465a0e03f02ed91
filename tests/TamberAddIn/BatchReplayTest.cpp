// A run that finds the journal of a batch a killed client left: the batch's originals are
// finished as an uncut run finishes them (the deletion options and their date applied), the
// journal names only originals not yet finished on the disk, an original that cannot be finished
// holds neither the journal's other originals nor the walk back, an original the user moved since
// the cut is finished where it is now (its search key names it), and the temporary file of a
// journal cut off while it was written is cleared. A journal acts only on rows that are still
// its own, and none outlives its archive. Two mail profiles of one user sharing the archive: a
// journal is finished only by the profile that has its store, and touches no row of the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "Common/SQL/StorageResults.h"
#include "Platform/FastFind/FastFind.h"
#include "Platform/Mapi/MapiFaults.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Win32/TextConversion.h"
#include "TamberAddIn/Dialogs/SecurityPage.h"
#include "tests/Support/FileSizeLimit.h"
#include "tests/Support/TestRoot.h"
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

std::u16string RowText(const tamber::test::ArchivedRow& row) {
  return platform::Utf8ToUtf16(std::to_string(row.file) + "." + std::to_string(row.id));
}

// The messages of |folder| whose row stamp does not name a row of their own subject, by subject.
std::vector<std::string> StampsOfOtherRows(ArchiveProfile& p, const GUID& folder) {
  std::map<std::u16string, std::u16string> subjectOfRow;
  for (const auto& row : p.Rows()) subjectOfRow[RowText(row)] = row.subject;
  std::vector<std::string> wrong;
  for (const auto& [subject, id] : p.Messages(folder)) {
    const auto row = subjectOfRow.find(p.InfoStamp(id));
    if (row == subjectOfRow.end() || row->second != subject)
      wrong.push_back(platform::Utf16ToUtf8(subject + u" -> " + p.InfoStamp(id)));
  }
  return wrong;
}

// The journal a run leaves that was cut off the moment it said "rows" for a batch of |count|
// messages "lantern <n>" in |folder|, holding "quay".
fs::path CutOffAtRowsJournal(ArchiveProfile& p, const GUID& folder, int count) {
  for (int i = 0; i < count; ++i) p.AddMail(folder, Numbered(u"lantern", i), u"quay");
  p.CutOffRun({{folder, CutAfter::kRowsJournal, 0}});
  const fs::path journal = p.archive / "Data" / "Batch.jnl";
  EXPECT_TRUE(fs::exists(journal));
  return journal;
}

void WriteFileText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The row texts a journal file names.
std::set<std::u16string> JournalRows(const fs::path& file) {
  CBatchJournalFile journal;
  EXPECT_EQ(journal.Read(file), CBatchJournalFile::ReadResult::Read);
  std::set<std::u16string> rows;
  for (const auto& entry : journal.m_entries) rows.insert(entry.strRowText.str());
  return rows;
}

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
  EXPECT_NE(c.m_strMailStoreErrorText.Get().Find(u"is full"), -1)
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

// One original of the batch cannot be marked (its file may not be written): the others are
// finished, new mail is archived as in any run, and the user learns which message and why. The
// journal names that one original alone, so that no walk stores it a second time; once it can be
// written, the next run marks it with its row.
TEST(BatchReplayTest, AnOriginalThatCannotBeMarkedHoldsUpNothingElse) {
  ArchiveProfile p;
  CConnect& c = *p.connect.get();
  const GUID inbox = p.Folder(u"Inbox");
  std::vector<GUID> batch;
  for (int i = 0; i < 4; ++i) batch.push_back(p.AddMail(inbox, Numbered(u"lantern", i), u"quay"));
  p.CutOffRun({{inbox, CutAfter::kIndex, 0}});
  const fs::path journal = p.archive / "Data" / "Batch.jnl";
  ASSERT_TRUE(fs::exists(journal));
  for (int i = 0; i < 3; ++i) p.AddMail(inbox, Numbered(u"new", i), u"quay");

  // The replay's first save of an original fails: the batch's originals in the walk's order,
  // which is not set for messages written within one tick of the clock.
  platform::mapi::MapiFaults::Arm(platform::mapi::FaultPoint::SaveChanges, MAPI_E_NO_ACCESS, 1);
  ASSERT_EQ(c.Start(), TAMBER_SUCCESS);
  platform::mapi::MapiFaults::Reset();
  const CString notice = c.m_strMailStoreErrorText.Get();
  int left = -1;
  for (int i = 0; i < 4; ++i) {
    if (notice.Find(CString(u"\"" + Numbered(u"lantern", i) + u"\"")) != -1) left = i;
  }
  ASSERT_NE(left, -1) << notice.ToUtf8();
  EXPECT_NE(notice.Find(u"access to the message file is denied"), -1) << notice.ToUtf8();
  EXPECT_EQ(notice.Find(u"may be full"), -1) << notice.ToUtf8();
  ASSERT_TRUE(fs::exists(journal));
  EXPECT_EQ(JournalRows(journal).size(), 1u);
  EXPECT_EQ(p.InfoStamp(batch[left]), u"");
  for (const auto& [subject, rows] : RowCount(p)) {
    EXPECT_EQ(rows, 1) << platform::Utf16ToUtf8(subject);
  }
  EXPECT_EQ(p.Rows().size(), 7u);
  EXPECT_EQ(StampsOfOtherRows(p, inbox),
            std::vector<std::string>{platform::Utf16ToUtf8(Numbered(u"lantern", left)) + " -> "});

  ASSERT_EQ(c.Start(), TAMBER_SUCCESS);
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(p.Rows().size(), 7u);
  EXPECT_TRUE(StampsOfOtherRows(p, inbox).empty());
  EXPECT_EQ(p.Search(u"quay").size(), 7u);
}

// After a cut following the batch's index entries, the user moves some of its originals (each
// gets a new entry identifier) and deletes one. The next run finishes the moved ones where they
// are now, with the batch's rows, by the deletion options; the deleted one's row, all that is
// left of it, stays. Every message ends with one row, found by the index and named by its stamp.
TEST(BatchReplayTest, OriginalsMovedAfterACutAreFinishedWithTheBatchsRows) {
  for (const bool deleteArchived : {false, true}) {
    SCOPED_TRACE(deleteArchived ? "moved to Deleted Items" : "kept");
    ArchiveProfile p;
    CConnect& c = *p.connect.get();
    c.m_Options.SetDeleteArchived(deleteArchived);
    c.m_Options.SetDeletePermanently(FALSE);
    c.m_Options.SetDeleteBeforeDate(kLimit);
    const GUID inbox = p.Folder(u"Inbox");
    const GUID other = p.AddFolder(inbox, u"Other");
    const GUID deletedItems = p.Folder(u"Deleted Items");
    std::vector<GUID> batch;
    for (int i = 0; i < 8; ++i)
      batch.push_back(p.AddMail(inbox, Numbered(u"lantern", i), u"harbour", u"IPM.Note", kOlder));
    p.CutOffRun({{inbox, CutAfter::kIndex, 0}});
    const fs::path journal = p.archive / "Data" / "Batch.jnl";
    ASSERT_TRUE(fs::exists(journal));
    for (const auto& [i, folder] : {std::pair{1, other}, {3, other}, {6, deletedItems}}) {
      GUID moved{};
      ASSERT_EQ(p.store->TransferMessage(batch[i], *p.store, folder, true, moved), S_OK);
    }
    ASSERT_EQ(p.store->DeleteMessage(batch[4]), S_OK);

    ASSERT_EQ(c.Start(), TAMBER_SUCCESS);
    EXPECT_FALSE(fs::exists(journal));
    const auto count = RowCount(p);
    EXPECT_EQ(count.size(), batch.size());
    for (const auto& [subject, rows] : count) {
      EXPECT_EQ(rows, 1) << platform::Utf16ToUtf8(subject);
    }
    EXPECT_EQ(p.Rows().size(), batch.size());
    EXPECT_EQ(p.Search(u"harbour").size(), batch.size());
    if (deleteArchived) {
      CString guid;
      ASSERT_EQ(c.ReadArchiveGUID(guid), TAMBER_SUCCESS);
      EXPECT_TRUE(p.Messages(inbox).empty());
      EXPECT_TRUE(p.Messages(other).empty());
      const auto finished = p.Messages(deletedItems);
      EXPECT_EQ(finished.size(), batch.size() - 1);
      for (const auto& [subject, id] : finished) EXPECT_EQ(p.GuidStamp(id), guid.str());
    } else {
      EXPECT_EQ(p.Messages(inbox).size(), 4u);
      EXPECT_EQ(p.Messages(other).size(), 2u);
      EXPECT_EQ(p.Messages(deletedItems).size(), 1u);
      for (const GUID& folder : {inbox, other, deletedItems})
        EXPECT_TRUE(StampsOfOtherRows(p, folder).empty());
    }
  }
}

// Every original of the cut-off batch was moved, and the first the replay finds cannot be marked:
// the journal names it by its new identifier, so that the walk does not store it a second time,
// and the next run marks it with its row.
TEST(BatchReplayTest, AMovedOriginalThatCannotBeMarkedIsHeldByItsNewIdentifier) {
  ArchiveProfile p;
  CConnect& c = *p.connect.get();
  const GUID inbox = p.Folder(u"Inbox");
  const GUID other = p.AddFolder(inbox, u"Other");
  std::vector<GUID> batch;
  for (int i = 0; i < 4; ++i) batch.push_back(p.AddMail(inbox, Numbered(u"lantern", i), u"quay"));
  p.CutOffRun({{inbox, CutAfter::kIndex, 0}});
  const fs::path journal = p.archive / "Data" / "Batch.jnl";
  ASSERT_TRUE(fs::exists(journal));
  for (const GUID& message : batch) {
    GUID moved{};
    ASSERT_EQ(p.store->TransferMessage(message, *p.store, other, true, moved), S_OK);
  }

  platform::mapi::MapiFaults::Arm(platform::mapi::FaultPoint::SaveChanges, MAPI_E_NO_ACCESS, 1);
  ASSERT_EQ(c.Start(), TAMBER_SUCCESS);
  platform::mapi::MapiFaults::Reset();
  EXPECT_NE(c.m_strMailStoreErrorText.Get().Find(u"access to the message file is denied"), -1)
      << c.m_strMailStoreErrorText.Get().ToUtf8();
  ASSERT_TRUE(fs::exists(journal));
  EXPECT_EQ(JournalRows(journal).size(), 1u);
  EXPECT_EQ(p.Rows().size(), batch.size());
  EXPECT_EQ(StampsOfOtherRows(p, other).size(), 1u);

  ASSERT_EQ(c.Start(), TAMBER_SUCCESS);
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(p.Rows().size(), batch.size());
  EXPECT_TRUE(StampsOfOtherRows(p, other).empty());
  EXPECT_EQ(p.Search(u"quay").size(), batch.size());
}

// A journal names each original's search key, by which a moved original is found; a journal of
// the earlier format is read as it was written, and a key that cannot be read leaves its entry
// without one.
TEST(BatchReplayTest, AJournalNamesTheSearchKeyOfEachOriginal) {
  tamber::test::TestRoot root;
  const fs::path file = root.path() / "Batch.jnl";
  CBatchJournalFile written;
  written.m_bIndexed = true;
  written.m_strStoreID = u"0A0B";
  written.m_strArchiveGUID = u"F8ED6504DCDF470BA8E7250FA15B0765";
  written.m_entries.push_back({u"1.5", 1, 5, u"AB01", 123, u"C0FFEE"});
  ASSERT_TRUE(written.Write(file));
  const std::string header = "indexed\nSTORE 0A0B\nARCHIVE F8ED6504DCDF470BA8E7250FA15B0765\n";
  const struct {
    const char* what;
    std::string text;  // "" for the journal written above
    size_t entries;
    const char16_t* key;
  } cases[] = {
      {"written", "", 1, u"C0FFEE"},
      {"key in lower case", "TAMBER-BATCH 4 " + header + "1.5\tAB01\t123\tc0ffee\n", 1, u"C0FFEE"},
      {"no key", "TAMBER-BATCH 4 " + header + "1.5\tAB01\t123\t\n", 1, u""},
      {"no key column", "TAMBER-BATCH 4 " + header + "1.5\tAB01\t123\n", 1, u""},
      {"key not hex", "TAMBER-BATCH 4 " + header + "1.5\tAB01\t123\tC0FFEG\n", 1, u""},
      {"earlier format", "TAMBER-BATCH 3 " + header + "1.5\tAB01\t123\n", 1, u""},
      {"earlier format, a fourth column", "TAMBER-BATCH 3 " + header + "1.5\tAB01\t123\tC0FFEE\n",
       0, u""},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    if (!t.text.empty()) std::ofstream(file, std::ios::binary | std::ios::trunc) << t.text;
    CBatchJournalFile journal;
    ASSERT_EQ(journal.Read(file), CBatchJournalFile::ReadResult::Read);
    EXPECT_TRUE(journal.m_bIndexed);
    EXPECT_TRUE(journal.m_bMarksRows);
    ASSERT_EQ(journal.m_entries.size(), t.entries);
    if (t.entries == 0) continue;
    const CBatchJournalFile::Entry& entry = journal.m_entries.front();
    EXPECT_EQ(entry.strRowText.str(), u"1.5");
    EXPECT_EQ(entry.strEntryID.str(), u"AB01");
    EXPECT_EQ(entry.ullEntryDT, 123u);
    EXPECT_EQ(entry.strSearchKey.str(), t.key);
  }
}

// A journal's entries are outside data: one that cannot be read (a number no integer holds, a
// mark that is no number) is passed over as a line that is no entry, the entries around it are
// read, and nothing in the file makes reading throw.
TEST(BatchJournalFileTest, AnEntryThatCannotBeReadIsPassedOverAndNeverThrows) {
  struct Case {
    const char* what;
    std::string line;
    bool read;
  };
  const Case cases[] = {
      {"a mark of 20 digits above 64 bits", "1.7\tAB01\t99999999999999999999", false},
      {"a mark one above the largest", "1.7\tAB01\t18446744073709551616", false},
      {"the largest mark", "1.7\tAB01\t18446744073709551615", true},
      {"a mark of 21 digits", "1.7\tAB01\t100000000000000000000", false},
      {"a negative mark", "1.7\tAB01\t-5", false},
      {"a mark with a plus sign", "1.7\tAB01\t+5", false},
      {"a mark with letters after it", "1.7\tAB01\t12ab", false},
      {"an empty mark", "1.7\tAB01\t", false},
      {"no mark", "1.7\tAB01", false},
      {"a row above 63 bits", "1.9223372036854775808\tAB01\t5", false},
      {"a row of 20 digits", "1.99999999999999999999\tAB01\t5", false},
      {"the largest row of 18 digits", "1.999999999999999999\tAB01\t5", true},
      {"a file number of 10 digits", "9999999999.7\tAB01\t5", false},
      {"row 0", "1.0\tAB01\t5", false},
      {"file 0", "0.7\tAB01\t5", false},
      {"no file", ".7\tAB01\t5", false},
      {"no row", "1.\tAB01\t5", false},
      {"a second dot", "1.7.8\tAB01\t5", false},
      {"a negative row", "1.-7\tAB01\t5", false},
  };
  tamber::test::TestRoot root;
  const fs::path file = root.path() / "Batch.jnl";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileText(file, "TAMBER-BATCH 3 rows\nSTORE 00AB\nARCHIVE 0123\n2.1\tCD02\t42\n" + c.line +
                            "\n2.3\tEF03\t43\n");
    CBatchJournalFile journal;
    ASSERT_EQ(journal.Read(file), CBatchJournalFile::ReadResult::Read);
    std::vector<std::string> rows;
    for (const auto& entry : journal.m_entries) {
      rows.push_back(entry.strRowText.ToUtf8() + " " + std::to_string(entry.llFile) + " " +
                     std::to_string(entry.llRow) + " " + std::to_string(entry.ullEntryDT));
    }
    std::vector<std::string> expected = {"2.1 2 1 42"};
    if (c.read) {
      const std::string rowText = c.line.substr(0, c.line.find('\t'));
      const std::string row = rowText.substr(rowText.find('.') + 1);
      expected.push_back(rowText + " 1 " + row + " " + c.line.substr(c.line.rfind('\t') + 1));
    }
    expected.push_back("2.3 2 3 43");
    EXPECT_EQ(rows, expected);
  }
}

// A run cut off the moment its first journal said "rows"; the mark of the journal's first entry
// is then more than 64 bits hold. The next run passes that entry over, finishes the journal and
// archives every message once.
TEST(BatchReplayTest, AJournalEntryThatCannotBeReadHoldsUpNoRun) {
  ArchiveProfile p;
  CConnect& c = *p.connect.get();
  const GUID inbox = p.Folder(u"Inbox");
  const fs::path journal = CutOffAtRowsJournal(p, inbox, 6);
  std::string text = FileText(journal);
  const size_t firstEntry = text.find("\n1.");
  ASSERT_NE(firstEntry, std::string::npos) << text;
  const size_t mark = text.rfind('\t', text.find('\n', firstEntry + 1)) + 1;
  text.replace(mark, text.find('\n', mark) - mark, "99999999999999999999");
  WriteFileText(journal, text);

  ASSERT_EQ(c.Start(), TAMBER_SUCCESS);
  EXPECT_FALSE(fs::exists(journal));
  const auto count = RowCount(p);
  EXPECT_EQ(count.size(), 6u);
  for (const auto& [subject, rows] : count) EXPECT_EQ(rows, 1) << platform::Utf16ToUtf8(subject);
  EXPECT_TRUE(StampsOfOtherRows(p, inbox).empty());
  EXPECT_EQ(p.Search(u"quay").size(), 6u);
}

// A cut-off run's journal whose header is of no known format ("TAMBER-BATCH 9", a later version's
// or a damaged one): the next run sets it aside beside itself with its bytes, past a file set
// aside before, names both paths, and archives as usual. No later run takes the file set aside
// for a journal, nor removes it.
TEST(BatchReplayTest, AJournalOfNoKnownFormatIsSetAsideWithItsBytesAndTheUserIsTold) {
  ArchiveProfile p;
  CConnect& c = *p.connect.get();
  const GUID inbox = p.Folder(u"Inbox");
  const fs::path journal = CutOffAtRowsJournal(p, inbox, 4);
  const fs::path data = journal.parent_path();
  std::string text = FileText(journal);
  ASSERT_EQ(text.rfind("TAMBER-BATCH 4 ", 0), 0u) << text;
  text.replace(0, std::string_view("TAMBER-BATCH 4").size(), "TAMBER-BATCH 9");
  WriteFileText(journal, text);
  WriteFileText(data / "Batch.jnl.unusable", "set aside before");
  const fs::path aside = data / "Batch.jnl.unusable2";

  ASSERT_EQ(c.Start(), TAMBER_SUCCESS);
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(FileText(aside), text);
  const std::string notice = c.m_strMailStoreErrorText.Get().ToUtf8();
  EXPECT_NE(notice.find(journal.string() + ", is damaged or of a kind"), std::string::npos)
      << notice;
  EXPECT_NE(notice.find("set aside as " + aside.string() + "."), std::string::npos) << notice;
  EXPECT_EQ(p.Rows().size(), 4u);

  p.AddMail(inbox, u"late", u"quay");
  ASSERT_EQ(c.Start(), TAMBER_SUCCESS);
  EXPECT_TRUE(c.m_strMailStoreErrorText.IsEmpty()) << c.m_strMailStoreErrorText.Get().ToUtf8();
  EXPECT_EQ(FileText(aside), text);
  EXPECT_EQ(FileText(data / "Batch.jnl.unusable"), "set aside before");
  EXPECT_TRUE(CBatchJournalFile::JournalFiles(data).empty());
  const auto count = RowCount(p);
  EXPECT_EQ(count.size(), 5u);
  for (const auto& [subject, rows] : count) EXPECT_EQ(rows, 1) << platform::Utf16ToUtf8(subject);
  EXPECT_TRUE(StampsOfOtherRows(p, inbox).empty());
}

// The row of one original of the batch went after its journal was written (as the row of an
// original that could not be stamped goes) and its id was given to another message: the replay
// neither stamps the original with that row nor takes it away; the original is archived anew.
TEST(BatchReplayTest, AReplayActsOnlyOnRowsThatAreStillItsOwn) {
  for (const CutAfter cut : {CutAfter::kRows, CutAfter::kIndex}) {
    SCOPED_TRACE(cut == CutAfter::kRows ? "cut after the rows" : "cut after the index");
    ArchiveProfile p;
    CConnect& c = *p.connect.get();
    const GUID inbox = p.Folder(u"Inbox");
    for (int i = 0; i < 4; ++i) p.AddMail(inbox, Numbered(u"lantern", i), u"harbour");
    p.CutOffRun({{inbox, cut, 0}});
    tamber::test::ArchivedRow last;
    for (const auto& row : p.Rows()) {
      if (row.id > last.id) last = row;
    }
    ASSERT_GT(last.id, 0);
    {
      CSQL db;
      const CString file =
          CString::FromUtf8((p.archive / "Data" / std::to_string(last.file)).string());
      ASSERT_EQ(db.OpenDB(file), TAMBER_SUCCESS);
      const std::string index = p.archive.string();
      BW_FastFindDeleteDocuments(index.c_str(), u"DB.ROW", CString(RowText(last)));
      ASSERT_EQ(db.DeleteMessage(last.id), TAMBER_SUCCESS);
      ASSERT_EQ(db.AddMessage(u"Eve", u"eve@example.org", u"Bob", u"intruder", u"", 0, u"Inbox", 0,
                              10, 1, reinterpret_cast<const BYTE*>("x"), nullptr, 0),
                TAMBER_SUCCESS);
      ASSERT_EQ(db.GetLastRowIDInTBWMessages(), last.id);
      db.CloseDB();
    }
    ASSERT_EQ(c.Start(), TAMBER_SUCCESS);
    const auto count = RowCount(p);
    EXPECT_EQ(count.size(), 5u);
    for (const auto& [subject, rows] : count) {
      EXPECT_EQ(rows, 1) << platform::Utf16ToUtf8(subject);
    }
    EXPECT_TRUE(StampsOfOtherRows(p, inbox).empty());
  }
}

// The archived data is deleted on the security page while a cut-off batch's journal is in the
// Data folder, or the archive's files are replaced by another archive's: the journal never acts
// on the new archive, whose every stamp names the message's own row.
TEST(BatchReplayTest, NoJournalOutlivesItsArchive) {
  for (const bool onThePage : {true, false}) {
    SCOPED_TRACE(onThePage ? "deleted on the security page" : "another archive in its place");
    ArchiveProfile p;
    CConnect& c = *p.connect.get();
    const GUID inbox = p.Folder(u"Inbox");
    std::vector<GUID> messages;
    for (int i = 0; i < 5; ++i) messages.push_back(p.AddMail(inbox, Numbered(u"lantern", i), u"x"));
    p.CutOffRun({{inbox, CutAfter::kIndex, 0}});
    ASSERT_TRUE(fs::exists(p.archive / "Data" / "Batch.jnl"));
    c.m_pIndex.reset();
    if (onThePage) {
      ASSERT_EQ(DeleteArchiveData(nullptr, c.m_strArchiveLocation), 1);
      EXPECT_TRUE(CBatchJournalFile::JournalFiles(p.archive / "Data").empty());
    } else {
      for (const auto& entry : fs::directory_iterator(p.archive)) {
        if (entry.path().filename() != "Data") fs::remove_all(entry.path());
      }
      fs::remove(p.archive / "Data" / "1");
      fs::remove(p.archive / "Data" / "GUID.dat");
    }
    // The new archive numbers its rows otherwise than the old one did.
    ASSERT_EQ(p.store->DeleteMessage(messages[0]), S_OK);
    ASSERT_EQ(c.Start(), TAMBER_SUCCESS);
    ASSERT_EQ(c.Start(), TAMBER_SUCCESS);
    EXPECT_EQ(p.Rows().size(), 4u);
    EXPECT_TRUE(StampsOfOtherRows(p, inbox).empty());
  }
}

// A kill while a journal was being written leaves its temporary file: the next run clears it.
TEST(BatchReplayTest, TheTemporaryFileOfAJournalCutOffWhileWrittenIsCleared) {
  ArchiveProfile p;
  const fs::path data = p.archive / "Data";
  fs::create_directories(data);
  // Each writer's own name, and the one name that earlier versions wrote through.
  const char* leftovers[] = {"Batch.jnl.new", "Batch2.jnl.new", "Batch.jnl.Q7rT2a.new"};
  for (const char* name : leftovers) std::ofstream(data / name) << "TAMBER-BATCH 2 ro";
  std::ofstream(data / "notes.new") << "the user's own file";
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  for (const char* name : leftovers) EXPECT_FALSE(fs::exists(data / name)) << name;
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

// Two profiles share the archive; the first is killed after a "rows" journal, before the rows'
// commit, so the ids it names were never stored. While that journal lives the second profile's
// rows take none of them, and the first profile's replay removes no row but its own: every
// message of both has one row that the index finds and that its stamp names, and with "delete
// archived" every message leaves its Inbox with its row.
TEST(SharedArchiveTest, AJournalCutOffBeforeItsCommitTouchesNoRowOfAnotherProfile) {
  for (const bool deleteArchived : {false, true}) {
    SCOPED_TRACE(deleteArchived ? "moved to Deleted Items" : "kept");
    auto setUp = [&](ArchiveProfile& p) {
      p.connect->m_Options.SetDeleteArchived(deleteArchived);
      p.connect->m_Options.SetDeletePermanently(FALSE);
      p.connect->m_Options.SetDeleteBeforeDate(kLimit);
    };
    ArchiveProfile first;
    setUp(first);
    const GUID firstInbox = first.Folder(u"Inbox");
    for (int i = 0; i < 7; ++i)
      first.AddMail(firstInbox, Numbered(u"first", i), u"meadow", u"IPM.Note", kOlder);
    first.CutOffRun({{firstInbox, CutAfter::kRowsJournal, 0}});
    const fs::path journal = first.archive / "Data" / "Batch.jnl";
    ASSERT_TRUE(fs::exists(journal));
    const std::set<std::u16string> named = JournalRows(journal);
    ArchiveProfile second(first.archive);
    setUp(second);
    const GUID secondInbox = second.Folder(u"Inbox");
    for (int i = 0; i < 5; ++i)
      second.AddMail(secondInbox, Numbered(u"second", i), u"meadow", u"IPM.Note", kOlder);
    second.connect->m_uMaxItemsInMailsVector = 2;
    ASSERT_EQ(second.connect->Start(), TAMBER_SUCCESS);
    for (const auto& row : second.Rows()) EXPECT_FALSE(named.count(RowText(row)));

    ASSERT_EQ(first.connect->Start(), TAMBER_SUCCESS);
    EXPECT_TRUE(CBatchJournalFile::UsedSlots(CString::FromUtf8(first.archive.string())).empty());
    const auto count = RowCount(first);
    EXPECT_EQ(count.size(), 12u);
    for (const auto& [subject, rows] : count) {
      EXPECT_EQ(rows, 1) << platform::Utf16ToUtf8(subject);
    }
    EXPECT_EQ(first.Search(u"meadow").size(), 12u);
    if (deleteArchived) {
      EXPECT_TRUE(first.Messages(firstInbox).empty());
      EXPECT_TRUE(second.Messages(secondInbox).empty());
      EXPECT_EQ(first.Messages(first.Folder(u"Deleted Items")).size(), 7u);
      EXPECT_EQ(second.Messages(second.Folder(u"Deleted Items")).size(), 5u);
    } else {
      EXPECT_TRUE(StampsOfOtherRows(first, firstInbox).empty());
      EXPECT_TRUE(StampsOfOtherRows(second, secondInbox).empty());
    }
  }
}

}  // namespace
