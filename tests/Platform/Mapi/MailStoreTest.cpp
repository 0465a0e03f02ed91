// The folder-based store through its MAPI interfaces: a profile filled with the fixture corpus,
// named ids across messages, the folder walk's restriction, notifications and busy tables, and
// the search key a message keeps wherever it is moved or copied.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "Platform/Mapi/InternetMessageTags.h"
#include "Platform/Mapi/MapiFaults.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/MsgFileIo.h"
#include "Platform/Mapi/MsgStore.h"
#include "Platform/Mapi/StoreEntryId.h"
#include "Platform/Mapi/StoreMessage.h"
#include "tests/Support/TestRoot.h"

namespace platform::mapi {
namespace {
namespace fs = std::filesystem;

// A named property is identified by its set and its name together. The stamp, the names saved in
// place and the name in the fault test all use this set, so they get ids from the same space of
// names.
constexpr GUID kTamberSet = {
    0x6CE91986, 0xB3C4, 0x2E2C, {0xD5, 0x1E, 0x04, 0x4D, 0x4B, 0x0E, 0xF4, 0x86}};

// Keeps a copy of each event it is told of, so that a test can look at them after the
// notifications themselves are gone.
class RecordingSink final : public ComObject<IMAPIAdviseSink> {
 public:
  ULONG OnNotify(ULONG count, LPNOTIFICATION notifications) override {
    // Notifications may arrive on another thread than the test's, so the list is filled under the
    // lock that the test also takes before reading it.
    std::lock_guard guard(lock);
    for (ULONG i = 0; i < count; ++i) {
      const auto& obj = notifications[i].info.obj;
      // The ids point into memory that belongs to the caller, so their bytes are copied. An event
      // without one of the ids, such as a creation without an old id, gets an empty value.
      auto bytes = [](ULONG cb, LPENTRYID id) {
        return id ? Bytes(reinterpret_cast<BYTE*>(id), reinterpret_cast<BYTE*>(id) + cb) : Bytes{};
      };
      events.push_back({notifications[i].ulEventType, obj.ulObjType,
                        bytes(obj.cbEntryID, obj.lpEntryID), bytes(obj.cbParentID, obj.lpParentID),
                        bytes(obj.cbOldID, obj.lpOldID),
                        bytes(obj.cbOldParentID, obj.lpOldParentID)});
    }
    return 0;
  }
  std::mutex lock;
  std::vector<ObjectEvent> events;

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IMAPIAdviseSink; }
};

// Builds a new profile on disk for each test and logs on to it. Tests that want to see what was
// really written drop both session and store and call Logon again.
class MailStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The armed faults are static state shared by the whole process. Clearing them before and
    // after each test keeps one that was not used up from hitting the next test.
    MapiFaults::Reset();
    profile = root.path() / "profile";
    ASSERT_EQ(CreateMailProfile(profile, u"Personal Folders"), S_OK);
    Logon();
  }
  void TearDown() override { MapiFaults::Reset(); }
  // Also called in the middle of tests. The caller has to reset session and store first; a
  // reference that is still held would keep the old objects and what they remember alive.
  void Logon() {
    IMAPISession* raw = nullptr;
    ASSERT_EQ(MapiSession::Logon(profile, &raw), S_OK);
    session = ComPtr<MapiSession>(static_cast<MapiSession*>(raw));
    store = session->DefaultStore();
    ASSERT_TRUE(store);
  }
  // Looks only at the folders directly below the root, where Inbox, Sent Items and Deleted Items
  // are found. An unknown name fails the test and yields GUID_NULL.
  GUID FolderNamed(const std::u16string& name) {
    for (const GUID& child : store->ChildFolders(store->RootFolder())) {
      if (UnicodeOf(store->FolderProps(child)[PROP_ID(PR_DISPLAY_NAME_W)]) == name) return child;
    }
    ADD_FAILURE() << "no folder";
    return GUID_NULL;
  }
  // Opens the folder through the session by its entry id, the way a client does, rather than
  // building the object directly. The type that comes back is checked before the cast below
  // depends on it.
  ComPtr<IMAPIFolder> OpenFolder(const GUID& folder) {
    Bytes id = store->EntryIdOf(EntryKind::Folder, folder);
    ComPtr<IUnknown> object;
    ULONG type = 0;
    EXPECT_EQ(
        session->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()),
                           nullptr, MAPI_BEST_ACCESS, &type, object.Out()),
        S_OK);
    EXPECT_EQ(type, MAPI_FOLDER);
    // Detach gives up the pointer without releasing it, so the reference passes to the returned
    // pointer.
    return ComPtr<IMAPIFolder>(static_cast<IMAPIFolder*>(object.Detach()));
  }
  // A new message in `folder` with the given class and, unless empty, a TamberPropGuid stamp.
  Bytes AddMessage(IMAPIFolder* folder, const std::u16string& messageClass,
                   const std::u16string& stamp) {
    // The message is created, given its properties, saved, and only then asked for its entry id,
    // which is what the tests use to find it again.
    ComPtr<IMessage> message;
    EXPECT_EQ(folder->CreateMessage(nullptr, 0, message.Out()), S_OK);
    std::vector<SPropValue> values;
    SPropValue cls{};
    cls.ulPropTag = PR_MESSAGE_CLASS_W;
    // MAPI values hold a pointer to writable text, which the const parameter cannot give; the copy
    // has to live until SetProps has returned.
    std::u16string clsText = messageClass;
    cls.Value.lpszW = clsText.data();
    values.push_back(cls);
    // Declared outside the if, because the value pushed below points at this text and SetProps
    // reads it after that block has ended.
    std::u16string stampText = stamp;
    if (!stamp.empty()) {
      SPropValue value{};
      value.ulPropTag = StampTag(message.get());
      value.Value.lpszW = stampText.data();
      values.push_back(value);
    }
    EXPECT_EQ(message->SetProps(static_cast<ULONG>(values.size()), values.data(), nullptr), S_OK);
    // Until this call the folder does not list the message; the fault test below finds the folder
    // empty after a save that failed.
    EXPECT_EQ(message->SaveChanges(0), S_OK);
    LPSPropValue id = nullptr;
    EXPECT_EQ(HrGetOneProp(message.get(), PR_ENTRYID, &id), S_OK);
    // The id is copied out before the buffer that holds it is freed.
    Bytes bytes(id->Value.bin.lpb, id->Value.bin.lpb + id->Value.bin.cb);
    MAPIFreeBuffer(id);
    return bytes;
  }
  // Narrows `table` to the messages of class `messageClass`.
  void RestrictToClass(IMAPITable* table, std::u16string messageClass) {
    // The restriction and the text it points to live only as long as this call, while the tests
    // read the rows afterwards. The class must match as a whole: IPM.Note does not let
    // IPM.Note.SMIME through.
    SPropValue classValue{};
    classValue.ulPropTag = PR_MESSAGE_CLASS_W;
    classValue.Value.lpszW = messageClass.data();
    SRestriction restriction{};
    restriction.rt = RES_PROPERTY;
    restriction.res.resProperty = {RELOP_EQ, PR_MESSAGE_CLASS_W, &classValue};
    EXPECT_EQ(table->Restrict(&restriction, 0), S_OK);
  }
  // The PR_ENTRYID of every row from the table's cursor on, in the table's order.
  std::vector<Bytes> RowIds(IMAPITable* table) {
    // With a single column set, the id is the first property of each row, which is what the loop
    // relies on. The narrowing stays on the table after the call.
    SPropTagArray columns{1, {PR_ENTRYID}};
    EXPECT_EQ(table->SetColumns(&columns, 0), S_OK);
    // The count is taken after any restriction the caller has set, so one query asks for as many
    // rows as can be left.
    ULONG count = 0;
    EXPECT_EQ(table->GetRowCount(0, &count), S_OK);
    LPSRowSet rows = nullptr;
    EXPECT_EQ(table->QueryRows(static_cast<LONG>(count), 0, &rows), S_OK);
    std::vector<Bytes> ids;
    // The null check keeps a failed query from being read; the failure has already been recorded
    // above.
    for (ULONG i = 0; rows && i < rows->cRows; ++i) {
      const SBinary& bin = rows->aRow[i].lpProps[0].Value.bin;
      ids.emplace_back(bin.lpb, bin.lpb + bin.cb);
    }
    FreeProws(rows);
    return ids;
  }
  // Asks for the id of the stamp's name and has one assigned if the store has none yet. Because
  // ids hold for the whole store, the tag may be asked from a folder and then used on its
  // messages.
  ULONG StampTag(IMAPIProp* object) {
    GUID set = kTamberSet;
    std::u16string name = u"TamberPropGuid";
    MAPINAMEID entry{&set, MNID_STRING, {}};
    entry.Kind.lpwstrName = name.data();
    LPMAPINAMEID names[] = {&entry};
    LPSPropTagArray tags = nullptr;
    EXPECT_EQ(object->GetIDsFromNames(1, names, MAPI_CREATE, &tags), S_OK);
    // Ids looked up by name come without a property type, so the type is put in here: an id of
    // 0x8005 becomes the tag 0x8005001F.
    ULONG tag = CHANGE_PROP_TYPE(tags->aulPropTag[0], PT_UNICODE);
    MAPIFreeBuffer(tags);
    return tag;
  }

  // Declared first and so destroyed last: the store and the session are released before the
  // directory that holds their files.
  tamber::test::TestRoot root;
  fs::path profile;
  ComPtr<MapiSession> session;
  std::shared_ptr<MailStore> store;
};

