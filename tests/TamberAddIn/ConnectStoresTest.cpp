// The add-in's access to message stores and folders over a profile of two mail stores and one
// store without mail (StoreProfile.h): the store list, opening and naming stores, the IPM
// subtree, default folders, sub-folders, the mail-folder rule and the folder-tree look-up.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Mapi/MapiFaults.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/RowTable.h"
#include "TamberAddIn/MapiTableRows.h"
#include "TamberAddIn/TamberNamedProps.h"
#include "tests/TamberAddIn/StoreProfile.h"

namespace {
namespace mapi = platform::mapi;
using tamber::test::StoreProfile;

std::u16string DisplayNameOf(IMAPIProp* object) {
  LPSPropValue value = nullptr;
  if (FAILED(HrGetOneProp(object, PR_DISPLAY_NAME_W, &value))) return u"<none>";
  std::u16string name = value->Value.lpszW;
  MAPIFreeBuffer(value);
  return name;
}

// Collects one text column of a row set. The column is a position in lpProps, not a property tag,
// so it depends on the table's column order: 3 for the store list, 1 for sub-folders, 0 where only
// the name was set. It must hold wide text in each row. A null set gives an empty list, so tests
// that care about the difference check the pointer first.
std::vector<std::u16string> NamesIn(LPSRowSet rows, int column) {
  std::vector<std::u16string> names;
  for (ULONG row = 0; rows && row < rows->cRows; ++row)
    names.push_back(rows->aRow[row].lpProps[column].Value.lpszW);
  return names;
}

class ConnectStoresTest : public ::testing::Test {
 protected:
  StoreProfile p;
  // Bound to the object that the profile holds, so p must stay declared above c: members are
  // initialised in declaration order.
  CConnect& c = *p.connect.get();
};

TEST_F(ConnectStoresTest, ListsEveryStoreWithItsColumnsAndFindsTheDefaultOne) {
  LPSRowSet all = c.GetPSTsSet(FALSE);
  ASSERT_NE(all, nullptr);
  // Column 3 is the display name, as the order of expectedTags below shows. Code that indexes the
  // store rows by position relies on that order staying fixed.
  EXPECT_EQ(NamesIn(all, 3), (std::vector<std::u16string>{u"Archive 2024", u"Internet Calendars",
                                                          u"Personal Folders"}));
  const ULONG expectedTags[] = {PR_ENTRYID, PR_STORE_ENTRYID, PR_IPM_SUBTREE_ENTRYID,
                                PR_DISPLAY_NAME_W, PR_DEFAULT_STORE};
  for (ULONG row = 0; row < all->cRows; ++row) {
    ASSERT_EQ(all->aRow[row].cValues, 5u);
    for (ULONG column = 0; column < 5; ++column)
      EXPECT_EQ(all->aRow[row].lpProps[column].ulPropTag, expectedTags[column]);
  }
  EXPECT_EQ(c.GetMsgStore(all, all->cRows, TRUE), nullptr);  // past the last row
  EXPECT_EQ(c.GetMsgStore(nullptr, 0, TRUE), nullptr);
  EXPECT_EQ(c.FreePSTsSet(all), 1);
  EXPECT_EQ(c.FreePSTsSet(nullptr), -1);

  LPSRowSet onlyDefault = c.GetPSTsSet(TRUE);
  ASSERT_NE(onlyDefault, nullptr);
  EXPECT_EQ(NamesIn(onlyDefault, 3), std::vector<std::u16string>{u"Personal Folders"});
  c.FreePSTsSet(onlyDefault);

  IMsgStore* store = c.GetDefaultMsgStore();
  ASSERT_NE(store, nullptr);
  // The default store is also the only row that GetPSTsSet(TRUE) returned above, so both ways of
  // finding it must agree.
  EXPECT_EQ(DisplayNameOf(store), u"Personal Folders");
  EXPECT_EQ(c.m_pCurrentMsgStore, nullptr);  // opened with caching off
  EXPECT_EQ(c.FreeMsgStore(store, TRUE), 1);
  EXPECT_EQ(c.FreeMsgStore(nullptr, TRUE), -1);
}

TEST_F(ConnectStoresTest, WithoutADefaultStoreTheFirstOneIsTakenAndWithoutStoresNone) {
  // Takes the default flag off the one store that carries it. No row then qualifies as default,
  // and the look-up has to fall back to the first row of the list, Archive 2024.
  ASSERT_EQ(p.Store(u"Personal Folders")->UpdateStoreProps([](mapi::PropertyMap& props) {
    props[PROP_ID(PR_DEFAULT_STORE)] = mapi::MakeBool(PR_DEFAULT_STORE, false);
  }),
            S_OK);
  IMsgStore* store = c.GetDefaultMsgStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(DisplayNameOf(store), u"Archive 2024");
  c.FreeMsgStore(store, TRUE);

  tamber::test::TestRoot emptyRoot;
  std::filesystem::create_directories(emptyRoot.path() / "empty");
  IMAPISession* empty = nullptr;
  ASSERT_EQ(mapi::MapiSession::Logon(emptyRoot.path() / "empty", &empty), S_OK);
  // Replaces the profile's session with one over an empty folder, so the calls after this see no
  // stores at all. It comes last in the test because the stores of the fixture can't be reached
  // through this session.
  c.m_pMapiSession = platform::ComPtr<IMAPISession>(empty);
  LPSRowSet none = c.GetPSTsSet(FALSE);
  ASSERT_NE(none, nullptr);  // an empty list, not a failure
  EXPECT_EQ(none->cRows, 0u);
  c.FreePSTsSet(none);
  // With an empty list there is no first row to fall back to, so the answer is null even though
  // reading the list succeeded.
  EXPECT_EQ(c.GetDefaultMsgStore(), nullptr);
}

TEST_F(ConnectStoresTest, FindsAStoreByNameWithoutRegardToCase) {
  // The whole name must match, with only the case ignored: "Archive" is the beginning of "Archive
  // 2024" and still finds nothing, and an empty name matches no store.
  struct Case {
    const char16_t* asked;
    const char16_t* found;  // null: none
  } cases[] = {{u"archive 2024", u"Archive 2024"},
               {u"PERSONAL FOLDERS", u"Personal Folders"},
               {u"Internet Calendars", u"Internet Calendars"},
               {u"Archive", nullptr},
               {u"", nullptr}};
  for (const Case& test : cases) {
    IMsgStore* store = c.GetMsgStoreByName(test.asked);
    if (!test.found) {
      EXPECT_EQ(store, nullptr);
      continue;
    }
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(DisplayNameOf(store), test.found);
    c.FreeMsgStore(store, TRUE);
  }
}

TEST_F(ConnectStoresTest, AStoreThatStaysBusyEndsTheReadInsteadOfHoldingTheCaller) {
  // A few busy answers are waited out.
  mapi::MapiFaults::Arm(mapi::FaultPoint::TableQueryRows, MAPI_E_BUSY, 3);
  // Three busy answers stay within the retry limit, so the read goes on and still returns all
  // three stores of the profile.
  LPSRowSet stores = c.GetPSTsSet(FALSE);
  ASSERT_NE(stores, nullptr);
  EXPECT_EQ(stores->cRows, 3u);
  c.FreePSTsSet(stores);

  // A store that never stops answering busy: the user-interface thread gets its answer.
  mapi::MapiFaults::Arm(mapi::FaultPoint::TableQueryRows, MAPI_E_BUSY, INT_MAX);
  // INT_MAX outlasts any bounded retry. Null here means that the read failed, which callers can
  // tell from the empty but non-null set of a profile without stores.
  EXPECT_EQ(c.GetPSTsSet(FALSE), nullptr);
  IMsgStore* store = c.GetDefaultMsgStore();
  EXPECT_EQ(store, nullptr);
  auto inbox = p.OpenFolder(u"Personal Folders", u"Inbox");
  EXPECT_EQ(c.GetSubFoldersSet(inbox.get()), nullptr);
  // The armed fault would hit later reads too. Once it is cleared, the same Inbox gives its
  // sub-folders, which proves that the null above came from the busy answers and not from a folder
  // without children.
  mapi::MapiFaults::Reset();

  LPSRowSet children = c.GetSubFoldersSet(inbox.get());
  ASSERT_NE(children, nullptr);
  c.FreeSubFoldersSet(children);
}

// A table that gives at most two rows per QueryRows call, as a store may.
class TrickleTable final : public mapi::RowTable {
 public:
  using RowTable::RowTable;
  // Caps the request at two rows and leaves the rest for the next call. A reader that took an
  // answer shorter than its request for the end of the table would stop after two rows.
  HRESULT QueryRows(LONG count, ULONG flags, LPSRowSet* rows) override {
    return RowTable::QueryRows(count > 2 ? 2 : count, flags, rows);
  }
};

// A table that answers MAPI_E_BUSY a given number of times and counts the questions.
class BusyTable final : public mapi::RowTable {
 public:
  BusyTable(std::vector<mapi::PropertyMap> rows, int busyAnswers)
      : RowTable(std::move(rows)), m_busyLeft(busyAnswers) {}
  // Each call is counted before the busy check, so refused calls count as well. A busy answer
  // returns before the base class is reached, so no row is consumed and the next successful call
  // starts where the table stood.
  HRESULT QueryRows(LONG count, ULONG flags, LPSRowSet* rows) override {
    ++queries;
    if (m_busyLeft > 0) {
      --m_busyLeft;
      return MAPI_E_BUSY;
    }
    return RowTable::QueryRows(count, flags, rows);
  }
  int queries = 0;

