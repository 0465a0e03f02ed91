/*
 * Runs the read queries of CSQL against one small archive that SetUp builds afresh for each test.
 * GetTopMails is checked for its date window, limit, order and exclusions, and the two forms of
 * GetMsgsData for id lists, filters and grouping by date. The tests only read, and their expected
 * ids depend on the order in which SetUp adds the messages.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Common/SQL/CSQL.h"
#include "Common/SQL/StorageResults.h"
#include "tests/Common/SQL/StorageTestSupport.h"

namespace {

using namespace storage::test;

// Five messages: ids 1..5, MessageDT 100, 200, 200, 400, 500, EntryDT 10 * id; id 2 from
// "O'Brien" with attachments, id 5 marked deleted.
class CSQLQueriesTest : public StorageTest {
 protected:
  // The ids are not passed in: a new file numbers its rows from 1, so the order of this loop fixes
  // them. Odd indexes go to bob, which makes ids 2 and 4 the recipient matches.
  void SetUp() override {
    StorageTest::SetUp();
    ASSERT_EQ(m_db.OpenDB(PathIn(m_root.path(), "1")), TAMBER_SUCCESS);
    const ULONGLONG messageDT[] = {100, 200, 200, 400, 500};
    const Bytes data = Message(10, 1);
    for (int i = 0; i < 5; ++i) {
      const bool quoted = i == 1;
      ASSERT_EQ(m_db.AddMessage(quoted ? u"O'Brien \"Ob\"" : u"Ann", u"ann@example.org",
                                i % 2 ? u"bob@example.org" : u"carl@example.org", u"Hi", u"",
                                messageDT[i], u"\\Inbox", quoted ? TAMBER_FLAG_HAS_ATTACHMENTS : 0,
                                10, 10, data.data(), nullptr, 10ULL * (i + 1)),
                TAMBER_SUCCESS);
    }
    // Id 5 keeps its MessageDT of 500, which lies inside the window 0 to 1000, so a query that
    // overlooked the mark would return it first.
    ASSERT_EQ(m_db.SetMailAsDeleted(5), TAMBER_SUCCESS);
  }

  // Keeps the container's own iteration order, so comparing the result also checks the sorting.
  std::vector<CString> Ids(const TOP_MAILS& mails) {
    std::vector<CString> ids;
    for (const auto& [date, entry] : mails) ids.push_back(entry.first);
    return ids;
  }

  CSQL m_db;
};

TEST_F(CSQLQueriesTest, TopMailsWindowLimitOrderAndExclusions) {
  struct Case {
    const char* name;
    BOOL byMessageDT;
    ULONGLONG from, to;
    int limit;
    BOOL ascending;
    std::set<CString> exclude;
    std::vector<CString> ids;  // newest first
  };
  // The limit picks rows in the asked direction, and the result is then held newest first. Oldest
  // two reads ids 1 and 2 and yields 2, 1. With id 1 excluded the same two rows are read and only
  // 2 is left; id 3 does not move up.
  for (const Case& c : {
           Case{"window, deleted left out", TRUE, 0, 1000, 10, TRUE, {}, {u"4", u"2", u"3", u"1"}},
           Case{"both ends included", TRUE, 200, 400, -1, TRUE, {}, {u"4", u"2", u"3"}},
           Case{"from after to", TRUE, 400, 200, 10, TRUE, {}, {}},
           Case{"newest one", TRUE, 0, 1000, 1, FALSE, {}, {u"4"}},
           Case{"oldest two", TRUE, 0, 1000, 2, TRUE, {}, {u"2", u"1"}},
           Case{"excluded ids count against the limit", TRUE, 0, 1000, 2, TRUE, {u"1"}, {u"2"}},
           Case{"by EntryDT", FALSE, 20, 40, -1, TRUE, {}, {u"4", u"3", u"2"}},
       }) {
    SCOPED_TRACE(c.name);
    TOP_MAILS mails;
    ASSERT_EQ(
        m_db.GetTopMails(c.byMessageDT, c.from, c.to, c.limit, c.ascending, &mails, 7, &c.exclude),
        TAMBER_SUCCESS);
    EXPECT_EQ(Ids(mails), c.ids);
    // The 7 given to GetTopMails comes back with each entry.
    for (const auto& [date, entry] : mails) EXPECT_EQ(entry.second, 7);
  }
}

TEST_F(CSQLQueriesTest, MessagesByIdListAndFilters) {
  struct Case {
    const char* name;
    const char16_t* ids;
    const char16_t* sender;
    const char16_t* mailTo;
    BOOL withAttachments;
    int max;
    int stop;
    std::vector<CString> found;
  };
  // Filters narrow the listed ids and max cuts what is left. The stop value is passed by address,
  // and 1 ends the read before a row is delivered.
  for (const Case& c : {
           Case{"all listed", u"1, 2,3", nullptr, nullptr, FALSE, 10, 0, {u"1", u"2", u"3"}},
           Case{"max", u"1,2,3", nullptr, nullptr, FALSE, 2, 0, {u"1", u"2"}},
           Case{"stopped before the first row", u"1,2,3", nullptr, nullptr, FALSE, 10, 1, {}},
           Case{"empty list", u"", nullptr, nullptr, FALSE, 10, 0, {}},
           // quotes are part of the pattern, never of the statement
           Case{"sender with quotes", u"1,2,3", u"'Brien \"O", nullptr, FALSE, 10, 0, {u"2"}},
           Case{"sender address, any case",
                u"1,2,3",
                u"ANN@",
                nullptr,
                FALSE,
                10,
                0,
                {u"1", u"2", u"3"}},
           Case{"recipient", u"1,2,3,4", nullptr, u"bob", FALSE, 10, 0, {u"2", u"4"}},
           Case{"attachments only", u"1,2,3,4", nullptr, nullptr, TRUE, 10, 0, {u"2"}},
           // the list is read as numbers: nothing else reaches the statement
           Case{"list text is not SQL", u"1) or (1=1", nullptr, nullptr, FALSE, 10, 0, {u"1"}},
       }) {
    SCOPED_TRACE(c.name);
    // Ten elements match the largest max in the table, so the query has room for each row it may
    // write.
    std::vector<ARCHIVED_MAIL_INFO> infos(10);
    int count = -1;
    ASSERT_EQ(m_db.GetMsgsData(c.ids, c.sender, c.mailTo, c.withAttachments, c.max, infos.data(),
                               &count, &c.stop),
              TAMBER_SUCCESS);
    std::vector<CString> found;
    for (int i = 0; i < count; ++i) found.push_back(infos[i].MessageID);
    EXPECT_EQ(found, c.found);
  }
  // A null stop pointer is accepted. Id 2 has index 1, so its dates are 200 and 10 * 2 = 20, both
  // returned as text.
  std::vector<ARCHIVED_MAIL_INFO> infos(1);
  int count = 0;
  ASSERT_EQ(m_db.GetMsgsData(u"2", nullptr, nullptr, FALSE, 1, infos.data(), &count, nullptr),
            TAMBER_SUCCESS);
  EXPECT_TRUE(infos[0].bHasAttachments);
  EXPECT_EQ(infos[0].MessageDT, CString(u"200"));
  EXPECT_EQ(infos[0].EntryDT, CString(u"20"));
  EXPECT_EQ(infos[0].DBFilePath, m_db.GetDBFilePath());
}

TEST_F(CSQLQueriesTest, MessagesByDateKeepEqualDatesInReadOrder) {
  // Ids 2 and 3 share the date 200. Both must survive as separate entries, with 2 before 3.
  MAILS_BY_DATE byMessageDT;
  ASSERT_EQ(m_db.GetMsgsData(TRUE, u"1,2,3,4", &byMessageDT), TAMBER_SUCCESS);
  std::vector<std::pair<ULONGLONG, CString>> read;
  for (const auto& [date, info] : byMessageDT) read.emplace_back(date, info.MessageID);
  const std::vector<std::pair<ULONGLONG, CString>> expected = {
      {400, u"4"}, {200, u"2"}, {200, u"3"}, {100, u"1"}};
  EXPECT_EQ(read, expected);

  // The same call keyed by EntryDT: ids 1 and 2 have 10 and 20, and the newer one comes first.
  MAILS_BY_DATE byEntryDT;
  ASSERT_EQ(m_db.GetMsgsData(FALSE, u"1,2", &byEntryDT), TAMBER_SUCCESS);
  ASSERT_EQ(byEntryDT.size(), 2u);
  EXPECT_EQ(byEntryDT.begin()->first, 20u);
}

}  // namespace
