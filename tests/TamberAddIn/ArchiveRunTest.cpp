// The archiving run over a stand-in mail profile: what is archived once and stamped, what is
// passed over, roll-over, a full database in the middle of a batch, index failures, a batch
// journal that cannot be written, stops and secured archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "Common/SQL/CSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Platform/FastFind/FastFind.h"
#include "Platform/Mapi/MailStore.h"
#include "Platform/Mapi/MapiFaults.h"
#include "Platform/Win32/GlobalMemory.h"
#include "tests/Support/FileSizeLimit.h"
#include "tests/TamberAddIn/ArchiveProfile.h"

namespace {

namespace fs = std::filesystem;
using tamber::test::ArchivedRow;
using tamber::test::ArchiveProfile;

std::map<std::u16string, int> RowsBySubject(const std::vector<ArchivedRow>& rows) {
  std::map<std::u16string, int> count;
  for (const auto& row : rows) ++count[row.subject];
  return count;
}

// The DB.ROW text of each row, sorted, for comparing with the index's hits.
std::vector<std::u16string> SortedRowTexts(const std::vector<ArchivedRow>& rows) {
  std::vector<std::u16string> texts;
  for (const auto& row : rows) {
    texts.push_back(
        CString::FromUtf8(std::to_string(row.file) + "." + std::to_string(row.id)).str());
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

std::vector<std::u16string> Sorted(std::vector<std::u16string> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST(ArchiveRunTest, SelectedMailIsArchivedOnceIndexedAndStampedAndOthersArePassedOver) {
  ArchiveProfile p;
  const GUID inbox = p.Folder(u"Inbox");
  const GUID projects = p.AddFolder(inbox, u"Projects");
  const GUID deep = p.AddFolder(projects, u"Deep");
  const std::vector<GUID> archived = {
      p.AddMail(inbox, u"alpha harbour", u"first lighthouse"),
      p.AddMail(inbox, u"beta harbour", u"second lighthouse"),
      p.AddMail(projects, u"gamma harbour", u"third lighthouse"),
      p.AddMail(deep, u"delta harbour", u"fourth lighthouse"),
  };
  const std::vector<GUID> passedOver = {
      p.AddMail(inbox, u"signed harbour", u"smime", u"IPM.Note.SMIME"),
      p.AddMail(inbox, u"meeting harbour", u"appointment", u"IPM.Appointment"),
      p.AddMail(p.Folder(u"Deleted Items"), u"deleted harbour", u"gone"),
      p.AddMail(p.Folder(u"Junk E-mail"), u"junk harbour", u"spam"),
      p.AddMail(p.Folder(u"Outbox"), u"outbox harbour", u"unsent"),
  };

  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);

  EXPECT_TRUE(fs::exists(p.archive / "FastFind.idx"));
  EXPECT_TRUE(fs::exists(p.archive / "Data" / "1"));
  EXPECT_EQ(fs::file_size(p.archive / "Data" / "GUID.dat"), 64u);
  const auto rows = p.Rows();
  EXPECT_EQ(RowsBySubject(rows), (std::map<std::u16string, int>{{u"alpha harbour", 1},
                                                                {u"beta harbour", 1},
                                                                {u"gamma harbour", 1},
                                                                {u"delta harbour", 1}}));
  EXPECT_EQ(p.Search(u"lighthouse").size(), 4u);
  EXPECT_EQ(p.Search(u"fourth").size(), 1u);
  CString guid;
  ASSERT_EQ(p.connect->ReadArchiveGUID(guid), TAMBER_SUCCESS);
  std::set<std::u16string> infos;
  for (const GUID& message : archived) {
    EXPECT_EQ(p.GuidStamp(message), guid.str());
    infos.insert(p.InfoStamp(message));
  }
  std::set<std::u16string> expectedInfos;
  for (const auto& row : rows) {
    expectedInfos.insert(u"1." + CString::FromUtf8(std::to_string(row.id)).str());
  }
  EXPECT_EQ(infos, expectedInfos);
  for (const GUID& message : passedOver) EXPECT_EQ(p.GuidStamp(message), u"");

  // A second run finds nothing new.
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  EXPECT_EQ(p.Rows().size(), 4u);
  EXPECT_EQ(p.Search(u"lighthouse").size(), 4u);
}

TEST(ArchiveRunTest, ASmallSizeLimitRollsOverAndEveryMessageKeepsOneRow) {
  ArchiveProfile p;
  p.SetCustomOption(u"m_ullMaxDBFileSize", u"150000");
  const GUID inbox = p.Folder(u"Inbox");
  for (int i = 0; i < 40; ++i) {
    p.AddMail(inbox, u"bulk " + CString::FromUtf8(std::to_string(i)).str(),
              ArchiveProfile::RandomText(1500, i) + u"marker");
  }
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  const auto rows = p.Rows();
  ASSERT_EQ(rows.size(), 40u);
  EXPECT_EQ(RowsBySubject(rows).size(), 40u);
  EXPECT_TRUE(fs::exists(p.archive / "Data" / "2"));
  // Every index entry names the file and row that hold the message.
  std::set<std::u16string> rowTexts;
  for (const auto& row : rows) {
    rowTexts.insert(
        CString::FromUtf8(std::to_string(row.file) + "." + std::to_string(row.id)).str());
  }
  const auto hits = p.Search(u"marker");
  EXPECT_EQ(std::set<std::u16string>(hits.begin(), hits.end()), rowTexts);
}

// Counts, at every stamp the run saves, the batch's records and the store's cached rows.
class StampWatcher final : public platform::ComObject<IMAPIAdviseSink> {
 public:
  explicit StampWatcher(ArchiveProfile& profile) : m_profile(profile) {}
  ULONG OnNotify(ULONG, LPNOTIFICATION) override {
    std::lock_guard guard(m_lock);
    ++stamps;
    mostRows = std::max(mostRows, m_profile.store->CachedRowCount());
    return 0;
  }
  std::mutex m_lock;
  int stamps = 0;
  size_t mostRows = 0;

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IMAPIAdviseSink; }

 private:
  ArchiveProfile& m_profile;
};

// A run over many batches of one large folder: while batch after batch is stamped, the store
// never holds more rows than its cache allows, and after the run every record and container of
// the batches is given back.
TEST(ArchiveRunTest, ARunOverManyBatchesHoldsNoMoreThanABatch) {
  ArchiveProfile p;
  const GUID inbox = p.Folder(u"Inbox");
  for (int i = 0; i < 30; ++i) {
    p.AddMail(inbox, u"batch " + CString::FromUtf8(std::to_string(i)).str(),
              ArchiveProfile::RandomText(2000, i));
  }
  p.store->SetRowCacheLimit(4);
  p.connect->m_uMaxItemsInMailsVector = 5;
  auto watcher = platform::MakeCom<StampWatcher>(p);
  const ULONG_PTR connection =
      p.store->Notifier().Advise(std::nullopt, fnevObjectModified, watcher.get());

  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  p.store->Notifier().Drain();
  p.store->Notifier().Unadvise(connection);

  EXPECT_EQ(p.Rows().size(), 30u);
  std::lock_guard guard(watcher->m_lock);
  EXPECT_EQ(watcher->stamps, 30);
  EXPECT_LE(watcher->mostRows, 4u);
  EXPECT_TRUE(p.connect->m_MailsVector.empty());
  EXPECT_TRUE(p.connect->m_WritingBatch.records.empty());
  EXPECT_EQ(p.connect->m_dwMailsVectorSize, 0u);
  EXPECT_EQ(p.connect->m_pPacker, nullptr);
}

TEST(ArchiveRunTest, AFileAtTheSizeLimitWhenABatchStartsTakesNoneOfIt) {
  ArchiveProfile p;
  p.SetCustomOption(u"m_ullMaxDBFileSize", u"1");  // every file is full once it holds a row
  const GUID inbox = p.Folder(u"Inbox");
  for (int i = 0; i < 3; ++i) {
    p.AddMail(inbox, u"tiny " + CString::FromUtf8(std::to_string(i)).str(), u"sparrow");
  }
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  std::set<int> files;
  std::set<std::u16string> rowTexts;
  for (const auto& row : p.Rows()) {
    files.insert(row.file);
    rowTexts.insert(
        CString::FromUtf8(std::to_string(row.file) + "." + std::to_string(row.id)).str());
  }
  EXPECT_EQ(files.size(), 3u);  // one message a file
  const auto hits = p.Search(u"sparrow");
  EXPECT_EQ(std::set<std::u16string>(hits.begin(), hits.end()), rowTexts);
}

// Drives one store's walk with the database capped, so that the file fills in the middle of a
// batch: SQLite then drops the whole transaction, and the whole batch must go into the next file.
TEST(ArchiveRunTest, AFullFileInTheMiddleOfABatchWritesTheWholeBatchIntoTheNextFile) {
  ArchiveProfile p;
  const GUID inbox = p.Folder(u"Inbox");
  std::vector<GUID> messages;
  for (int i = 0; i < 12; ++i) {
    messages.push_back(p.AddMail(inbox, u"full " + CString::FromUtf8(std::to_string(i)).str(),
                                 ArchiveProfile::RandomText(1200, i) + u"needle"));
  }
  CConnect& c = *p.connect.get();
  const CString guid = p.BeginStoreWalk();
  // Room for a few of the batch's messages only (the cap answers the pages in use).
  const int pagesInUse = c.m_SQL.SetMaxPageCount(1);
  ASSERT_GT(pagesInUse, 0);
  ASSERT_GT(c.m_SQL.SetMaxPageCount(pagesInUse + 12), 0);
  auto folder = p.OpenFolder(inbox);
  ASSERT_EQ(c.ReadFolderMessages(folder.get(), guid, u"Personal Folders\\Inbox"), TAMBER_SUCCESS);
  ASSERT_EQ(c.m_MailsVector.size(), 12u);
  EXPECT_EQ(c.ProcessMessagesInMessagesVector(folder.get()), TAMBER_SUCCESS);
  p.EndStoreWalk();

  const auto rows = p.Rows();
  EXPECT_EQ(rows.size(), 12u);
  EXPECT_EQ(RowsBySubject(rows).size(), 12u);
  for (const auto& row : rows) EXPECT_EQ(row.file, 2) << CString(row.subject).ToUtf8();
  for (const GUID& message : messages) {
    EXPECT_EQ(p.InfoStamp(message).substr(0, 2), u"2.");
  }
  EXPECT_EQ(p.Search(u"needle").size(), 12u);
}

// A run cut off after committing a batch and before stamping its originals: the next run
// finishes that batch first, so that no message gets a second row. Two batches can be in flight,
// one being stamped while the next is written, each under a journal of its own.
TEST(ArchiveRunTest, ABatchCutOffBeforeItsStampsIsFinishedWithoutASecondRow) {
  using CutAfter = ArchiveProfile::CutAfter;
  const struct {
    const char* name;
    std::vector<CutAfter> batches;  // how far each batch in flight got
  } cases[] = {
      {"after the rows' commit", {CutAfter::kRows}},
      {"after the index commit", {CutAfter::kIndex}},
      {"while stamping one batch and writing the next", {CutAfter::kIndex, CutAfter::kRows}},
      {"with both batches indexed", {CutAfter::kIndex, CutAfter::kIndex}},
  };
  const char* journals[] = {"Batch.jnl", "Batch2.jnl"};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    ArchiveProfile p;
    const GUID inbox = p.Folder(u"Inbox");
    std::vector<ArchiveProfile::CutBatch> cut;
    std::vector<GUID> messages;
    for (size_t b = 0; b < t.batches.size(); ++b) {
      cut.push_back({b == 0 ? inbox : p.AddFolder(inbox, u"Projects"), t.batches[b]});
      for (int i = 0; i < 7; ++i) {
        messages.push_back(p.AddMail(cut.back().folder,
                                     u"cut " + CString::FromUtf8(std::to_string(b * 10 + i)).str(),
                                     u"compass"));
      }
    }
    p.CutOffRun(cut);
    for (size_t b = 0; b < t.batches.size(); ++b) {
      ASSERT_TRUE(fs::exists(p.archive / "Data" / journals[b]));
    }
    ASSERT_EQ(p.Rows().size(), messages.size());

    CConnect& c = *p.connect.get();
    ASSERT_EQ(c.Start(), TAMBER_SUCCESS);
    for (const char* journal : journals) EXPECT_FALSE(fs::exists(p.archive / "Data" / journal));
    const auto rows = p.Rows();
    EXPECT_EQ(rows.size(), messages.size());
    EXPECT_EQ(RowsBySubject(rows).size(), messages.size());
    EXPECT_EQ(p.Search(u"compass").size(), messages.size());
    CString guid;
    ASSERT_EQ(c.ReadArchiveGUID(guid), TAMBER_SUCCESS);
    for (const GUID& message : messages) EXPECT_EQ(p.GuidStamp(message), guid.str());
  }
}

// Files may not grow past a small size during the run (RLIMIT_FSIZE, as a full disk): the run
// reports the database error, keeps no row without its stamped original, and the next run with
// room archives the rest, each message once.
// Also with small batches, where the batch being written fails while the walk has captured the
// next one: that one is neither written nor stamped.
TEST(ArchiveRunTest, AFullDiskLosesNothingAndSaysSo) {
  for (const UINT batch : {50u, 4u}) {
    SCOPED_TRACE(batch);
    ArchiveProfile p;
    p.connect->m_uMaxItemsInMailsVector = batch;
    const GUID inbox = p.Folder(u"Inbox");
    std::vector<GUID> messages;
    for (int i = 0; i < 30; ++i) {
      messages.push_back(p.AddMail(inbox, u"disk " + CString::FromUtf8(std::to_string(i)).str(),
                                   ArchiveProfile::RandomText(1500, 100 + i) + u"pebble"));
    }
    const auto stamped = [&] {
      size_t count = 0;
      for (const GUID& message : messages) count += p.InfoStamp(message).empty() ? 0 : 1;
      return count;
    };
    int result = 0;
    {
      tamber::test::FileSizeLimit limit(160 * 1024);
      result = p.connect->Start();
    }

    EXPECT_EQ(result, TAMBER_SUCCESS);
    // The error report names what could not be written: the database file, or the index
    // when that reached the limit first.
    const CString said = p.connect->m_strDBErrorText.Get() + p.connect->m_strIndexErrorText.Get();
    EXPECT_TRUE(p.connect->m_strDBErrorText.Get().Find(u"Data") != -1 ||
                p.connect->m_strIndexErrorText.Get().Find(u"index") != -1)
        << said.ToUtf8();
    const auto rowsWhenFull = p.Rows();
    EXPECT_LT(rowsWhenFull.size(), messages.size());
    EXPECT_EQ(rowsWhenFull.size(), stamped());
    // The index holds exactly the archived rows: no entry of a batch that failed.
    EXPECT_EQ(Sorted(p.Search(u"pebble")), SortedRowTexts(rowsWhenFull));

    ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
    const auto rows = p.Rows();
    EXPECT_EQ(rows.size(), messages.size());
    EXPECT_EQ(RowsBySubject(rows).size(), messages.size());
    EXPECT_EQ(stamped(), messages.size());
    EXPECT_EQ(Sorted(p.Search(u"pebble")), SortedRowTexts(rows));
  }
}

// The mail store refuses one message's stamp for a reason of its own (the file cannot be
// written) while the run goes on: the user is told which message and why, not that the store may
// be full; that message is not kept in the archive, and a later run archives it once.
TEST(ArchiveRunTest, AMessageWhoseStampIsRefusedIsNamedWithItsCauseAndArchivedLater) {
  ArchiveProfile p;
  const GUID inbox = p.Folder(u"Inbox");
  for (int i = 0; i < 4; ++i) {
    p.AddMail(inbox, u"ledger " + CString::FromUtf8(std::to_string(i)).str(), u"quill");
  }
  // The stamps are the run's first saves of its messages.
  platform::mapi::MapiFaults::Arm(platform::mapi::FaultPoint::SaveChanges, MAPI_E_NO_ACCESS, 1);
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  platform::mapi::MapiFaults::Reset();
  const CString notice = p.connect->m_strMailStoreErrorText.Get();
  EXPECT_NE(notice.Find(u"access to the message file is denied"), -1) << notice.ToUtf8();
  EXPECT_NE(notice.Find(u"was not archived"), -1) << notice.ToUtf8();
  EXPECT_EQ(notice.Find(u"may be full"), -1) << notice.ToUtf8();
  // The walk takes the folder's messages in no set order: the one named is the one left out.
  const auto rowsBySubject = RowsBySubject(p.Rows());
  int named = 0;
  for (int i = 0; i < 4; ++i) {
    const CString subject = u"ledger " + CString::FromUtf8(std::to_string(i));
    if (notice.Find(u"\"" + subject + u"\"") == -1) continue;
    ++named;
    EXPECT_EQ(rowsBySubject.count(subject.str()), 0u) << subject.ToUtf8();
  }
  EXPECT_EQ(named, 1) << notice.ToUtf8();
  EXPECT_EQ(p.Rows().size(), 3u);

  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  const auto rows = p.Rows();
  EXPECT_EQ(rows.size(), 4u);
  EXPECT_EQ(RowsBySubject(rows).size(), 4u);
  EXPECT_EQ(p.Search(u"quill").size(), 4u);
}

// A message whose file cannot be written (made immutable) is alone in its folder, so that its
// batch holds nothing the store takes: the run passes it over and goes on into every folder
// after it, and the notice names it and the cause. Runs archive nothing twice meanwhile, and the
// first run after it can be written archives it.
TEST(ArchiveRunTest, AMessageAloneInItsBatchThatCannotBeMarkedHoldsUpNoOtherFolder) {
  ArchiveProfile p;
  const GUID inbox = p.Folder(u"Inbox");
  const GUID lonely = p.AddFolder(inbox, u"A");
  std::vector<GUID> others;
  const auto fill = [&](const GUID& folder, const std::u16string& name, int count) {
    for (int i = 0; i < count; ++i) {
      others.push_back(p.AddMail(folder, name + u"-" + CString::FromUtf8(std::to_string(i)).str(),
                                 u"cobble"));
    }
  };
  fill(inbox, u"inbox", 20);
  const GUID lone = p.AddMail(lonely, u"lone-0", u"cobble");
  fill(p.AddFolder(inbox, u"B"), u"b", 5);
  fill(p.AddFolder(inbox, u"C"), u"c", 5);
  fill(p.AddFolder(p.store->RootFolder(), u"Later"), u"later", 5);
  const auto expectEachOnceBut = [&](const std::u16string& left) {
    const auto rows = RowsBySubject(p.Rows());
    EXPECT_EQ(rows.size(), others.size() + (left.empty() ? 1 : 0));
    for (const auto& [subject, count] : rows) {
      EXPECT_EQ(count, 1) << CString(subject).ToUtf8();
      EXPECT_NE(subject, left);
    }
    EXPECT_EQ(std::count_if(others.begin(), others.end(),
                            [&](const GUID& message) { return !p.InfoStamp(message).empty(); }),
              static_cast<std::ptrdiff_t>(others.size()));
  };

  platform::mapi::MapiFaults::RefuseSaves(lone, MAPI_E_NO_ACCESS);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(p.connect->Start(), TAMBER_SUCCESS);
    const CString notice = p.connect->m_strMailStoreErrorText.Get();
    EXPECT_NE(notice.Find(u"\"lone-0\""), -1) << notice.ToUtf8();
    EXPECT_NE(notice.Find(u"access to the message file is denied"), -1) << notice.ToUtf8();
    EXPECT_EQ(notice.Find(u"may be full"), -1) << notice.ToUtf8();
    expectEachOnceBut(u"lone-0");
    EXPECT_EQ(p.InfoStamp(lone), u"");
  }
  platform::mapi::MapiFaults::Reset();

  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  EXPECT_TRUE(p.connect->m_strMailStoreErrorText.IsEmpty());
  expectEachOnceBut(u"");
  EXPECT_NE(p.InfoStamp(lone), u"");
  EXPECT_EQ(p.Search(u"cobble").size(), others.size() + 1);
}

