// The junk, deleted-items and outbox sets over the profile of StoreProfile.h, the look-up of a
// folder in them, and the rebuild of the junk set while a run holds its current store.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Common/Utility/CUtility.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiFaults.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/StoreEntryId.h"
#include "tests/TamberAddIn/StoreProfile.h"

namespace {
namespace mapi = platform::mapi;
using tamber::test::StoreProfile;

class ConnectFolderSetsTest : public ::testing::Test {
 protected:
  FOLDERS_SET Keys(std::initializer_list<std::pair<const char16_t*, const char16_t*>> folders) {
    FOLDERS_SET keys;
    for (const auto& [store, path] : folders) keys.insert(p.Key(store, path));
    return keys;
  }
  StoreProfile p;
  CConnect& c = *p.connect.get();
};

TEST_F(ConnectFolderSetsTest, SetsHoldTheSpecialFoldersOfEveryMailStore) {
  c.FillJunkFoldersList();
  c.FillDeletedItemsFoldersList();
  c.FillOutboxFoldersList();
  // Junk: "Junk E-mail" and the additional name "Spam" at the top of each store, with every
  // folder below them; not the "Spam" inside Inbox. The store without mail adds nothing.
  EXPECT_EQ(c.m_setJunkFolders, Keys({{u"Personal Folders", u"Junk E-mail"},
                                      {u"Personal Folders", u"Junk E-mail/Caught"},
                                      {u"Personal Folders", u"Junk E-mail/Caught/Older"},
                                      {u"Archive 2024", u"Junk E-mail"},
                                      {u"Archive 2024", u"Spam"},
                                      {u"Archive 2024", u"Spam/Week 1"}}));
  // Deleted items and outbox: the folder itself, not the folders below it.
  EXPECT_EQ(c.m_setDeletedItemsFolders,
            Keys({{u"Personal Folders", u"Deleted Items"}, {u"Archive 2024", u"Deleted Items"}}));
  EXPECT_EQ(c.m_setOutboxFolders,
            Keys({{u"Personal Folders", u"Outbox"}, {u"Archive 2024", u"Outbox"}}));

  // A second fill adds nothing new; a junk rebuild follows the options' names.
  c.FillDeletedItemsFoldersList();
  EXPECT_EQ(c.m_setDeletedItemsFolders.size(), 2u);
  c.m_Options.SetAdditionalJunks({});
  c.FillJunkFoldersList();
  EXPECT_EQ(c.m_setJunkFolders, Keys({{u"Personal Folders", u"Junk E-mail"},
                                      {u"Personal Folders", u"Junk E-mail/Caught"},
                                      {u"Personal Folders", u"Junk E-mail/Caught/Older"},
                                      {u"Archive 2024", u"Junk E-mail"}}));
}

TEST_F(ConnectFolderSetsTest, SameNameSiblingsEachKeepTheirOwnKey) {
  // Two top-level siblings of the archive store both come to be named like the junk folder, and
  // two others share the name Projects: each folder is told apart by its entry id.
  auto archive = p.Store(u"Archive 2024");
  GUID created;
  for (const char16_t* name : {u"Junk copy", u"Junk copy/Inner", u"Projects", u"Projects 2"}) {
    std::u16string path = name;
    auto slash = path.rfind(u'/');
    GUID parent = slash == std::u16string::npos ? archive->RootFolder()
                                                : p.Folder(u"Archive 2024", path.substr(0, slash));
    ASSERT_EQ(
        archive->CreateFolder(parent, path.substr(slash + 1), u"", u"IPF.Note", false, created),
        S_OK);
  }
  FOLDER_KEY copy = p.Key(u"Archive 2024", u"Junk copy");
  FOLDER_KEY inner = p.Key(u"Archive 2024", u"Junk copy/Inner");
  FOLDER_KEY projects2 = p.Key(u"Archive 2024", u"Projects 2");
  p.Rename(u"Archive 2024", u"Junk copy", u"JUNK E-MAIL");
  p.Rename(u"Archive 2024", u"Projects 2", u"Projects");

  c.FillJunkFoldersList();
  EXPECT_EQ(c.m_setJunkFolders.count(p.Key(u"Archive 2024", u"Junk E-mail")), 1u);
  EXPECT_EQ(c.m_setJunkFolders.count(copy), 1u);
  EXPECT_EQ(c.m_setJunkFolders.count(inner), 1u);
  EXPECT_EQ(c.m_setJunkFolders.count(projects2), 0u);

  // Both Projects folders are listed and both hold mail; the look-up by name takes the first.
  tamber::test::OpenedSubtree archiveTop(c, u"Archive 2024");
  ASSERT_NE(archiveTop.top, nullptr);
  std::vector<CString> projectIds;
  for (ULONG row = 0; row < archiveTop.top->cRows; ++row) {
    const SPropValue* props = archiveTop.top->aRow[row].lpProps;
    if (std::u16string_view(props[1].Value.lpszW) == u"Projects")
      projectIds.push_back(CUtility::BinToHexString(props[0].Value.bin.lpb, props[0].Value.bin.cb));
  }
  ASSERT_EQ(projectIds.size(), 2u);
  EXPECT_NE(projectIds[0], projectIds[1]);
  IMAPIFolder* byName = c.GetFolderByName(archiveTop.store, u"projects");
  ASSERT_NE(byName, nullptr);
  LPSPropValue id = nullptr;
  ASSERT_EQ(HrGetOneProp(byName, PR_ENTRYID, &id), S_OK);
  EXPECT_EQ(CUtility::BinToHexString(id->Value.bin.lpb, id->Value.bin.cb), projectIds[0]);
  MAPIFreeBuffer(id);
  byName->Release();
}

TEST_F(ConnectFolderSetsTest, JunkFillSurvivesAnObjectModelErrorAndAMissingNamespace) {
  // The default store keeps no junk folder of its own: the object model raises an error, which
  // must not leave the fill (it runs inside OnConnection); the stores' folders still count.
  ASSERT_EQ(p.Store(u"Personal Folders")->UpdateStoreProps([](mapi::PropertyMap& props) {
    props.erase(PROP_ID(mapi::PR_STANDIN_JUNK_ENTRYID));
  }),
            S_OK);
  EXPECT_NO_THROW(c.FillJunkFoldersList());
  EXPECT_EQ(c.m_setJunkFolders.count(p.Key(u"Personal Folders", u"Junk E-mail")), 1u);
  EXPECT_EQ(c.m_setJunkFolders.count(p.Key(u"Archive 2024", u"Spam/Week 1")), 1u);

  c.m_pMapi.Reset();
  c.FillJunkFoldersList();
  EXPECT_TRUE(c.m_setJunkFolders.empty());
}

TEST_F(ConnectFolderSetsTest, AStoreThatCannotBeOpenedIsSkippedAndTheOthersTaken) {
  mapi::MapiFaults::Arm(mapi::FaultPoint::OpenMsgStore, MAPI_E_NOT_FOUND, 1);  // first store
  c.FillOutboxFoldersList();
  EXPECT_EQ(c.m_setOutboxFolders, Keys({{u"Personal Folders", u"Outbox"}}));
}

TEST_F(ConnectFolderSetsTest, FindsAFolderWhateverFormOfItsEntryIdArrives) {
  c.FillDeletedItemsFoldersList();
  mapi::Bytes storeId = p.Store(u"Archive 2024")->StoreEntryId();
  mapi::Bytes profileFormStoreId = p.Store(u"Archive 2024")->ProfileEntryId();
  mapi::Bytes deleted = p.FolderEntryId(u"Archive 2024", u"Deleted Items");
  mapi::Bytes shortTerm = mapi::ShortTermEntryId(deleted);
  mapi::Bytes inbox = p.FolderEntryId(u"Archive 2024", u"Inbox");
  mapi::Bytes otherStoreDeleted = p.FolderEntryId(u"Personal Folders", u"Deleted Items");
  auto bin = [](mapi::Bytes& bytes) {
    return SBinary{static_cast<ULONG>(bytes.size()), bytes.data()};
  };
  struct Case {
    mapi::Bytes* store;
    mapi::Bytes* folder;
    BOOL expected;
  } cases[] = {{&storeId, &deleted, TRUE},
               {&storeId, &shortTerm, TRUE},  // a short-term id names the same folder
               {&profileFormStoreId, &deleted, TRUE},
               {&storeId, &inbox, FALSE},
               {&storeId, &otherStoreDeleted, FALSE}};
  for (const Case& test : cases)
    EXPECT_EQ(
        c.CheckIfFoundInFoldersSet(c.m_setDeletedItemsFolders, bin(*test.store), bin(*test.folder)),
        test.expected);
  EXPECT_FALSE(c.CheckIfFoundInFoldersSet(c.m_setJunkFolders, bin(storeId), bin(deleted)));
}

TEST_F(ConnectFolderSetsTest, RebuildingTheSetsLeavesTheRunsStoreAndTagsAlone) {
  LPSRowSet stores = c.GetPSTsSet(FALSE);
  ASSERT_NE(stores, nullptr);
  IMsgStore* current = c.GetMsgStore(stores, p.StoreRow(stores, u"Archive 2024"), FALSE);
  ASSERT_NE(current, nullptr);
  const ULONG tags[] = {c.m_ulPropGuidTag, c.m_ulPropInfoTag, c.m_ulPGPProp,
                        c.m_ulPGPDecryptedProp};
  for (ULONG tag : tags) EXPECT_NE(tag, 0u);

  c.FillJunkFoldersList();
  c.FillDeletedItemsFoldersList();
  c.FillOutboxFoldersList();
  EXPECT_EQ(c.m_pCurrentMsgStore, current);
  const ULONG after[] = {c.m_ulPropGuidTag, c.m_ulPropInfoTag, c.m_ulPGPProp,
                         c.m_ulPGPDecryptedProp};
  EXPECT_TRUE(std::equal(std::begin(tags), std::end(tags), std::begin(after)));

  EXPECT_EQ(c.FreeMsgStore(current, FALSE), 1);
  EXPECT_EQ(c.m_pCurrentMsgStore, nullptr);
  EXPECT_EQ(c.m_ulPropGuidTag | c.m_ulPropInfoTag | c.m_ulPGPProp | c.m_ulPGPDecryptedProp, 0u);
  c.FreePSTsSet(stores);
}

TEST_F(ConnectFolderSetsTest, ARunNeverSeesAHalfRebuiltJunkSet) {
  c.FillJunkFoldersList();
  auto caught = p.OpenFolder(u"Personal Folders", u"Junk E-mail/Caught/Older");
  auto inbox = p.OpenFolder(u"Personal Folders", u"Inbox");
  CString storeId = p.StoreIdText(u"Personal Folders");
  std::atomic<bool> done{false};
  // The options sheet rebuilds the set on its thread while the run tests folders on its own.
  std::thread rebuild([&] {
    for (int i = 0; i < 25; ++i) c.FillJunkFoldersList();
    done = true;
  });
  int checks = 0, wrong = 0;
  while (!done || checks < 50) {
    if (c.IsMailFolder(caught.get(), storeId, EXCLUDE_JUNK)) ++wrong;
    if (!c.IsMailFolder(inbox.get(), storeId, EXCLUDE_JUNK)) ++wrong;
    ++checks;
  }
  rebuild.join();
  EXPECT_EQ(wrong, 0) << "of " << checks << " checks";
}

}  // namespace