TEST_F(MailStoreTest, ImportedCorpusReopensWithEveryPropertyEqual) {
  GUID inbox = FolderNamed(u"Inbox");
  std::vector<std::pair<fs::path, GUID>> imported;
  for (const auto& entry : fs::directory_iterator(tamber::test::FixturesDir() / "msg")) {
    if (entry.path().extension() != ".msg") continue;
    GUID id;
    ASSERT_EQ(store->ImportMessageFile(entry.path(), inbox, id), S_OK) << entry.path();
    imported.emplace_back(entry.path(), id);
  }
  // Without this, an empty fixture directory would let the test pass without having compared
  // anything.
  ASSERT_FALSE(imported.empty());
  session.Reset();
  store.reset();
  Logon();  // a fresh session reads everything from disk again
  for (const auto& [file, id] : imported) {
    MessageData original, reopened;
    // Receives the names from each file that is read. The ids of named properties in it belong to
    // the file and need not be the ids the store uses.
    NamedPropertyMap fileNames;
    ASSERT_EQ(ReadMessageFile(file, original, fileNames), S_OK);
    ComPtr<IMessage> message;
    ASSERT_EQ(StoreMessage::Open(store, id, inbox, true, message.Out()), S_OK) << file;
    // Save through the store and read back: the file's named properties keep their names.
    ASSERT_EQ(static_cast<StoreMessage*>(message.get())->SaveChanges(0), S_OK);
    ASSERT_EQ(ReadMessageFile(*store->MessageFile(id), reopened, fileNames), S_OK);
    EXPECT_EQ(reopened.recipients.size(), original.recipients.size()) << file;
    EXPECT_EQ(reopened.attachments.size(), original.attachments.size()) << file;
    for (const auto& [propId, value] : original.props) {
      // A named property may have another id in the saved file than in the original, so comparing
      // by id would set unrelated values side by side. PR_HASATTACH is left out as well.
      if (propId >= kFirstNamedId || propId == PROP_ID(PR_HASATTACH)) continue;
      auto found = reopened.props.find(propId);
      // Fatal, because the next line reads through the iterator. The comparison runs from the
      // original to the saved file only, so properties added by the store do not fail it.
      ASSERT_NE(found, reopened.props.end()) << file << " " << std::hex << propId;
      EXPECT_EQ(found->second, value) << file << " " << std::hex << propId;
    }
  }
}

TEST_F(MailStoreTest, NamedIdsAreStoreWide) {
  auto inbox = OpenFolder(FolderNamed(u"Inbox"));
  auto sent = OpenFolder(FolderNamed(u"Sent Items"));
  ComPtr<IMessage> first, second;
  ASSERT_EQ(inbox->CreateMessage(nullptr, 0, first.Out()), S_OK);
  ASSERT_EQ(sent->CreateMessage(nullptr, 0, second.Out()), S_OK);
  ULONG tag = StampTag(first.get());
  // The same name must give the same id on another message, in another folder and on a folder
  // itself; a restriction built with a folder's tag would otherwise miss the messages' stamps.
  EXPECT_EQ(StampTag(second.get()), tag);
  EXPECT_EQ(StampTag(inbox.get()), tag);
  session.Reset();
  store.reset();
  Logon();
  auto again = OpenFolder(FolderNamed(u"Inbox"));
  EXPECT_EQ(StampTag(again.get()), tag);  // the map was written with the store
}