// An index entry left behind by a batch that failed (or by anything else) names a row number
// that the database gives out again once the row is gone: the entry must not find the message
// that gets the number next.
TEST(ArchiveRunTest, AnEntryLeftFromAnEarlierRowNeverFindsTheMessageThatTakesItsNumber) {
  ArchiveProfile p;
  fs::create_directories(p.archive);
  {
    void* writer = nullptr;
    ASSERT_EQ(BW_CreateFastFindIndexWriter(&writer, p.archive.c_str(), 0, 1), BW_FF_OK);
    const char16_t* names[] = {u"DB.ROW", u"SUBJECT", u"ALL", nullptr};
    const char16_t* values[] = {u"1.1", u"obsolete", u"words of a message long gone", nullptr};
    const int flags[] = {1, 3, 3, 0};
    ASSERT_EQ(BW_FastFindAddBufferToIndexer(writer, names, values, flags), BW_FF_OK);
    BW_FastFindCloseIndexWriter(writer);
  }
  p.AddMail(p.Folder(u"Inbox"), u"fresh news", u"current words");
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  const auto rows = p.Rows();
  ASSERT_EQ(SortedRowTexts(rows), std::vector<std::u16string>{u"1.1"});
  EXPECT_EQ(p.Search(u"obsolete"), std::vector<std::u16string>{});
  EXPECT_EQ(p.Search(u"current"), std::vector<std::u16string>{u"1.1"});
}

