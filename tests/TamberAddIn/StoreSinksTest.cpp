// Deletion tracking: archived messages that the user moves into a deleted-items or junk folder,
// through the store sinks the add-in registers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Mapi/MapiUtil.h"
#include "TamberAddIn/CFolderItemsSink.h"
#include "tests/TamberAddIn/RequestFixture.h"

namespace tamber::test {
namespace {

namespace fs = std::filesystem;
using platform::ComPtr;

constexpr ULONGLONG kMarch2024 = 133'550'000'000'000'000ULL;

// Sets one of the two stamps of a message to |text|.
void Restamp(ArchiveProfile& p, const GUID& message, const char16_t* name,
             const std::u16string& text) {
  // Named properties have no fixed tags, so they are asked for on the opened message. A name other
  // than TamberPropGuid selects the info stamp.
  ComPtr<IMessage> opened = p.OpenMessage(message);
  ULONG guidTag = 0, infoTag = 0;
  p.connect->GetTamberPropTags(opened.get(), &guidTag, &infoTag);
  SPropValue value{};
  value.ulPropTag = std::u16string(name) == u"TamberPropGuid" ? guidTag : infoTag;
  // lpszW needs a writable buffer that lasts until SetProps has returned.
  std::u16string copy = text;
  value.Value.lpszW = copy.data();
  ASSERT_EQ(opened->SetProps(1, &value, nullptr), S_OK);
  ASSERT_EQ(opened->SaveChanges(0), S_OK);
}

class StoreSinksTest : public ::testing::Test {
 protected:
  // Both messages exist before Start runs, so the run archives, stamps and indexes them. Finding
  // "lighthouse" twice proves it before a test relies on it. The words alpha and beta later tell
  // the two index entries apart.
  void SetUp() override {
    inbox = p.Folder(u"Inbox");
    deletedItems = p.Folder(u"Deleted Items");
    junk = p.Folder(u"Junk E-mail");
    first = p.AddMail(inbox, u"first harbour", u"lighthouse alpha");
    second = p.AddMail(inbox, u"second harbour", u"lighthouse beta");
    ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
    ASSERT_EQ(p.Search(u"lighthouse").size(), 2u);
  }
  // The sinks are stopped while the profile and its store still exist; p is destroyed only after
  // this.
  void TearDown() override { p.connect->StopSinkMessageStores(); }

  // Moves (or copies) |message| into |folder| and waits until the store has delivered the event.
  GUID Transfer(const GUID& message, const GUID& folder, bool move = true) {
    GUID moved{};
    EXPECT_EQ(p.store->TransferMessage(message, *p.store, folder, move, moved), S_OK);
    // Events arrive on the store's own thread, so without this wait the checks that follow would
    // race with the sink. The returned identifier is the one to use from here on, as the old one
    // names the message at its former place.
    p.store->Notifier().Drain();
    return moved;
  }
  int DeletedCount() {
    int count = 0;
    // Adds up the deleted flags of all rows, so a row that is marked twice still counts once.
    for (const auto& [id, deleted] : DeletedMarks(p)) count += deleted;
    return count;
  }