TEST_F(MailStoreTest, RestrictionPassesWhatTheFolderWalkNeeds) {
  auto inbox = OpenFolder(FolderNamed(u"Inbox"));
  // Five messages cover the ways through the filter: no stamp, another stamp, the excluded stamp,
  // a longer class that begins the same, and an unrelated class. Only the first two may pass.
  Bytes unstamped = AddMessage(inbox.get(), u"IPM.Note", u"");
  Bytes other = AddMessage(inbox.get(), u"IPM.Note", u"OTHERARCHIVE");
  AddMessage(inbox.get(), u"IPM.Note", u"THISARCHIVE");
  AddMessage(inbox.get(), u"IPM.Note.SMIME", u"");
  AddMessage(inbox.get(), u"IPM.Appointment", u"");

  std::u16string archive = u"THISARCHIVE", noteClass = u"IPM.Note";
  SPropValue stampValue{}, classValue{};
  stampValue.ulPropTag = StampTag(inbox.get());
  stampValue.Value.lpszW = archive.data();
  classValue.ulPropTag = PR_MESSAGE_CLASS_W;
  classValue.Value.lpszW = noteClass.data();
  SRestriction parts[2]{};
  parts[0].rt = RES_PROPERTY;
  // A message without the stamp counts as unequal to it and passes. The walk depends on this,
  // since a message that was not archived before has no stamp at all.
  parts[0].res.resProperty = {RELOP_NE, stampValue.ulPropTag, &stampValue};
  parts[1].rt = RES_PROPERTY;
  parts[1].res.resProperty = {RELOP_EQ, PR_MESSAGE_CLASS_W, &classValue};
  SRestriction both{};
  both.rt = RES_AND;
  both.res.resAnd = {2, parts};

  ComPtr<IMAPITable> table;
  ASSERT_EQ(inbox->GetContentsTable(0, table.Out()), S_OK);
  ASSERT_EQ(table->Restrict(&both, 0), S_OK);
  std::vector<Bytes> ids = RowIds(table.get());
  // The number is checked along with the two ids, so a third row that slipped through is noticed
  // as well.
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(std::find(ids.begin(), ids.end(), unstamped), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), other), ids.end());
}

// Rows without the first key come first, strings order without regard to case, the second key
// breaks ties in its own direction, and a later restriction keeps the order.
TEST_F(MailStoreTest, SortedTableReadsInSortOrderAndKeepsItWhenRestricted) {
  auto inbox = OpenFolder(FolderNamed(u"Inbox"));
  // Added in an order that differs from the sorted one, with mixed case, so neither the order of
  // arrival nor a comparison by character codes gives the expected result.
  Bytes beta = AddMessage(inbox.get(), u"IPM.Note", u"beta");
  Bytes gamma = AddMessage(inbox.get(), u"IPM.Note", u"Gamma");
  Bytes alphaNote = AddMessage(inbox.get(), u"IPM.Note", u"Alpha");
  Bytes unstamped = AddMessage(inbox.get(), u"IPM.Note", u"");
  Bytes alphaAppointment = AddMessage(inbox.get(), u"IPM.Appointment", u"alpha");

  ComPtr<IMAPITable> table;
  ASSERT_EQ(inbox->GetContentsTable(0, table.Out()), S_OK);
  // SSortOrderSet ends in an array of variable length, so a block of the right size for two keys
  // is set aside and viewed as the structure.
  std::vector<std::uint8_t> block(CbNewSSortOrderSet(2));
  auto* order = reinterpret_cast<SSortOrderSet*>(block.data());
  order->cSorts = 2;
  order->aSort[0] = {StampTag(inbox.get()), TABLE_SORT_ASCEND};
  order->aSort[1] = {PR_MESSAGE_CLASS_W, TABLE_SORT_DESCEND};
  ASSERT_EQ(table->SortTable(order, 0), S_OK);
  // "Alpha" and "alpha" are equal without regard to case, so the class decides between them: in
  // descending order IPM.Note comes before IPM.Appointment. The message without a stamp leads.
  EXPECT_EQ(RowIds(table.get()),
            (std::vector<Bytes>{unstamped, alphaNote, alphaAppointment, beta, gamma}));

  // Restricting also puts the cursor back to the start, which the second reading needs after the
  // first one ran to the end. Only the appointment drops out and the others keep their places.
  RestrictToClass(table.get(), u"IPM.Note");
  EXPECT_EQ(RowIds(table.get()), (std::vector<Bytes>{unstamped, alphaNote, beta, gamma}));
}

// A folder's contents table as the archiving run reads it (entry ids of the unarchived notes):
// the store keeps no more rows than its cache limit, however many messages the folder holds, so
// a run's memory does not grow with the mailbox. A message deleted after the table was opened and
// before it was read is left out rather than served from a copy of the whole folder.
TEST_F(MailStoreTest, ContentsTableOfALargeFolderHoldsNoWholeRowsBeyondTheCacheLimit) {
  // Four rows against twelve messages: reading the folder has to go past the limit, so a table
  // that kept all its rows would show in the count at the end.
  store->SetRowCacheLimit(4);
  auto inbox = OpenFolder(FolderNamed(u"Inbox"));
  std::vector<Bytes> added;
  for (int i = 0; i < 12; ++i) added.push_back(AddMessage(inbox.get(), u"IPM.Note", u""));

  ComPtr<IMAPITable> table;
  // Opened before the deletion, so the table already covers the message that is about to
  // disappear.
  ASSERT_EQ(inbox->GetContentsTable(0, table.Out()), S_OK);
  // Points into the last element of the list, which is why that element is removed only after the
  // deletion is done.
  SBinary gone{static_cast<ULONG>(added.back().size()), added.back().data()};
  ENTRYLIST list{1, &gone};
  ASSERT_EQ(inbox->DeleteMessages(&list, 0, nullptr, 0), S_OK);
  SPropTagArray columns{1, {PR_ENTRYID}};
  ASSERT_EQ(table->SetColumns(&columns, 0), S_OK);
  // The class is not among the selected columns, so the filter has to get it from the message and
  // not from the row it will return.
  RestrictToClass(table.get(), u"IPM.Note");
  std::vector<Bytes> ids = RowIds(table.get());

  added.pop_back();
  // No sort order was asked for, so both lists are put in the same order before they are compared.
  std::sort(ids.begin(), ids.end());
  std::sort(added.begin(), added.end());
  EXPECT_EQ(ids, added);
  EXPECT_LE(store->CachedRowCount(), 4u);
}