 private:
  int m_busyLeft;
};

// The table has one row, so a read without trouble takes two queries: one for the row and one that
// finds the end. Three busy answers make 3 + 2 = 5. At the limit the read still succeeds with
// kMaxBusyRetries + 2. A table that stays busy gets the first query plus kMaxBusyRetries repeats,
// then MAPI_E_BUSY is returned.
TEST(QueryAllRowsTest, BusyAnswersAreWaitedOutABoundedNumberOfTimes) {
  tamber::test::TestRoot root;
  std::vector<mapi::PropertyMap> rows(1);
  rows[0][PROP_ID(PR_DISPLAY_NAME_W)] = mapi::MakeUnicode(PR_DISPLAY_NAME_W, u"only");
  struct Case {
    int busyAnswers;
    int stopAfterAsks;  // 0: no stop callback
    HRESULT expected;
    int queries;
  } cases[] = {{0, 0, S_OK, 2},
               {3, 0, S_OK, 5},
               {kMaxBusyRetries, 0, S_OK, kMaxBusyRetries + 2},
               {INT_MAX, 0, MAPI_E_BUSY, kMaxBusyRetries + 1},
               {INT_MAX, 2, MAPI_E_USER_CANCEL, 2}};
  for (const Case& test : cases) {
    // Made anew for each case, because a read uses up both the busy answers and the table's
    // position. The rows are copied and can serve the next case.
    auto table = platform::MakeCom<BusyTable>(rows, test.busyAnswers);
    int asks = 0;
    std::function<bool()> stop;
    // With a limit of 2 the first ask answers false and the second true. The expected two queries
    // mean that the callback is asked after a busy answer: query, ask, query, ask, then
    // MAPI_E_USER_CANCEL.
    if (test.stopAfterAsks) stop = [&] { return ++asks >= test.stopAfterAsks; };
    LOGGER::CBWFuncLog log(u"test");
    LPSRowSet read = nullptr;
    EXPECT_EQ(QueryAllRows(table.get(), 1, &read, log, stop), test.expected);
    EXPECT_EQ(table->queries, test.queries) << test.busyAnswers;
    // A set is handed out exactly when the read succeeds. After a busy end or a cancel the pointer
    // is still null, and FreeProws below is called with that null.
    EXPECT_EQ(read != nullptr, test.expected == S_OK);
    FreeProws(read);
  }
}

TEST(QueryAllRowsTest, ReadsEveryRowOfATableThatGivesFewerRowsThanAsked) {
  tamber::test::TestRoot root;
  // The totals cover the cap of two rows per answer: nothing, less than one answer, exactly one
  // full answer, and 5 rows that arrive as 2 + 2 + 1.
  for (ULONG total : {0u, 1u, 2u, 5u}) {
    std::vector<mapi::PropertyMap> rows(total);
    for (ULONG i = 0; i < total; ++i)
      rows[i][PROP_ID(PR_DISPLAY_NAME_W)] =
          mapi::MakeUnicode(PR_DISPLAY_NAME_W, std::u16string(1, static_cast<char16_t>(u'a' + i)));
    auto table = platform::MakeCom<TrickleTable>(std::move(rows));
    LOGGER::CBWFuncLog log(u"test");
    LPSRowSet read = nullptr;
    ASSERT_EQ(QueryAllRows(table.get(), total, &read, log), S_OK);
    ASSERT_NE(read, nullptr);  // an empty table gives an empty set, not null
    std::vector<std::u16string> expected;
    for (ULONG i = 0; i < total; ++i) expected.emplace_back(1, static_cast<char16_t>(u'a' + i));
    EXPECT_EQ(NamesIn(read, 0), expected);
    FreeProws(read);
  }
}

// The walk's identifiers: every row's, in order, over a table that answers in small parts or
// busy at first; a row without one is passed over. Ids share none, some or all of the first id's
// leading bytes, and are shorter or longer than it.
TEST(QueryAllRowsTest, BinariesOfEveryRowAreKeptPackedInTableOrder) {
  tamber::test::TestRoot root;
  std::vector<mapi::PropertyMap> rows(300);
  std::vector<std::vector<std::uint8_t>> expected;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Leaves rows 3, 10, 17 and so on without any property. They add nothing to the expected list,
    // so the result has fewer entries than the table has rows, and a position in it is not a row
    // number.
    if (i % 7 == 3) continue;  // no entry identifier
    // The shared beginning is 24, 16, 8 or 0 bytes of 0xAB as i runs through four rows, followed
    // by one to five bytes made from i. Row 0 gives 24 + 1 = 25 bytes, row 1 gives 16 + 2 = 18,
    // and row 7 gives three bytes that share nothing with the first identifier.
    mapi::Bytes id((3 - i % 4) * 8, 0xAB);
    id.insert(id.end(), 1 + i % 5, static_cast<std::uint8_t>(i));
    rows[i][PROP_ID(PR_ENTRYID)] = mapi::MakeBinary(PR_ENTRYID, id);
    expected.emplace_back(id.begin(), id.end());
  }
  for (int busyAnswers : {0, 2}) {
    // Both tables are built again in each round, since a read leaves them at their end. The busy
    // count affects only the second one.
    auto trickle = platform::MakeCom<TrickleTable>(rows);
    auto busy = platform::MakeCom<BusyTable>(rows, busyAnswers);
    for (IMAPITable* table : {static_cast<IMAPITable*>(trickle.get()),
                              static_cast<IMAPITable*>(busy.get())}) {
      SPropTagArray columns{1, {PR_ENTRYID}};
      ASSERT_EQ(table->SetColumns(&columns, 0), S_OK);
      LOGGER::CBWFuncLog log(u"test");
      CEntryIdList ids;
      ASSERT_EQ(QueryAllBinaries(table, PR_ENTRYID, ids, log), S_OK);
      std::vector<std::vector<std::uint8_t>> read;
      // Takes every identifier back out of the packed list as separate bytes, so a wrong length or
      // a wrongly restored beginning shows up as well as a wrong order.
      for (std::size_t i = 0; i < ids.size(); ++i) read.push_back(ids.At(i));
      EXPECT_EQ(read, expected) << busyAnswers;
    }
  }
}

