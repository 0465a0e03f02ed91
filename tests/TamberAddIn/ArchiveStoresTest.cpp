// A run over a profile of two mail stores and a store without mail: every mail folder of both
// mail stores is archived, nested ones and same-name ones included; junk (also by an added junk
// name), deleted-items, outbox and sync-issue folders with everything below them, non-mail
// folders and the store without mail are passed over.
#include <gtest/gtest.h>

#include <map>

#include "Common/SQL/StorageResults.h"
#include "tests/TamberAddIn/ArchiveReadBack.h"
#include "tests/TamberAddIn/StoreProfile.h"

namespace {

TEST(ArchiveStoresTest, EveryMailFolderOfEveryMailStoreIsArchivedAndNothingElse) {
  tamber::test::StoreProfile p;
  const struct {
    const char16_t* store;
    const char16_t* folder;
    bool archived;
  } places[] = {
      {u"Personal Folders", u"Inbox", true},
      {u"Personal Folders", u"Inbox/Projects", true},
      {u"Personal Folders", u"Projects", true},
      {u"Personal Folders", u"Inbox/Spam", true},  // not top-level: no junk folder
      {u"Personal Folders", u"Plain", true},       // no container class
      {u"Personal Folders", u"Imap", true},
      {u"Personal Folders", u"Inbox/SYNC ISSUES", false},
      {u"Personal Folders", u"Junk E-mail/Caught/Older", false},
      {u"Personal Folders", u"Deleted Items/Old", false},
      {u"Personal Folders", u"Outbox/Queued", false},
      {u"Personal Folders", u"Special", false},
      {u"Archive 2024", u"Inbox/Projects", true},
      {u"Archive 2024", u"Spam", false},  // an added junk name
      {u"Archive 2024", u"Spam/Week 1", false},
  };
  std::map<std::u16string, int> expected;
  for (const auto& place : places) {
    const std::u16string subject = std::u16string(place.store) + u": " + place.folder;
    p.AddMessage(place.store, place.folder, subject);
    if (place.archived) expected[subject] = 1;
  }
  const std::filesystem::path archive = p.root.path() / "archive";
  p.connect->m_strArchiveLocation = CString::FromUtf8(archive.string());
  p.connect->m_bRunning = TRUE;
  p.connect->FillJunkFoldersList();
  p.connect->FillDeletedItemsFoldersList();
  p.connect->FillOutboxFoldersList();

  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  std::map<std::u16string, int> archived;
  for (const auto& row : tamber::test::ReadArchiveRows(archive)) ++archived[row.subject];
  EXPECT_EQ(archived, expected);

  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  EXPECT_EQ(tamber::test::ReadArchiveRows(archive).size(), expected.size());
}

}  // namespace