// The store remembers the folders of a few recently used messages only; every other message is
// found on the disk, also after another process moved its file to another folder.
TEST_F(MailStoreTest, MessagesBeyondTheFolderCacheAreFoundOnTheDisk) {
  // Three remembered folders against sixteen messages, so most lookups cannot be answered from
  // memory.
  store->SetFolderCacheLimit(3);
  const GUID inboxId = FolderNamed(u"Inbox");
  const GUID sentId = FolderNamed(u"Sent Items");
  auto inbox = OpenFolder(inboxId);
  auto sent = OpenFolder(sentId);
  std::vector<std::pair<Bytes, GUID>> added;
  for (int i = 0; i < 8; ++i) {
    added.emplace_back(AddMessage(inbox.get(), u"IPM.Note", u""), inboxId);
    added.emplace_back(AddMessage(sent.get(), u"IPM.Note", u""), sentId);
  }
  // The first message, long out of the cache, moved behind the store's back.
  const GUID moved = StoreEntryId::Decode(added.front().first)->object;
  const fs::path from = *store->MessageFile(moved);
  // The directory of Sent Items is taken from a message that lies in it. The file keeps its name
  // when it is moved, and the message has to be found by that in its new place.
  const fs::path sentDir = store->MessageFile(StoreEntryId::Decode(added[1].first)->object)
                               ->parent_path();
  fs::rename(from, sentDir / from.filename());
  added.front().second = sentId;

  for (const auto& [id, folder] : added) {
    const GUID message = StoreEntryId::Decode(id)->object;
    // For the moved message a remembered folder would still say Inbox; the right answer can only
    // come from looking at the disk.
    EXPECT_EQ(store->FolderOfMessage(message), folder);
    ComPtr<IUnknown> object;
    ULONG type = 0;
    EXPECT_EQ(session->OpenEntry(static_cast<ULONG>(id.size()),
                                 reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(id.data())), nullptr,
                                 MAPI_BEST_ACCESS, &type, object.Out()),
              S_OK);
    EXPECT_EQ(type, MAPI_MESSAGE);
    // Checked after each message, since each lookup may add an entry and the limit has to hold
    // throughout and not just at the end.
    EXPECT_LE(store->CachedFolderCount(), 3u);
  }
  // An id that belongs to no message gives an empty result instead of a guess.
  EXPECT_FALSE(store->FolderOfMessage(NewGuid()).has_value());
}

// The content kept from the last load serves only a load of the same message whose file has not
// changed since, whoever changed it.
TEST_F(MailStoreTest, ALoadAfterTheFileChangedReadsItAgain) {
  enum class Change { None, SavedHere, WrittenByAnotherProcess };
  struct Case {
    const char* name;
    Change change;
    std::u16string expected;
  };
  const Case cases[] = {{"unchanged", Change::None, u"first"},
                        {"saved through this store", Change::SavedHere, u"second"},
                        {"written by another process", Change::WrittenByAnotherProcess, u"second"}};
  const GUID inbox = FolderNamed(u"Inbox");
  auto folder = OpenFolder(inbox);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case works on a message of its own, so content kept from an earlier case cannot serve a
    // later one.
    const GUID message = StoreEntryId::Decode(AddMessage(folder.get(), u"IPM.Note", u""))->object;
    MessageData data;
    ASSERT_EQ(store->LoadMessage(message, inbox, data), S_OK);
    data.props[PROP_ID(PR_SUBJECT_W)] = MakeUnicode(PR_SUBJECT_W, u"first");
    ASSERT_EQ(store->SaveMessage(message, inbox, data), S_OK);
    // The load after the save is what gives the store content to keep; the cases differ in what
    // happens between this load and the next.
    ASSERT_EQ(store->LoadMessage(message, inbox, data), S_OK);  // kept for the next load

    // Changes the caller's copy only. In the first case it is not saved, so the next load must
    // still give "first": the kept content is not shared with what the caller holds.
    data.props[PROP_ID(PR_SUBJECT_W)] = MakeUnicode(PR_SUBJECT_W, u"second");
    if (c.change == Change::SavedHere) {
      ASSERT_EQ(store->SaveMessage(message, inbox, data), S_OK);
    }
    if (c.change == Change::WrittenByAnotherProcess) {
      // A second store object on the same directory stands in for the other process. The first one
      // is not told of the save and can notice it only by the file.
      std::shared_ptr<MailStore> other;
      ASSERT_EQ(MailStore::Open(store->Dir(), other), S_OK);
      ASSERT_EQ(other->SaveMessage(message, inbox, data), S_OK);
    }
    MessageData again;
    ASSERT_EQ(store->LoadMessage(message, inbox, again), S_OK);
    EXPECT_EQ(UnicodeOf(again.props[PROP_ID(PR_SUBJECT_W)]), c.expected);
  }
}