TEST_F(ConnectStoresTest, SubFoldersAreTheDirectChildrenInOrderAndNoneGivesNull) {
  tamber::test::OpenedSubtree personal(c, u"Personal Folders");
  ASSERT_NE(personal.top, nullptr);
  EXPECT_EQ(NamesIn(personal.top, 1),
            (std::vector<std::u16string>{u"Calendar", u"Contacts", u"Deleted Items", u"Drafts",
                                         u"Imap", u"Inbox", u"Junk E-mail", u"Outbox", u"Plain",
                                         u"Projects", u"Sent Items", u"Special",
                                         u"Sync Issues"}));  // the table's order
  EXPECT_EQ(personal.top->aRow[0].lpProps[0].ulPropTag, PR_ENTRYID);
  auto drafts = p.OpenFolder(u"Personal Folders", u"Drafts");
  // A folder without children gives null, unlike the store list, which gives an empty set. A
  // failed read gives null too, so callers of GetSubFoldersSet can't tell the two apart by the
  // result.
  EXPECT_EQ(c.GetSubFoldersSet(drafts.get()), nullptr);
  EXPECT_EQ(c.FreeSubFoldersSet(nullptr), -1);
  EXPECT_EQ(c.FreePSTSubtreeFolder(nullptr), -1);
}

