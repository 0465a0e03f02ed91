// The selection rules by tables of cases (date range, deletion verdicts, folder selection) and
// the removal of an archived message, over the profile of StoreProfile.h.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "Platform/Mapi/MapiFaults.h"
#include "tests/TamberAddIn/StoreProfile.h"

namespace {
namespace mapi = platform::mapi;
using tamber::test::FileTimeOf;
using tamber::test::StoreProfile;

constexpr ULONGLONG kDay = 864000000000ull;  // 100-ns units
constexpr ULONGLONG kFrom = 133000000000000000ull;
constexpr ULONGLONG kTo = kFrom + 30 * kDay;
constexpr ULONGLONG kNoTime = ~0ull;  // the message has no delivery time

class ConnectSelectionTest : public ::testing::Test {
 protected:
  platform::ComPtr<IMessage> Message(ULONGLONG delivered, const char16_t* subject = u"m") {
    FILETIME time = FileTimeOf(delivered);
    return p.AddMessage(u"Personal Folders", u"Inbox", subject,
                        delivered == kNoTime ? nullptr : &time);
  }
  StoreProfile p;
  CConnect& c = *p.connect.get();
};

TEST_F(ConnectSelectionTest, DateRangeIncludesBothBoundsAndNeedsADeliveryTime) {
  struct Case {
    BOOL allMails, useFrom, useTo;
    ULONGLONG delivered;
    BOOL expected;
  } cases[] = {
      {TRUE, TRUE, TRUE, kNoTime, TRUE},  // all mails: the message is not even read
      {TRUE, TRUE, TRUE, kFrom - kDay, TRUE}, {FALSE, FALSE, FALSE, kNoTime, FALSE},
      {FALSE, FALSE, FALSE, 1, TRUE},         {FALSE, TRUE, FALSE, kFrom - 1, FALSE},
      {FALSE, TRUE, FALSE, kFrom, TRUE},      {FALSE, TRUE, TRUE, kFrom, TRUE},
      {FALSE, TRUE, TRUE, kTo, TRUE},         {FALSE, TRUE, TRUE, kTo + 1, FALSE},
      {FALSE, FALSE, TRUE, kTo + 1, FALSE},   {FALSE, FALSE, TRUE, kFrom - kDay, TRUE},
      {FALSE, TRUE, FALSE, kTo + kDay, TRUE},
  };
  c.m_Options.SetFromDate(kFrom);
  c.m_Options.SetToDate(kTo);
  int index = 0;
  for (const Case& test : cases) {
    c.m_Options.SetArchivingAllMails(test.allMails);
    c.m_Options.SetUseFromDate(test.useFrom);
    c.m_Options.SetUseToDate(test.useTo);
    auto message = Message(test.delivered);
    EXPECT_EQ(c.CheckIfMessageNeeded(message.get()), test.expected) << "case " << index;
    ++index;
  }
}

TEST_F(ConnectSelectionTest, DeletionVerdictByOptionsAndDeliveryTime) {
  constexpr ULONGLONG kLimit = kTo;
  struct Case {
    BOOL deleteArchived, permanently;
    ULONGLONG delivered;
    int expected;
  } cases[] = {
      {FALSE, TRUE, kLimit - kDay, 0}, {TRUE, FALSE, kNoTime, 0},
      {TRUE, FALSE, kLimit, 0},  // exactly at the limit: stays
      {TRUE, TRUE, kLimit, 0},         {TRUE, FALSE, kLimit - 1, 1},
      {TRUE, TRUE, kLimit - 1, -1},    {TRUE, FALSE, kLimit + kDay, 0},
  };
  c.m_Options.SetDeleteBeforeDate(kLimit);
  int index = 0;
  for (const Case& test : cases) {
    c.m_Options.SetDeleteArchived(test.deleteArchived);
    c.m_Options.SetDeletePermanently(test.permanently);
    auto message = Message(test.delivered);
    EXPECT_EQ(c.IsMessageShouldBeDeleted(message.get()), test.expected) << "case " << index;
    ++index;
  }
}

// The deletion limit is the start of a local day; the delivery time is UTC. A message delivered
// on the limit's local day stays and one delivered on the day before goes, whatever the zone.
TEST_F(ConnectSelectionTest, DeletionLimitIsALocalDayWhateverTheZone) {
  constexpr ULONGLONG kHour = kDay / 24;
  constexpr ULONGLONG kLimitLocal = kFrom;  // a local midnight as the options page keeps it
  struct Case {
    const char* zone;
    ULONGLONG deliveredUtc;
    int expected;
  } cases[] = {
      // UTC+10: 15:00 UTC the day before is 01:00 local on the limit's day.
      {"<+10>-10", kLimitLocal - 9 * kHour, 0},
      {"<+10>-10", kLimitLocal - 10 * kHour - 1, 1},
      // UTC-10: 05:00 UTC on the limit's day is 19:00 local the day before.
      {"<-10>10", kLimitLocal + 5 * kHour, 1},
      {"<-10>10", kLimitLocal + 10 * kHour, 0},
      {"UTC0", kLimitLocal - 1, 1},
      {"UTC0", kLimitLocal, 0},
  };
  const char* old = getenv("TZ");
  const std::string oldZone = old != nullptr ? old : "";
  c.m_Options.SetDeleteArchived(TRUE);
  c.m_Options.SetDeletePermanently(FALSE);
  c.m_Options.SetDeleteBeforeDate(kLimitLocal);
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.zone) + " " + std::to_string(test.deliveredUtc));
    setenv("TZ", test.zone, 1);
    tzset();
    auto message = Message(test.deliveredUtc);
    EXPECT_EQ(c.IsMessageShouldBeDeleted(message.get()), test.expected);
  }
  if (old == nullptr) {
    unsetenv("TZ");
  } else {
    setenv("TZ", oldZone.c_str(), 1);
  }
  tzset();
}