// A message saved from content that stays (a stamp on an open message) is written from it in
// place: its named ids get the file's ids on the way, in the order a translated copy would give
// them, so the file is the very one a translated copy of the content gives; a named id without a
// name is left out either way.
TEST_F(MailStoreTest, ContentSavedInPlaceGivesTheFileOfATranslatedCopy) {
  const GUID inbox = FolderNamed(u"Inbox");
  auto folder = OpenFolder(inbox);
  const GUID message = StoreEntryId::Decode(AddMessage(folder.get(), u"IPM.Note", u"s"))->object;
  // Store ids handed out in another order than the message meets them: the attachment holds two
  // named values whose file ids come in the other order than their store ids.
  std::vector<ULONG> ids;
  // The three names get their store ids in this order, so ids[0] belongs to First, ids[1] to
  // Second and ids[2] to Third.
  ASSERT_EQ(store->WithNames([&](NamedPropertyMap& names) {
              for (const char16_t* name : {u"First", u"Second", u"Third"}) {
                PropertyName named{kTamberSet, MNID_STRING, 0, name};
                ids.push_back(*names.FindOrAdd(named));
              }
              return S_OK;
            }),
            S_OK);
  // An id in the range of named properties for which no name was registered; it cannot be written
  // under a name.
  const ULONG unnamed = 0xFFF0;
  MessageData data;
  ASSERT_EQ(store->LoadMessage(message, inbox, data), S_OK);
  data.props[unnamed] = MakeUnicode(PROP_TAG(PT_UNICODE, unnamed), u"no name");
  data.props[PROP_ID(PR_BODY_W)] = MakeUnicode(PR_BODY_W, std::u16string(5000, u'b'));
  RecipientData recipient;
  // Recipients are given Third here, so its file id may be handed out before that of First, which
  // appears only in the attachment.
  recipient.props[ids[2]] = MakeLong(PROP_TAG(PT_LONG, ids[2]), 7);
  data.recipients.push_back(std::move(recipient));
  // Set past the number just used, so that a recipient added later cannot get the same one; the
  // count for the attachments below is set likewise.
  data.nextRecipientId = 1;
  AttachmentData attachment;
  attachment.props[ids[0]] = MakeBinary(PROP_TAG(PT_BINARY, ids[0]), Bytes(70000, 3));
  attachment.props[ids[2]] = MakeLong(PROP_TAG(PT_LONG, ids[2]), 8);
  attachment.props[PROP_ID(PR_ATTACH_DATA_BIN)] = MakeBinary(PR_ATTACH_DATA_BIN, Bytes(9000, 4));
  // An attachment that holds a message. Second occurs only in there, so translating the ids has to
  // reach into embedded messages too.
  AttachmentData holder;
  holder.number = 1;
  holder.props[PROP_ID(PR_ATTACH_METHOD)] = MakeLong(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG);
  holder.embedded = std::make_unique<MessageData>();
  holder.embedded->props[ids[1]] = MakeUnicode(PROP_TAG(PT_UNICODE, ids[1]), u"inner");
  data.attachments.push_back(std::move(attachment));
  data.attachments.push_back(std::move(holder));
  data.nextAttachmentId = 2;

  // Finds the one message file below the profile and returns its bytes. If there is none, the
  // count fails and the empty path simply gives an empty string.
  auto savedFile = [&] {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(profile))
      if (entry.path().extension() == ".msg") files.push_back(entry.path());
    EXPECT_EQ(files.size(), 1u);
    std::ifstream file(files.empty() ? fs::path() : files.front(), std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  };
  // Passes a temporary copy that nobody needs afterwards, whereas the const reference further down
  // is content that has to stay as it is.
  ASSERT_EQ(store->SaveMessage(message, inbox, MessageData(data)), S_OK);
  const std::string fromCopy = savedFile();
  // Taken before the second save, so that any id left translated in the caller's content would
  // show as a difference.
  const MessageData kept = data;
  ASSERT_EQ(store->SaveMessage(message, inbox, static_cast<const MessageData&>(data)), S_OK);
  EXPECT_EQ(savedFile(), fromCopy);
  EXPECT_EQ(data.props, kept.props);  // left as it was

  MessageData read;
  ASSERT_EQ(store->LoadMessage(message, inbox, read), S_OK);
  // Loading turns the file's ids back into the store's, so the values are found under the ids they
  // were given above; the one without a name did not come back.
  EXPECT_FALSE(read.props.count(unnamed));
  EXPECT_EQ(UnicodeOf(read.attachments.at(1).embedded->props.at(ids[1])), u"inner");
  EXPECT_EQ(LongOf(read.recipients.at(0).props.at(ids[2])), 7);
  EXPECT_EQ(read.attachments.at(0).props.at(ids[0]).bytes, Bytes(70000, 3));
  EXPECT_EQ(LongOf(read.attachments.at(0).props.at(ids[2])), 8);
}

// A save that leaves the disk flush to the folder replaces the file at once (another process
// reads the new content) and is synced by the folder's SaveChanges wherever the message went.
TEST_F(MailStoreTest, DeferredSavesReplaceTheFileAtOnceAndTheFolderSyncsThemWhereverTheyWent) {
  enum class After { Kept, Moved, Deleted };
  struct Case {
    const char* name;
    After after;
  };
  const Case cases[] = {{"kept", After::Kept}, {"moved", After::Moved}, {"deleted", After::Deleted}};
  auto inbox = OpenFolder(FolderNamed(u"Inbox"));
  auto deleted = OpenFolder(FolderNamed(u"Deleted Items"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes id = AddMessage(inbox.get(), u"IPM.Note", u"");
    ComPtr<IUnknown> object;
    ASSERT_EQ(session->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()),
                                 nullptr, MAPI_MODIFY, nullptr, object.Out()),
              S_OK);
    auto* message = static_cast<IMessage*>(object.get());
    std::u16string subject = u"saved later";
    SPropValue value{};
    value.ulPropTag = PR_SUBJECT_W;
    value.Value.lpszW = subject.data();
    ASSERT_EQ(message->SetProps(1, &value, nullptr), S_OK);
    // KEEP_OPEN_READWRITE leaves the message usable after the save; together with
    // MAPI_DEFERRED_ERRORS the save is counted as one still to be synced.
    ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE | MAPI_DEFERRED_ERRORS), S_OK);
    EXPECT_EQ(store->DeferredSaveCount(), 1u);

    // Reading through a second store shows that the new file is already in place, although the
    // folder has not synced it yet.
    std::shared_ptr<MailStore> other;
    ASSERT_EQ(MailStore::Open(store->Dir(), other), S_OK);
    MessageData seen;
    GUID messageId = StoreEntryId::Decode(id)->object;
    ASSERT_EQ(other->LoadMessage(messageId, FolderNamed(u"Inbox"), seen), S_OK);
    EXPECT_EQ(UnicodeOf(seen.props[PROP_ID(PR_SUBJECT_W)]), subject);

    SBinary entry{static_cast<ULONG>(id.size()), id.data()};
    ENTRYLIST list{1, &entry};
    if (c.after == After::Moved) {
      ASSERT_EQ(inbox->CopyMessages(&list, nullptr, deleted.get(), 0, nullptr, MESSAGE_MOVE), S_OK);
    }
    if (c.after == After::Deleted) {
      ASSERT_EQ(inbox->DeleteMessages(&list, 0, nullptr, 0), S_OK);
    }
    // A move keeps the save pending, since the file still exists under its new place; a deletion
    // drops it, because there is nothing left to sync.
    EXPECT_EQ(store->DeferredSaveCount(), c.after == After::Deleted ? 0u : 1u);
    // Called on the folder the message was saved in, also when the message now lies in Deleted
    // Items. The count must return to zero, which is also where the next case starts from.
    EXPECT_EQ(inbox->SaveChanges(0), S_OK);
    EXPECT_EQ(store->DeferredSaveCount(), 0u);
  }
}