TEST(ArchiveRunTest, IndexEntriesThatCannotBeWrittenLeaveNoRowsAndNoStamps) {
  ArchiveProfile p;
  const GUID inbox = p.Folder(u"Inbox");
  const GUID first = p.AddMail(inbox, u"early", u"anchor");
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  ASSERT_EQ(p.Rows().size(), 1u);

  // The index's journal cannot be made: every entry of the next batch fails.
  fs::create_directory(p.archive / "FastFind.idx-journal");
  const GUID second = p.AddMail(inbox, u"late one", u"anchor");
  const GUID third = p.AddMail(inbox, u"late two", u"anchor");
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  EXPECT_EQ(p.Rows().size(), 1u);
  EXPECT_EQ(p.GuidStamp(second), u"");
  EXPECT_EQ(p.InfoStamp(third), u"");

  fs::remove(p.archive / "FastFind.idx-journal");
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  EXPECT_EQ(RowsBySubject(p.Rows()),
            (std::map<std::u16string, int>{{u"early", 1}, {u"late one", 1}, {u"late two", 1}}));
  EXPECT_EQ(p.Search(u"anchor").size(), 3u);
  EXPECT_NE(p.InfoStamp(first), u"");
  EXPECT_NE(p.InfoStamp(third), u"");
}