  ArchiveProfile p;
  GUID inbox{}, deletedItems{}, junk{}, first{}, second{};
};

TEST_F(StoreSinksTest, AMoveIntoAWatchedFolderMarksTheRowRemovesItsIndexEntryAndThenItsStamps) {
  struct Case {
    const char* name;
    BOOL deletedOption, junkOption;
    bool toJunk;
    bool tracked;
  } cases[] = {
      {"into Deleted Items, option on", TRUE, FALSE, false, true},
      {"into Deleted Items, option off", FALSE, TRUE, false, false},
      {"into Junk E-mail, option on", FALSE, TRUE, true, true},
      {"into Junk E-mail, option off", TRUE, FALSE, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveProfile& q = p;
    q.connect->m_Options.SetDeleteMovedToDeletedFolder(c.deletedOption);
    q.connect->m_Options.SetDeleteMovedToJunkFolder(c.junkOption);
    // Stopped and started again so that the sinks begin work under the options just set.
    q.connect->StopSinkMessageStores();
    q.connect->StartSinkMessageStores();
    const int before = DeletedCount();
    const std::u16string info = q.InfoStamp(first);
    const GUID moved = Transfer(first, c.toJunk ? junk : deletedItems);
    // Three separate traces are checked: the mark on the archive row, the entry in the search
    // index and the two stamps on the message at its new place.
    EXPECT_EQ(DeletedCount(), before + (c.tracked ? 1 : 0));
    EXPECT_EQ(q.Search(u"alpha").size(), c.tracked ? 0u : 1u);
    EXPECT_EQ(q.InfoStamp(moved), c.tracked ? u"" : info);
    EXPECT_EQ(q.GuidStamp(moved).empty(), c.tracked);
    first = Transfer(moved, inbox);  // back, for the next case
    if (c.tracked) break;            // the row is deleted now: later cases would see nothing
  }
  // The other message was never touched.
  EXPECT_EQ(p.Search(u"beta").size(), 1u);
}

TEST_F(StoreSinksTest, ACopyIntoAWatchedFolderCountsAsAMove) {
  p.connect->m_Options.SetDeleteMovedToDeletedFolder(TRUE);
  p.connect->StartSinkMessageStores();
  // The original stays in the Inbox, yet its archive row is marked and its index entry goes,
  // because the copy carries the same stamps.
  Transfer(second, deletedItems, /*move=*/false);
  EXPECT_EQ(DeletedCount(), 1);
  EXPECT_EQ(p.Search(u"beta").size(), 0u);
}

TEST_F(StoreSinksTest, MessagesThatAreNotThisArchivesOrNameNoRowAreLeftAlone) {
  p.connect->m_Options.SetDeleteMovedToDeletedFolder(TRUE);
  p.connect->StartSinkMessageStores();
  const GUID unstamped = p.AddMail(inbox, u"never archived", u"plain");
  // An info stamp is a file name, a dot and a row number, so "7.1" means row 1 of file 7. Each
  // case spoils one part of that form, or the archive's own identifier in the other stamp.
  struct Case {
    const char* name;
    const char16_t* stamp;
    const char16_t* text;
  } cases[] = {
      {"another archive", u"TamberPropGuid", u"0123456789ABCDEF0123456789ABCDEF"},
      {"a path in the file name", u"TamberPropInfo", u"..\\..\\victim.1"},
      {"a file name with a separator", u"TamberPropInfo", u"1/2.1"},
      {"a row that is not a number", u"TamberPropInfo", u"1.1 or 1=1"},
      {"no row at all", u"TamberPropInfo", u"1"},
      {"a file that is not there", u"TamberPropInfo", u"7.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GUID message = p.AddMail(inbox, u"copy", u"lighthouse gamma");
    // A stamped copy of an archived message, with one stamp changed.
    Restamp(p, message, u"TamberPropGuid", p.GuidStamp(first));
    // The message first gets both valid stamps of first, so that it would count as that archived
    // message. Only then is one stamp spoilt, which makes that stamp the sole reason for leaving
    // it alone.
    Restamp(p, message, u"TamberPropInfo", p.InfoStamp(first));
    Restamp(p, message, c.stamp, c.text);
    const GUID moved = Transfer(message, deletedItems);
    EXPECT_EQ(DeletedCount(), 0);
    // The row and index entry that the unspoilt stamps point to belong to first, so "alpha" must
    // still be found.
    EXPECT_EQ(p.Search(u"alpha").size(), 1u);
    EXPECT_EQ(p.InfoStamp(moved).empty(), false);
  }
  // The message with no stamps at all is moved last and must change nothing either.
  Transfer(unstamped, deletedItems);
  EXPECT_EQ(DeletedCount(), 0);
  // Looking up a file that is not there must not create it as a side effect.
  EXPECT_FALSE(fs::exists(p.archive / "Data" / "7"));
  EXPECT_FALSE(fs::exists(p.root.path() / "victim.1"));
}

TEST_F(StoreSinksTest, StampsStayWhenTheIndexEntryCannotBeRemovedSoALaterMoveTriesAgain) {
  p.connect->m_Options.SetDeleteMovedToDeletedFolder(TRUE);
  p.connect->StartSinkMessageStores();
  const fs::path index = p.archive / "FastFind.idx";
  const fs::path saved = p.archive / "FastFind.saved";
  fs::rename(index, saved);
  // A directory under the index's name makes opening it fail, while the real index waits unharmed
  // beside it.
  fs::create_directory(index);  // the index cannot be opened
  const GUID moved = Transfer(first, deletedItems);
  // The row is marked although the index step failed. The stamps are kept because they are the
  // only link from the message to its entry, and the next attempt needs them.
  EXPECT_EQ(DeletedCount(), 1);
  EXPECT_FALSE(p.InfoStamp(moved).empty());

  fs::remove(index);
  fs::rename(saved, index);
  // Only a move into a watched folder triggers the sink, so the message goes back to the Inbox
  // first. The second attempt removes the entry, and the count stays 1 because the same row is
  // marked again.
  const GUID back = Transfer(moved, inbox);
  Transfer(back, deletedItems);
  EXPECT_EQ(p.Search(u"alpha").size(), 0u);
  EXPECT_EQ(DeletedCount(), 1);
}

// The store delivers on its own thread while a run may be writing its index: the deletion waits
// for the run's batch through the index's locking and never touches the run's writer.
TEST_F(StoreSinksTest, ADeletionDuringAnIndexBatchWaitsForItAndLeavesTheRunsWriterAlone) {
  p.connect->m_Options.SetDeleteMovedToDeletedFolder(TRUE);
  p.connect->StartSinkMessageStores();
  CIndex* writer = p.connect->m_pIndex.get();
  ASSERT_NE(writer, nullptr);
  ASSERT_EQ(writer->BeginBatch(), 1);
  ASSERT_EQ(writer->AddBuffer(u"1.99", u"ann", u"bob", u"0", u"batch", u"batch words"), 1);
  GUID moved{};
  // Calls the store directly, since Transfer would also drain the events. The deletion waits for
  // the batch that this thread holds open, so draining before CommitBatch would never end.
  ASSERT_EQ(p.store->TransferMessage(first, *p.store, deletedItems, true, moved), S_OK);
  EXPECT_EQ(writer->CommitBatch(), 1);
  p.store->Notifier().Drain();
  // The run's writer is still the same object, and the entry it added in the batch is found beside
  // the removal of "alpha".
  EXPECT_EQ(p.connect->m_pIndex.get(), writer);
  EXPECT_EQ(p.Search(u"batch").size(), 1u);
  EXPECT_EQ(p.Search(u"alpha").size(), 0u);
  EXPECT_EQ(DeletedCount(), 1);
  EXPECT_TRUE(p.InfoStamp(moved).empty());
}

TEST_F(StoreSinksTest, AMessageTheRunMovesToDeletedItemsIsNotMarked) {
  p.connect->m_Options.SetDeleteMovedToDeletedFolder(TRUE);
  p.connect->m_Options.SetDeleteArchived(TRUE);
  // With permanent deletion off, the run moves what it has archived into Deleted Items, the very
  // folder the sinks are watching.
  p.connect->m_Options.SetDeletePermanently(FALSE);
  p.connect->m_Options.SetDeleteBeforeDate(kMarch2024 + 1);
  p.connect->StartSinkMessageStores();
  p.AddMail(inbox, u"third harbour", u"lighthouse delta");
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  // The event of the run's own move must have been delivered, or the count of 0 below would prove
  // nothing.
  p.store->Notifier().Drain();
  // Only the message archived by this run is moved. The two from SetUp were archived earlier and
  // stay in the Inbox, hence one and not three.
  EXPECT_EQ(MailIn(p, deletedItems).size(), 1u);
  EXPECT_EQ(DeletedCount(), 0);
  EXPECT_EQ(p.Search(u"delta").size(), 1u);
}

TEST_F(StoreSinksTest, StoppingTheSinksEndsTheTracking) {
  p.connect->m_Options.SetDeleteMovedToDeletedFolder(TRUE);
  p.connect->StartSinkMessageStores();
  EXPECT_EQ(p.connect->m_vecSinks.size(), 1u);
  p.connect->StopSinkMessageStores();
  EXPECT_TRUE(p.connect->m_vecSinks.empty());
  // Stopping a second time, with the list already empty, must do no harm; TearDown depends on that
  // as well.
  p.connect->StopSinkMessageStores();
  Transfer(first, deletedItems);
  EXPECT_EQ(DeletedCount(), 0);
}

TEST(FolderItemsSinkTest, AnswersOnlyItsInterfacesAndKeepsItsOwnCopyOfTheStoreId) {
  BYTE id[] = {1, 2, 3};
  SBinary storeId{sizeof(id), id};
  ComPtr<CFolderItemsSink> sink(new CFolderItemsSink(storeId, nullptr));
  // Changes the caller's bytes after construction: the sink must still report 1, not 9.
  id[0] = 9;
  EXPECT_EQ(sink->StoreEntryID().cb, 3u);
  EXPECT_EQ(sink->StoreEntryID().lpb[0], 1);
  // Starts as a non-null value, so the null found after the refusal proves that QueryInterface
  // cleared it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(sink->QueryInterface(IID_IMAPISession, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(sink->QueryInterface(IID_IMAPIAdviseSink, &out), S_OK);
  EXPECT_EQ(out, static_cast<IMAPIAdviseSink*>(sink.get()));
  // Gives back the reference that the successful QueryInterface added; the smart pointer still
  // holds its own.
  sink->Release();
  // A detached sink passes nothing on, whatever it is told.
  NOTIFICATION note{};
  // A moved message is just the kind of event the sinks act on, so the quiet result comes from the
  // null owner passed to the constructor and not from the event type.
  note.ulEventType = fnevObjectMoved;
  note.info.obj.ulObjType = MAPI_MESSAGE;
  EXPECT_EQ(sink->OnNotify(1, &note), 0u);
}

}  // namespace
}  // namespace tamber::test