TEST_F(MailStoreTest, MoveRaisesOneMovedEventAndCreateRaisesCreated) {
  auto inbox = OpenFolder(FolderNamed(u"Inbox"));
  auto deleted = OpenFolder(FolderNamed(u"Deleted Items"));
  Bytes storeId = store->StoreEntryId();
  ComPtr<IMAPIProp> opened;
  ComPtr<IMsgStore> msgStore;
  ASSERT_EQ(session->OpenMsgStore(0, static_cast<ULONG>(storeId.size()),
                                  reinterpret_cast<LPENTRYID>(storeId.data()), nullptr,
                                  MAPI_BEST_ACCESS | MDB_NO_MAIL, msgStore.Out()),
            S_OK);
  auto sink = MakeCom<RecordingSink>();
  ULONG_PTR connection = 0;
  // No entry id is given, so the events of the whole store are asked for, but only the two kinds
  // named here.
  ASSERT_EQ(
      msgStore->Advise(0, nullptr, fnevObjectCreated | fnevObjectMoved, sink.get(), &connection),
      S_OK);
  Bytes created = AddMessage(inbox.get(), u"IPM.Note", u"");
  SBinary entry{static_cast<ULONG>(created.size()), created.data()};
  ENTRYLIST list{1, &entry};
  ASSERT_EQ(inbox->CopyMessages(&list, nullptr, deleted.get(), 0, nullptr, MESSAGE_MOVE), S_OK);
  // The events pass through the notifier, so it is drained before the sink is taken off; otherwise
  // one still on its way could be missing from the count below.
  store->Notifier().Drain();
  ASSERT_EQ(msgStore->Unadvise(connection), S_OK);

  std::lock_guard guard(sink->lock);
  // Exactly two: the move must not show up as another creation in the target folder.
  ASSERT_EQ(sink->events.size(), 2u);
  EXPECT_EQ(sink->events[0].eventType, fnevObjectCreated);
  EXPECT_EQ(sink->events[0].entryId, created);
  const ObjectEvent& moved = sink->events[1];
  EXPECT_EQ(moved.eventType, fnevObjectMoved);
  EXPECT_EQ(moved.objectType, MAPI_MESSAGE);
  EXPECT_EQ(moved.oldId, created);
  // The moved message has a new entry id, so a client has to take it from the event; the old one
  // is given only to recognize which message is meant.
  EXPECT_NE(moved.entryId, created);
  EXPECT_EQ(moved.parentId, store->EntryIdOf(EntryKind::Folder, FolderNamed(u"Deleted Items")));
  EXPECT_EQ(moved.oldParentId, store->EntryIdOf(EntryKind::Folder, FolderNamed(u"Inbox")));
  ComPtr<IUnknown> reopened;
  // The id in the event must be usable at once for opening the message in its new place.
  EXPECT_EQ(session->OpenEntry(static_cast<ULONG>(moved.entryId.size()),
                               reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(moved.entryId.data())),
                               nullptr, 0, nullptr, reopened.Out()),
            S_OK);
}

// A client's store gives every new message a search key of its own and keeps it when the message
// is moved or copied (a move gives the message a new entry id): the key finds it again.
TEST_F(MailStoreTest, ANewMessageHasASearchKeyOfItsOwnThatAMoveAndACopyKeep) {
  auto inbox = OpenFolder(FolderNamed(u"Inbox"));
  auto deleted = OpenFolder(FolderNamed(u"Deleted Items"));
  // Takes the id by value because OpenEntry wants a writable pointer. A failure gives an empty
  // key, which the checks below tell from a real one.
  auto keyOf = [&](Bytes id) {
    ComPtr<IUnknown> object;
    ULONG type = 0;
    EXPECT_EQ(
        session->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()),
                           nullptr, 0, &type, object.Out()),
        S_OK);
    LPSPropValue key = nullptr;
    if (!object || FAILED(HrGetOneProp(static_cast<IMessage*>(object.get()), PR_SEARCH_KEY, &key)))
      return Bytes{};
    Bytes bytes(key->Value.bin.lpb, key->Value.bin.lpb + key->Value.bin.cb);
    MAPIFreeBuffer(key);
    return bytes;
  };
  const Bytes moved = AddMessage(inbox.get(), u"IPM.Note", u"");
  const Bytes copied = AddMessage(inbox.get(), u"IPM.Note", u"");
  const Bytes movedKey = keyOf(moved), copiedKey = keyOf(copied);
  ASSERT_FALSE(movedKey.empty());
  ASSERT_FALSE(copiedKey.empty());
  EXPECT_NE(movedKey, copiedKey);
  // One message is moved and the other copied by the same call; only the flag makes the
  // difference.
  for (const auto& [id, flags] : {std::pair{moved, MESSAGE_MOVE}, std::pair{copied, 0u}}) {
    Bytes bytes = id;
    SBinary entry{static_cast<ULONG>(bytes.size()), bytes.data()};
    ENTRYLIST list{1, &entry};
    ASSERT_EQ(inbox->CopyMessages(&list, nullptr, deleted.get(), 0, nullptr, flags), S_OK);
  }
  ComPtr<IMAPITable> table;
  ASSERT_EQ(deleted->GetContentsTable(0, table.Out()), S_OK);
  std::vector<Bytes> keys;
  // Deleted Items now holds both results. Neither may have the id it came from, so only the search
  // key links them to the originals.
  for (const Bytes& id : RowIds(table.get())) {
    EXPECT_NE(id, moved);
    EXPECT_NE(id, copied);
    keys.push_back(keyOf(id));
  }
  std::sort(keys.begin(), keys.end());
  std::vector<Bytes> expected{movedKey, copiedKey};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(keys, expected);
  // The copied message is still in its old place and keeps its key, so original and copy share
  // one.
  EXPECT_EQ(keyOf(copied), copiedKey);
}

TEST_F(MailStoreTest, BusyTableInjectedTwiceStillReturnsEveryRow) {
  auto inbox = OpenFolder(FolderNamed(u"Inbox"));
  for (int i = 0; i < 3; ++i) AddMessage(inbox.get(), u"IPM.Note", u"");
  ComPtr<IMAPITable> table;
  ASSERT_EQ(inbox->GetContentsTable(0, table.Out()), S_OK);
  ULONG count = 0;
  ASSERT_EQ(table->GetRowCount(0, &count), S_OK);
  // Armed for two calls: the first two queries report the table as busy and the third gets
  // through.
  MapiFaults::Arm(FaultPoint::TableQueryRows, MAPI_E_BUSY, 2);
  LPSRowSet rows = nullptr;
  HRESULT hr;
  int busy = 0;
  // The pattern a reader has to follow: wait on busy and then ask again, while another error ends
  // the loop and fails the check behind it.
  while ((hr = table->QueryRows(static_cast<LONG>(count), 0, &rows)) == MAPI_E_BUSY) {
    ++busy;
    ASSERT_EQ(table->WaitForCompletion(0, INFINITE, nullptr), S_OK);
  }
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(busy, 2);
  // A query that was turned away must not move the cursor, or rows would be missing here.
  EXPECT_EQ(rows->cRows, 3u);
  FreeProws(rows);
}