TEST_F(ConnectStoresTest, FindsOnlyTopLevelFoldersByNameAndNeedsTheNamespace) {
  IMsgStore* store = c.GetMsgStoreByName(u"Personal Folders");
  ASSERT_NE(store, nullptr);
  // Caught lies under Junk E-mail and Older under Caught. Both exist in this store, yet neither is
  // found, because the search doesn't go below the top level.
  struct Case {
    const char16_t* asked;
    const char16_t* found;
  } cases[] = {{u"inbox", u"Inbox"},
               {u"PROJECTS", u"Projects"},
               {u"Caught", nullptr},
               {u"Older", nullptr},
               {u"Nowhere", nullptr}};
  for (const Case& test : cases) {
    IMAPIFolder* folder = c.GetFolderByName(store, test.asked);
    if (!test.found) {
      EXPECT_EQ(folder, nullptr) << std::string(test.asked, test.asked + 3);
      continue;
    }
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(DisplayNameOf(folder), test.found);
    folder->Release();
  }
  // Without the namespace even the existing Inbox isn't found. This step stays last because it
  // would make every look-up above fail.
  c.m_pMapi.Reset();
  EXPECT_EQ(c.GetFolderByName(store, u"Inbox"), nullptr);
  c.FreeMsgStore(store, TRUE);
}