// The journal of a batch cannot be written (its files' names are taken by folders): the batch's
// rows are not committed, since no journal would name them for a run that a kill cut off. The
// run ends and says which record could not be written; once it can be, every message is
// archived once.
TEST(ArchiveRunTest, ABatchWhoseJournalCannotBeWrittenIsNotStoredAndTheRunSaysSo) {
  ArchiveProfile p;
  const GUID inbox = p.Folder(u"Inbox");
  std::vector<GUID> messages;
  for (int i = 0; i < 3; ++i) {
    messages.push_back(
        p.AddMail(inbox, u"tally " + CString::FromUtf8(std::to_string(i)).str(), u"abacus"));
  }
  const fs::path data = p.archive / "Data";
  for (const char* name : {"Batch.jnl", "Batch2.jnl"}) fs::create_directories(data / name / "x");
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  EXPECT_TRUE(p.Rows().empty());
  EXPECT_TRUE(p.Search(u"abacus").empty());
  for (const GUID& message : messages) EXPECT_EQ(p.InfoStamp(message), u"");
  const CString notice = p.connect->m_strDBErrorText.Get();
  EXPECT_NE(notice.Find(u"Data/Batch.jnl, could not be written"), -1) << notice.ToUtf8();

  for (const char* name : {"Batch.jnl", "Batch2.jnl"}) fs::remove_all(data / name);
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  EXPECT_EQ(RowsBySubject(p.Rows()).size(), 3u);
  EXPECT_EQ(p.Rows().size(), 3u);
  EXPECT_EQ(p.Search(u"abacus").size(), 3u);
  for (const GUID& message : messages) EXPECT_NE(p.InfoStamp(message), u"");
}