TEST_F(MailStoreTest, InjectedFaultsReachTheCaller) {
  auto inbox = OpenFolder(FolderNamed(u"Inbox"));
  ComPtr<IMessage> message;
  ASSERT_EQ(inbox->CreateMessage(nullptr, 0, message.Out()), S_OK);
  MapiFaults::Arm(FaultPoint::SaveChanges, MAPI_E_CALL_FAILED);
  EXPECT_EQ(message->SaveChanges(0), MAPI_E_CALL_FAILED);
  // A save that failed must leave nothing behind in the folder.
  EXPECT_TRUE(store->MessagesIn(FolderNamed(u"Inbox")).empty());
  // Armed with a success code, this fault does not fail the call as a whole. The call returns a
  // warning, and the name that got no id is marked by the type PT_ERROR in its place.
  MapiFaults::Arm(FaultPoint::GetIDsFromNames, S_OK);
  GUID set = kTamberSet;
  std::u16string name = u"TamberPropInfo";
  MAPINAMEID entry{&set, MNID_STRING, {}};
  entry.Kind.lpwstrName = name.data();
  LPMAPINAMEID names[] = {&entry};
  LPSPropTagArray tags = nullptr;
  EXPECT_EQ(message->GetIDsFromNames(1, names, MAPI_CREATE, &tags), MAPI_W_ERRORS_RETURNED);
  EXPECT_EQ(PROP_TYPE(tags->aulPropTag[0]), PT_ERROR);
  // A warning still hands out the array, so it has to be freed as after a success.
  MAPIFreeBuffer(tags);
  Bytes storeId = store->StoreEntryId();
  ComPtr<IMsgStore> msgStore;
  MapiFaults::Arm(FaultPoint::OpenMsgStore, MAPI_E_NOT_FOUND);
  EXPECT_EQ(session->OpenMsgStore(0, static_cast<ULONG>(storeId.size()),
                                  reinterpret_cast<LPENTRYID>(storeId.data()), nullptr, 0,
                                  msgStore.Out()),
            MAPI_E_NOT_FOUND);
}

// OpenEntry fails once wherever it is called (session, store, folder), and the next call works.
TEST_F(MailStoreTest, InjectedOpenEntryFailureReachesEveryCaller) {
  GUID inboxId = FolderNamed(u"Inbox");
  auto inbox = OpenFolder(inboxId);
  Bytes message = AddMessage(inbox.get(), u"IPM.Note", u"");
  Bytes storeId = store->StoreEntryId();
  ComPtr<IMsgStore> msgStore;
  ASSERT_EQ(session->OpenMsgStore(0, static_cast<ULONG>(storeId.size()),
                                  reinterpret_cast<LPENTRYID>(storeId.data()), nullptr,
                                  MAPI_BEST_ACCESS, msgStore.Out()),
            S_OK);
  using Open = std::function<HRESULT(ULONG, LPENTRYID, LPUNKNOWN*)>;
  // Each entry wraps one of the three OpenEntry calls in the same shape, so the loop below can put
  // them through the same steps.
  const std::pair<const char*, Open> callers[] = {
      {"session",
       [&](ULONG size, LPENTRYID id, LPUNKNOWN* out) {
         return session->OpenEntry(size, id, nullptr, MAPI_BEST_ACCESS, nullptr, out);
       }},
      {"store",
       [&](ULONG size, LPENTRYID id, LPUNKNOWN* out) {
         return msgStore->OpenEntry(size, id, nullptr, MAPI_BEST_ACCESS, nullptr, out);
       }},
      {"folder", [&](ULONG size, LPENTRYID id, LPUNKNOWN* out) {
         return inbox->OpenEntry(size, id, nullptr, MAPI_BEST_ACCESS, nullptr, out);
       }}};
  for (const auto& [name, open] : callers) {
    ComPtr<IUnknown> object;
    // Armed anew for each caller, since one failure uses it up; that is why the second call with
    // the same arguments has to succeed.
    MapiFaults::Arm(FaultPoint::OpenEntry, MAPI_E_CALL_FAILED);
    EXPECT_EQ(open(static_cast<ULONG>(message.size()), reinterpret_cast<LPENTRYID>(message.data()),
                   object.Out()),
              MAPI_E_CALL_FAILED)
        << name;
    // After the failure the output must still be empty, so that a caller does not release or use
    // an object it was not given.
    EXPECT_FALSE(object) << name;
    EXPECT_EQ(open(static_cast<ULONG>(message.size()), reinterpret_cast<LPENTRYID>(message.data()),
                   object.Out()),
              S_OK)
        << name;
    EXPECT_TRUE(object) << name;
  }
}

// GetProps warns and gives the last value as an error on stores, folders and messages; the
// values before it are intact.
TEST_F(MailStoreTest, InjectedGetPropsWarningMarksTheLastValue) {
  auto inbox = OpenFolder(FolderNamed(u"Inbox"));
  Bytes messageId = AddMessage(inbox.get(), u"IPM.Note", u"");
  ComPtr<IUnknown> message;
  ASSERT_EQ(session->OpenEntry(static_cast<ULONG>(messageId.size()),
                               reinterpret_cast<LPENTRYID>(messageId.data()), nullptr,
                               MAPI_BEST_ACCESS, nullptr, message.Out()),
            S_OK);
  Bytes storeId = store->StoreEntryId();
  ComPtr<IMsgStore> msgStore;
  ASSERT_EQ(session->OpenMsgStore(0, static_cast<ULONG>(storeId.size()),
                                  reinterpret_cast<LPENTRYID>(storeId.data()), nullptr,
                                  MAPI_BEST_ACCESS, msgStore.Out()),
            S_OK);
  const std::pair<const char*, IMAPIProp*> objects[] = {
      {"store", msgStore.get()},
      {"folder", inbox.get()},
      {"message", static_cast<IMessage*>(message.get())}};
  for (const auto& [name, object] : objects) {
    // SPropTagArray is declared with room for one tag, so this structure has the same layout with
    // room for two and is passed in its place.
    struct {
      ULONG cValues;
      ULONG aulPropTag[2];
    } tags = {2, {PR_ENTRYID, PR_DISPLAY_NAME_W}};
    // For messages the second tag is the class, which AddMessage is known to have set, so the
    // error seen below comes from the armed fault and not from a missing value.
    if (std::string(name) == "message") tags.aulPropTag[1] = PR_MESSAGE_CLASS_W;
    MapiFaults::Arm(FaultPoint::GetProps, S_OK);
    ULONG count = 0;
    LPSPropValue values = nullptr;
    ASSERT_EQ(object->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &values),
              MAPI_W_ERRORS_RETURNED)
        << name;
    ASSERT_EQ(count, 2u) << name;
    EXPECT_EQ(values[0].ulPropTag, PR_ENTRYID) << name;
    // The failed value keeps its place in the array and is marked by its type, so a caller has to
    // look at each tag and not just at the result code.
    EXPECT_EQ(PROP_TYPE(values[1].ulPropTag), PT_ERROR) << name;
    MAPIFreeBuffer(values);
    // Only one call was armed.
    ASSERT_EQ(object->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &values), S_OK)
        << name;
    MAPIFreeBuffer(values);
  }
}