TEST_F(ConnectStoresTest, OpensEachKindOfDefaultFolder) {
  IMsgStore* store = c.GetMsgStoreByName(u"Archive 2024");
  ASSERT_NE(store, nullptr);
  // The restored-items kind gives null at first because the store doesn't name such a folder yet;
  // it is set further down. The values 5 and -1 lie outside the known kinds and must give null
  // too.
  struct Case {
    int kind;
    const char16_t* name;  // null: none
  } cases[] = {{FOLDER_INBOX, u"Inbox"},
               {FOLDER_DELETED_ITEMS, u"Deleted Items"},
               {FOLDER_OUTBOX, u"Outbox"},
               {FOLDER_SENT_ITEMS, u"Sent Items"},
               {FOLDER_RESTORED_ITEMS, nullptr},
               {5, nullptr},
               {-1, nullptr}};
  for (const Case& test : cases) {
    IMAPIFolder* folder = c.GetDefaultFolder(store, test.kind);
    if (!test.name) {
      EXPECT_EQ(folder, nullptr) << test.kind;
      continue;
    }
    ASSERT_NE(folder, nullptr) << test.kind;
    EXPECT_EQ(DisplayNameOf(folder), test.name);
    folder->Release();
  }
  EXPECT_EQ(c.GetDefaultFolder(nullptr, FOLDER_INBOX), nullptr);

  // Once the store names its restored-items folder, kind 4 opens it.
  ULONG tag = c.GetTamberRestoredItemsFolderPropTag(store);
  // An entry identifier is binary, so the tag must have that type before a value is written under
  // it.
  ASSERT_EQ(PROP_TYPE(tag), static_cast<ULONG>(PT_BINARY));
  mapi::Bytes id = p.FolderEntryId(u"Archive 2024", u"Spam");
  SPropValue value{};
  value.ulPropTag = tag;
  // Only points into id, which therefore has to stay alive and unchanged until SetProps returns.
  value.Value.bin = {static_cast<ULONG>(id.size()), id.data()};
  ASSERT_EQ(store->SetProps(1, &value, nullptr), S_OK);
  IMAPIFolder* restored = c.GetDefaultFolder(store, FOLDER_RESTORED_ITEMS);
  ASSERT_NE(restored, nullptr);
  // Spam is opened because its identifier was stored under the tag, so the restored-items folder
  // is found by identifier and not by its name.
  EXPECT_EQ(DisplayNameOf(restored), u"Spam");
  restored->Release();
  c.FreeMsgStore(store, TRUE);

  // A store without mail keeps none of them (it receives into its root, as MAPI answers).
  IMsgStore* calendars = c.GetMsgStoreByName(u"Internet Calendars");
  ASSERT_NE(calendars, nullptr);
  for (int kind : {FOLDER_DELETED_ITEMS, FOLDER_OUTBOX, FOLDER_SENT_ITEMS})
    EXPECT_EQ(c.GetDefaultFolder(calendars, kind), nullptr) << kind;
  c.FreeMsgStore(calendars, TRUE);
}