TEST(ArchiveRunTest, AStopRequestEndsTheWalkAtTheNextMessageAndEntersNoFurtherFolder) {
  ArchiveProfile p;
  const GUID inbox = p.Folder(u"Inbox");
  const GUID sub = p.AddFolder(inbox, u"Later");
  for (int i = 0; i < 5; ++i) {
    p.AddMail(inbox, u"stop " + CString::FromUtf8(std::to_string(i)).str(), u"x");
  }
  p.AddMail(sub, u"below", u"x");
  CConnect& c = *p.connect.get();
  const CString guid = p.BeginStoreWalk();
  c.m_bActiveManualRun = TRUE;
  c.m_bStopManualRun = TRUE;
  auto folder = p.OpenFolder(inbox);
  CFolderTree selection = *c.m_Options.GetSelectedFolders();
  // Capture gives up the message in hand on a stop, so the walk ends with it.
  EXPECT_EQ(c.ReadFolder(folder.get(), guid, c.m_strCurrentStoreID, u"Inbox", &selection), 2);
  EXPECT_TRUE(c.m_MailsVector.empty());
  EXPECT_EQ(c.ProcessMessagesInMessagesVector(folder.get()), TAMBER_SUCCESS);
  p.EndStoreWalk();
  EXPECT_TRUE(p.Rows().empty());

  // Stopped before the run reaches any folder: nothing; released: all of it, once each.
  ASSERT_EQ(c.Start(), TAMBER_SUCCESS);
  EXPECT_TRUE(p.Rows().empty());
  c.m_bStopManualRun = FALSE;
  ASSERT_EQ(c.Start(), TAMBER_SUCCESS);
  EXPECT_EQ(RowsBySubject(p.Rows()).size(), 6u);
  EXPECT_EQ(p.Rows().size(), 6u);
}