TEST_F(MailStoreTest, MessageFileDroppedInByHandIsListed) {
  GUID inbox = FolderNamed(u"Inbox");
  // The directories on disk carry the folders' display names, which is what lets a person find the
  // right one.
  fs::path inboxDir = profile / "Personal Folders" / "Inbox";
  // The name given here is no message id, so the store has to accept files it did not name itself.
  fs::copy_file(tamber::test::FixturesDir() / "msg" / "sent.msg", inboxDir / "my mail.msg");
  EXPECT_EQ(store->MessagesIn(inbox).size(), 1u);
  // The listing of messages and the rows of the contents table are separate ways to the same
  // folder, and both must know the file.
  EXPECT_EQ(store->ContentsRows(inbox).size(), 1u);
}

// Writing the store's own properties (as the add-in remembers its restored-items folder) or
// trying to change or remove the ones the store computes never costs the store its identity: a
// new session opens it with the same id and the written value.
TEST_F(MailStoreTest, StorePropertiesWrittenThroughMapiKeepTheStoreOpenable) {
  const GUID storeId = store->Guid();
  const ULONG remembered = PROP_TAG(PT_BINARY, 0x8100);
  BYTE bytes[] = {1, 2, 3, 4};
  // The cases build on one another and their order matters: the value written by the first is
  // still expected after both attempts on the record key, until the last one deletes it.
  struct Case {
    const char* what;
    std::function<void(IMsgStore*)> change;
    bool keepsValue;
  } cases[] = {
      {"set a property",
       [&](IMsgStore* s) {
         SPropValue value{};
         value.ulPropTag = remembered;
         value.Value.bin = {sizeof bytes, bytes};
         EXPECT_EQ(s->SetProps(1, &value, nullptr), S_OK);
       },
       true},
      {"set the record key",
       [&](IMsgStore* s) {
         SPropValue value{};
         value.ulPropTag = PR_RECORD_KEY;
         value.Value.bin = {sizeof bytes, bytes};
         // The result is left open on purpose; what counts is that the store opens with its old id
         // afterwards. The same holds for deleting the key below.
         s->SetProps(1, &value, nullptr);
       },
       true},
      {"delete the record key",
       [&](IMsgStore* s) {
         SPropTagArray tags{1, {PR_RECORD_KEY}};
         s->DeleteProps(&tags, nullptr);
       },
       true},
      {"delete the property",
       [&](IMsgStore* s) {
         SPropTagArray tags{1, {remembered}};
         EXPECT_EQ(s->DeleteProps(&tags, nullptr), S_OK);
       },
       false},
  };
  for (const Case& c : cases) {
    {
      // The inner block releases this object before the new logon; it holds the store, and a store
      // kept alive would not be read from disk again.
      ComPtr<IMsgStore> msgStore(new MsgStore(store));
      c.change(msgStore.get());
    }
    session.Reset();
    store.reset();
    Logon();
    ASSERT_TRUE(store) << c.what << ": the profile no longer opens";
    ASSERT_EQ(store->Guid(), storeId) << c.what;
    PropertyMap props = store->StoreProps();
    auto found = props.find(PROP_ID(remembered));
    EXPECT_EQ(found != props.end(), c.keepsValue) << c.what;
    if (found != props.end()) {
      // The number of bytes is compared as well as their values, so a value cut short on its way
      // through the file is noticed.
      EXPECT_EQ(found->second.bytes, Bytes(bytes, bytes + 4)) << c.what;
    }
  }
}

// A store file that lost its record key to the old fault of writing a store property (the
// remembered restored-items folder) is opened again with its own id, taken from the entry id of
// one of its folders that it keeps; one that keeps none stays refused.
TEST_F(MailStoreTest, AStoreFileThatLostItsRecordKeyIsRecoveredFromAFolderIdItKeeps) {
  const GUID storeId = store->Guid();
  const fs::path dir = store->Dir();
  // Rewrites the store's file without any of its binary properties, which covers the record key
  // and the entry ids from which it could be recovered. Both steps work on the file alone, so no
  // store may be open on it.
  const auto loseRecordKey = [&] {
    MessageData data;
    NamedPropertyMap names;
    ASSERT_EQ(ReadMessageFile(dir / kStoreFileName, data, names), S_OK);
    // The key gone, and no entry id of a folder left to tell the store's id.
    std::erase_if(data.props,
                  [](const auto& entry) { return PROP_TYPE(entry.second.tag) == PT_BINARY; });
    ASSERT_EQ(WriteMessageFile(dir / kStoreFileName, data, names), S_OK);
  };
  session.Reset();
  store.reset();
  loseRecordKey();
  std::shared_ptr<MailStore> opened;
  // First without any help: with neither key nor folder id the store must refuse to open instead
  // of taking on a new identity.
  EXPECT_EQ(MailStore::Open(dir, opened), MAPI_E_CORRUPT_DATA);
  {
    // The remembered restored-items folder, as the add-in keeps it on the store.
    MessageData data;
    NamedPropertyMap names;
    ASSERT_EQ(ReadMessageFile(dir / kStoreFileName, data, names), S_OK);
    MessageData inbox;
    NamedPropertyMap unused;
    GUID inboxId = GUID_NULL;
    // The store's own names for its files are used here, so the folder is found by its directory
    // and its id read from the record key in its file.
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().filename() != "Inbox") continue;
      ASSERT_EQ(ReadMessageFile(entry.path() / kFolderFileName, inbox, unused), S_OK);
      const Bytes& key = inbox.props[PROP_ID(PR_RECORD_KEY)].bytes;
      // The folder's record key is its id as 16 bytes.
      inboxId = GuidFromBytes(std::span<const std::uint8_t, 16>(key.data(), 16));
    }
    // Makes sure the folder was found; an entry id built with an empty folder id would make the
    // recovery below a different test.
    ASSERT_NE(inboxId, GUID_NULL);
    // An entry id carries the store's id next to the folder's, and it is from there that the store
    // can learn its own again.
    data.props[0x8100] = MakeBinary(PROP_TAG(PT_BINARY, 0x8100),
                                    StoreEntryId{storeId, EntryKind::Folder, inboxId}.Encode());
    ASSERT_EQ(WriteMessageFile(dir / kStoreFileName, data, names), S_OK);
  }
  ASSERT_EQ(MailStore::Open(dir, opened), S_OK);
  EXPECT_EQ(opened->Guid(), storeId);
  // Released first, so that the logon reads the file instead of sharing the store that was just
  // repaired in memory.
  opened.reset();
  Logon();  // written back: the profile opens as before
  EXPECT_EQ(store->Guid(), storeId);
}

}  // namespace
}  // namespace platform::mapi