TEST_F(ConnectSelectionTest, FolderNeededFollowsTheNodesFlag) {
  CFolderTree root;
  tag_FOLDER needed, skipped;
  needed.bNeeded = TRUE;
  auto neededNode = root.AddChild(needed);
  auto skippedNode = root.AddChild(skipped);
  EXPECT_TRUE(c.CheckIfFolderNeeded(&neededNode));
  EXPECT_FALSE(c.CheckIfFolderNeeded(&skippedNode));
  EXPECT_FALSE(c.CheckIfFolderNeeded(nullptr));
}

TEST_F(ConnectSelectionTest, DeleteMsgMovesToTheCurrentStoresDeletedItemsOrDeletesForGood) {
  LPSRowSet stores = c.GetPSTsSet(FALSE);
  ASSERT_NE(stores, nullptr);
  auto inbox = p.OpenFolder(u"Personal Folders", u"Inbox");
  auto moved = Message(kFrom, u"to be moved");
  auto gone = Message(kFrom, u"to be deleted");
  auto kept = Message(kFrom, u"kept");

  // Without a current store there is no Deleted Items folder to move to: nothing happens.
  EXPECT_EQ(c.DeleteMsg(inbox.get(), moved.get(), FALSE), 0);
  EXPECT_EQ(c.DeleteMsg(nullptr, moved.get(), TRUE), 0);
  EXPECT_EQ(c.DeleteMsg(inbox.get(), nullptr, TRUE), 0);
  EXPECT_EQ(p.Subjects(u"Personal Folders", u"Inbox").size(), 3u);

  IMsgStore* current = c.GetMsgStore(stores, p.StoreRow(stores, u"Personal Folders"), FALSE);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(c.DeleteMsg(inbox.get(), moved.get(), FALSE), 1);
  EXPECT_EQ(c.DeleteMsg(inbox.get(), gone.get(), TRUE), 1);
  EXPECT_EQ(p.Subjects(u"Personal Folders", u"Inbox"), std::vector<std::u16string>{u"kept"});
  EXPECT_EQ(p.Subjects(u"Personal Folders", u"Deleted Items"),
            std::vector<std::u16string>{u"to be moved"});
  // A message no longer in the folder is not removed twice.
  EXPECT_EQ(c.DeleteMsg(inbox.get(), kept.get(), TRUE), 1);
  EXPECT_EQ(p.Subjects(u"Personal Folders", u"Inbox").size(), 0u);
  c.FreeMsgStore(current, FALSE);
  c.FreePSTsSet(stores);
}

}  // namespace