TEST(ArchiveRunTest, SecuredArchiveNeedsItsPasscodeAndStoresNothingInTheClear) {
  ArchiveProfile p;
  const GUID inbox = p.Folder(u"Inbox");
  p.AddMail(inbox, u"secret plans", u"classified body text");

  // Secured without a passcode: refused, nothing written unsecured.
  p.connect->m_Options.SetSecure(TRUE);
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  EXPECT_TRUE(p.Rows().empty());
  EXPECT_FALSE(p.connect->m_strDBErrorText.IsEmpty());

  ASSERT_TRUE(p.connect->m_Options.SetPasscode(u"open sesame"));
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  const auto rows = p.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].flags & TAMBER_FLAG_SECURED);
  EXPECT_TRUE(rows[0].flags & TAMBER_FLAG_ZIPPED);
  EXPECT_EQ(p.Search(u"classified").size(), 1u);

  CSQL db;
  ASSERT_EQ(db.OpenDB(CString::FromUtf8((p.archive / "Data" / "1").string())), TAMBER_SUCCESS);
  HGLOBAL data = nullptr;
  EXPECT_EQ(db.GetMsgDataBin(rows[0].id, &data, u"wrong key"), TAMBER_ERROR_WRONG_PASSWORD);
  ASSERT_EQ(db.GetMsgDataBin(rows[0].id, &data, p.connect->m_SecurityOptions.strArchiveKey),
            TAMBER_SUCCESS);
  GlobalFree(data);
  db.CloseDB();

  // Another passcode does not open the stored key: the run ends before writing.
  p.AddMail(inbox, u"more secrets", u"x");
  ASSERT_TRUE(p.connect->m_Options.SetPasscode(u"wrong guess"));
  p.connect->m_SecurityOptions = SECURITY_OPTIONS{};
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  EXPECT_EQ(p.Rows().size(), 1u);
  EXPECT_FALSE(p.connect->m_strDBErrorText.IsEmpty());
}

}  // namespace