TEST_F(ConnectStoresTest, MailFolderRuleByClassNameAndExclusionSets) {
  // The three sets have to be filled before IsMailFolder is asked, because the EXCLUDE_ flags only
  // select which of them to look in.
  c.FillJunkFoldersList();
  c.FillDeletedItemsFoldersList();
  c.FillOutboxFoldersList();
  const ULONG all = EXCLUDE_JUNK | EXCLUDE_DELETEDITEMS | EXCLUDE_OUTBOX;
  // Class and name rules hold even with no exclusion flag, as for Calendar and Sync Issues. A flag
  // affects only its own set: Junk E-mail passes when just the other two are given. Junk covers
  // the folders below it at any depth, so Junk E-mail/Caught/Older is refused, while Deleted
  // Items/Old and Outbox/Queued pass because those sets hold only the folder itself.
  struct Case {
    const char16_t* store;
    const char16_t* path;
    ULONG exclude;
    BOOL expected;
  } cases[] = {
      {u"Personal Folders", u"Inbox", all, TRUE},
      {u"Personal Folders", u"Inbox/Projects", all, TRUE},
      {u"Personal Folders", u"Plain", all, TRUE},  // no container class
      {u"Personal Folders", u"Imap", all, TRUE},
      {u"Personal Folders", u"Special", 0, FALSE},  // a sub-class of IPF.Note
      {u"Personal Folders", u"Calendar", 0, FALSE},
      {u"Personal Folders", u"Sync Issues", 0, FALSE},
      {u"Personal Folders", u"Inbox/SYNC ISSUES", 0, FALSE},
      {u"Personal Folders", u"Junk E-mail", all, FALSE},
      {u"Personal Folders", u"Junk E-mail", EXCLUDE_DELETEDITEMS | EXCLUDE_OUTBOX, TRUE},
      {u"Personal Folders", u"Junk E-mail/Caught/Older", EXCLUDE_JUNK, FALSE},
      {u"Personal Folders", u"Inbox/Spam", all, TRUE},  // not top-level: not junk
      {u"Personal Folders", u"Deleted Items", EXCLUDE_DELETEDITEMS, FALSE},
      {u"Personal Folders", u"Deleted Items", EXCLUDE_JUNK | EXCLUDE_OUTBOX, TRUE},
      {u"Personal Folders", u"Deleted Items/Old", all, TRUE},
      {u"Personal Folders", u"Outbox", EXCLUDE_OUTBOX, FALSE},
      {u"Personal Folders", u"Outbox/Queued", all, TRUE},
      {u"Archive 2024", u"Spam", EXCLUDE_JUNK, FALSE},
      {u"Archive 2024", u"Spam/Week 1", EXCLUDE_JUNK, FALSE},
      {u"Archive 2024", u"Spam/Week 1", EXCLUDE_OUTBOX, TRUE},
      {u"Archive 2024", u"Deleted Items", EXCLUDE_DELETEDITEMS, FALSE},
      {u"Archive 2024", u"Inbox/Projects", all, TRUE},
      {u"Internet Calendars", u"Calendar", all, FALSE},
  };
  for (const Case& test : cases) {
    auto folder = p.OpenFolder(test.store, test.path);
    CString storeId = p.StoreIdText(test.store);
    EXPECT_EQ(c.IsMailFolder(folder.get(), storeId, test.exclude), test.expected)
        << std::string(test.path, test.path + std::char_traits<char16_t>::length(test.path));
  }
  // The key holds the store id given: another store's id does not match the set.
  auto junk = p.OpenFolder(u"Personal Folders", u"Junk E-mail");
  EXPECT_TRUE(c.IsMailFolder(junk.get(), u"00", EXCLUDE_JUNK));
  EXPECT_FALSE(c.IsMailFolder(nullptr, p.StoreIdText(u"Personal Folders"), 0));
}

TEST_F(ConnectStoresTest, FolderNodeIndexComparesNameAndStoreExactly) {
  CFolderTree root;
  // Appends a child, so the order of the calls below fixes the indexes 0 to 3 that the cases
  // expect.
  auto child = [&](const char16_t* name, const char16_t* store) {
    tag_FOLDER folder;
    folder.strFolderName = name;
    folder.strFolderStoreID = store;
    root.AddChild(folder);
  };
  child(u"inbox", u"AA");
  child(u"Inbox", u"BB");
  child(u"Inbox", u"AA");
  child(u"Sent Items", u"AA");
  // A null store matches any store and the first hit wins: Inbox skips "inbox" at 0 and stops at
  // 1. With store AA, index 1 fails on its store BB and the answer is 2. Case counts in both the
  // name and the store id, so INBOX and "aa" give -1.
  struct Case {
    const char16_t* name;
    const char16_t* store;
    int expected;
  } cases[] = {{u"Inbox", nullptr, 1},  {u"Inbox", u"AA", 2},  {u"inbox", u"AA", 0},
               {u"INBOX", nullptr, -1}, {u"Inbox", u"aa", -1}, {u"Sent Items", u"BB", -1},
               {u"", nullptr, -1}};
  for (const Case& test : cases)
    EXPECT_EQ(c.GetFolderNodeIndex(&root, test.name, test.store), test.expected);
  EXPECT_EQ(c.GetFolderNodeIndex(nullptr, u"Inbox", nullptr), -1);
}

}  // namespace