namespace {

TEST(ArchiveRunTest, AfterTheDataWereDeletedNoLaterStartEmptiesTheNewIndex) {
  // The security page deleted the archived data: the user options say so until a new index
  // exists. Whatever the flag's file says at a later start, an index whose rows exist stays.
  const struct {
    const char* what;
    bool flagWrittenBack;  // an option set that still held the flag saved it again after the run
  } cases[] = {{"the flag as the deletion left it", false},
               {"the flag saved again after the run", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveProfile p;
    const CString userOptions = CString::FromUtf8((p.root.path() / "usroptions.vqx").string());
    p.connect->m_strUserOptionsPath = userOptions;
    p.connect->m_Options.SetDataDeleted(TRUE);
    ASSERT_TRUE(p.connect->m_Options.SaveUserOptions(userOptions));
    const GUID inbox = p.Folder(u"Inbox");
    for (const char16_t* subject : {u"alpha quay", u"beta quay", u"gamma quay"})
      p.AddMail(inbox, subject, u"moorings");
    ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
    ASSERT_EQ(p.Search(u"moorings").size(), 3u);
    if (c.flagWrittenBack) {
      COptions stale;
      ASSERT_TRUE(stale.LoadUserOptions(userOptions));
      stale.SetDataDeleted(TRUE);
      ASSERT_TRUE(stale.SaveUserOptions(userOptions));
    }
    // Three starts of the mail client, each with Archive Now.
    for (int start = 0; start < 3; ++start) {
      SCOPED_TRACE(start);
      p.connect->m_pIndex.reset();
      ASSERT_TRUE(p.connect->m_Options.LoadUserOptions(userOptions));
      p.connect->OpenArchiveIndex();
      ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
      EXPECT_EQ(p.Rows().size(), 3u);
      EXPECT_EQ(Sorted(p.Search(u"moorings")), SortedRowTexts(p.Rows()));
    }
    COptions saved;
    ASSERT_TRUE(saved.LoadUserOptions(userOptions));
    EXPECT_FALSE(saved.IsDataDeleted());
  }
}

TEST(FolderSelectionTest, AFolderFindsItsSelectionNodeByEntryIdentifierAndByNameOnlyWithoutOne) {
  CFolderTree root(tag_FOLDER{u"Personal Folders", TRUE, u"", u""});
  root.AddChild(tag_FOLDER{u"Projects", TRUE, u"", u"AA01"});
  root.AddChild(tag_FOLDER{u"Projects", FALSE, u"", u"BB02"});  // a same-name sibling
  root.AddChild(tag_FOLDER{u"Old", TRUE, u"", u""});            // from an older selection
  const struct {
    const char16_t* entryID;
    const char16_t* name;
    int expected;
  } cases[] = {
      {u"AA01", u"Projects", 0},  {u"BB02", u"Projects", 1},  // not the first of that name
      {u"AA01", u"Renamed", 0},    // renamed since the selection was made
      {u"CC03", u"Projects", -1},  // another folder of that name: not selected by the name
      {u"DD04", u"Old", 2},        // no identifier kept: the name decides
      {u"", u"Old", 2},           {u"EE05", u"Missing", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CConnect::FindSelectionNode(&root, c.entryID, c.name), c.expected)
        << CString(c.entryID).ToUtf8() << " " << CString(c.name).ToUtf8();
  }
  EXPECT_EQ(CConnect::FindSelectionNode(nullptr, u"AA01", u"Projects"), -1);
}

}  // namespace
