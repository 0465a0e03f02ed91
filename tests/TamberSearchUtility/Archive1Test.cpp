// archive1::CSQL over archives written by the version-1 builder: listed rows, filters, order,
// stop requests, and messages written out whole with the right password only.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "Common/SQL/StorageResults.h"
#include "TamberSearchUtility/Archive1/CSQL.h"
#include "tests/Support/Archive1Builder.h"
#include "tests/Support/TestRoot.h"

namespace {

namespace fs = std::filesystem;
using tamber::test::Archive1Builder;
using tamber::test::Archive1Message;

std::u16string U16(const fs::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());
}

// Needs a size of at least 1, because the first byte is overwritten. From size 2 on, the last byte
// is still the fill, so a reader can check both ends of a message.
std::vector<std::uint8_t> MsgBytes(char fill, size_t size) {
  std::vector<std::uint8_t> bytes(size, static_cast<std::uint8_t>(fill));
  bytes[0] = 0xD0;  // compound files start D0 CF 11 E0
  return bytes;
}

// A file that can't be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class Archive1Test : public ::testing::Test {
 protected:
  Archive1Test() : builder(root.path() / "archive") {
    // One message object is changed and added four times, so a field that isn't set again carries
    // over. Row 3 keeps Ann as recipient and the sale address from row 2, and row 4 is row 3 with
    // the deleted mark.
    Archive1Message m;
    m.msg = MsgBytes('a', 3000);
    m.sender = u"Jörg MÜLLER";
    m.senderMail = u"joerg@example.de";
    m.mailTo = u"Joanne; Bob";
    m.messageDT = 300;
    plainZipped = builder.Add(m);  // 1
    m.sender = u"100% Sale_Team";
    m.senderMail = u"sale@example.org";
    m.mailTo = u"Ann";
    m.zipped = false;
    m.hasAttachments = true;
    m.messageDT = 100;
    m.msg = MsgBytes('b', 500);
    notZipped = builder.Add(m);  // 2
    m.sender = u"Ann";
    m.zipped = true;
    m.secured = true;
    m.password = u"pässwort";
    m.passwordID = 1;
    m.hasAttachments = false;
    m.messageDT = 300;  // the same date as the first row
    m.msg = MsgBytes('c', 70000);
    secured = builder.Add(m);  // 3
    m.deleted = true;
    deleted = builder.Add(m);  // 4
    // The archive has to be finished before the reader opens its database.
    builder.Finish();
    // An EXPECT, because a fatal assertion returns from its function and can't be used in a
    // constructor.
    EXPECT_TRUE(db.OpenDBForRead(U16(builder.Database(1)).c_str()));
  }

  // The senders of the rows that GetMsgsData lists, in order.
  std::vector<CString> Senders(const char16_t* ids, const char16_t* sender, const char16_t* mailTo,
                               BOOL attachments, int nMax = 10,
                               const std::atomic<bool>* stop = nullptr) {
    // nMax may not exceed the 10 places of this array.
    SEARCH_RESULT results[10];
    int count = -1;
    EXPECT_EQ(TAMBER_SUCCESS,
              db.GetMsgsData(ids, sender, mailTo, attachments, nMax, results, &count, stop));
    std::vector<CString> senders;
    for (int i = 0; i < count; ++i) {
      // A result has to name the database it came from, since its message ID alone doesn't tell
      // which one to open.
      EXPECT_EQ(CString(U16(builder.Database(1)).c_str()), results[i].DBPath);
      senders.push_back(results[i].Sender);
    }
    return senders;
  }

  // The order matters: builder takes its folder from root while it is constructed, and on the way
  // out db is destroyed before the folder that holds its file.
  tamber::test::TestRoot root;
  Archive1Builder builder;
  archive1::CSQL db;
  std::int64_t plainZipped = 0, notZipped = 0, secured = 0, deleted = 0;
};

// Text filters look for the wanted text anywhere in the field, with case folded. ANN is found in
// Joanne as well as in Ann, and J%R finds nothing although it would match as a pattern. A message
// named several times in the list is still listed once.
TEST_F(Archive1Test, ListsTheRowsThatTheFiltersKeep) {
  const std::vector<CString> muller{u"Jörg MÜLLER"};
  const std::vector<CString> sale{u"100% Sale_Team"};
  const std::vector<CString> none{};
  struct Case {
    const char* name;
    const char16_t* ids;
    const char16_t* sender;
    const char16_t* mailTo;
    BOOL attachments;
    std::vector<CString> expected;
  } cases[] = {
      {"all live rows; deleted left out",
       u"1,2,3,4",
       nullptr,
       nullptr,
       FALSE,
       {u"Jörg MÜLLER", u"100% Sale_Team", u"Ann"}},
      {"case folded beyond ASCII", u"1,2,3", u"müller", nullptr, FALSE, muller},
      {"sender address", u"1,2,3", u"JOERG@", nullptr, FALSE, muller},
      {"recipient containment",
       u"1,2,3",
       nullptr,
       u"ANN",
       FALSE,
       {u"Jörg MÜLLER", u"100% Sale_Team", u"Ann"}},
      {"percent is a character", u"1,2,3", u"0%", nullptr, FALSE, sale},
      {"underscore is a character", u"1,2,3", u"e_T", nullptr, FALSE, sale},
      {"a wildcard pattern finds nothing", u"1,2,3", u"J%R", nullptr, FALSE, none},
      {"only with attachments", u"1,2,3", nullptr, nullptr, TRUE, sale},
      {"ids without rows", u"2, 99", nullptr, nullptr, FALSE, sale},
      {"one message named ten times", u"2,2,2,2,2,2,2,2,2,2", nullptr, nullptr, FALSE, sale},
      {"empty list", u"", nullptr, nullptr, FALSE, none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Senders(c.ids, c.sender, c.mailTo, c.attachments)) << c.name;
  }
  // Three rows fit the filters, and the limit of 1 cuts the list.
  EXPECT_EQ(1u, Senders(u"1,2,3", nullptr, nullptr, FALSE, 1).size());
}

// A single bad part makes the call refuse the whole list. The last one is made of digits alone and
// would fit 64 bits, so there the length of 19 digits is what gets it refused.
TEST_F(Archive1Test, RefusesIdListsThatAreNotDecimalIds) {
  for (const char16_t* ids :
       {u"1) or (1=1", u"1;DROP TABLE TBWMessages", u"1,,2", u"-1", u"1234567890123456789"}) {
    SEARCH_RESULT results[4];
    // Starts at -1 so that a refusal which forgets to set the count is noticed: 0 must have been
    // written by the call.
    int count = -1;
    EXPECT_EQ(0, db.GetMsgsData(ids, nullptr, nullptr, FALSE, 4, results, &count, nullptr));
    EXPECT_EQ(0, count);
  }
}

TEST_F(Archive1Test, AStopRequestBeforeTheReadListsNothing) {
  std::atomic<bool> stop{true};
  // Senders also expects TAMBER_SUCCESS, so a stop request gives an empty list and not an error.
  EXPECT_TRUE(Senders(u"1,2,3", nullptr, nullptr, FALSE, 10, &stop).empty());
}

TEST_F(Archive1Test, DateOrderedReadPutsTheNewestFirstAndKeepsEqualDatesInOrder) {
  archive1::RESULTS_BY_DATE byDate;
  ASSERT_EQ(TAMBER_SUCCESS, db.GetMsgsData(TRUE, u"1,2,3,4", &byDate));
  std::vector<CString> ids;
  // Walks the container in its own key order, which is the order under test. Rows 1 and 3 share
  // date 300 and must keep their order, then row 2 follows with 100.
  for (const auto& [key, record] : byDate) ids.push_back(record.MessageID);
  EXPECT_EQ((std::vector<CString>{u"1", u"3", u"2"}), ids);
}

// Both ends of a range belong to it: 200 to 300 finds the rows dated 300, while 101 to 299 falls
// between the two stored dates. The ascending flag decides which rows the limit keeps, not how
// they are ordered: with limit 1 it leaves row 2, the oldest.
TEST_F(Archive1Test, DateRangeReadsTakeTheNewestOrOldestLiveRowsOfTheRange) {
  struct Case {
    const char* name;
    ULONGLONG from, to;
    int limit;
    BOOL ascending;
    std::vector<CString> expected;  // ids, newest first
  } cases[] = {
      {"whole range", 0, 1000, 10, FALSE, {u"1", u"3", u"2"}},
      {"upper part", 200, 300, 10, FALSE, {u"1", u"3"}},
      {"the oldest one", 0, 1000, 1, TRUE, {u"2"}},
      {"empty range", 101, 299, 10, FALSE, {}},
  };
  for (const Case& c : cases) {
    archive1::TOP_MAILS top;
    // The 7 is handed in by the caller and must come back with each row, so that rows gathered
    // from several calls can be told apart.
    ASSERT_EQ(TAMBER_SUCCESS, db.GetTopMails(TRUE, c.from, c.to, c.limit, c.ascending, &top, 7));
    std::vector<CString> ids;
    for (const auto& [date, entry] : top) {
      ids.push_back(entry.first);
      EXPECT_EQ(7, entry.second);
    }
    EXPECT_EQ(c.expected, ids) << c.name;
  }
}

TEST_F(Archive1Test, WritesTheStoredMessageWholeWithTheRightPasswordOnly) {
  const fs::path out = root.path() / "out";
  fs::create_directories(out);
  const std::u16string target = U16(out / "m.msg");
  const std::u16string temp = U16(root.path());
  struct Case {
    const char* name;
    std::int64_t id;
    const char16_t* password;
    int expected;
    char fill;
  } cases[] = {
      {"plain row ignores the password", notZipped, u"anything", 1, 'b'},
      {"zipped row without password", plainZipped, u"", 1, 'a'},
      {"secured row, right password", secured, u"pässwort", 1, 'c'},
      {"secured row, wrong password", secured, u"passwort", TAMBER_ERROR_WRONG_PASSWORD, 0},
      {"secured row, no password", secured, u"", TAMBER_ERROR_WRONG_PASSWORD, 0},
      {"deleted row has no message", deleted, u"pässwort", 0, 0},
      {"no such row", 99, u"", 0, 0},
  };
  for (const Case& c : cases) {
    fs::remove(out / "m.msg");
    // Puts the same earlier file in place for each case. A success has to replace it, and a
    // failure has to leave it.
    std::ofstream(out / "m.msg") << "earlier file";
    EXPECT_EQ(c.expected, db.OpenMsg(temp.c_str(), c.id, target.c_str(), c.password)) << c.name;
    const std::vector<std::uint8_t> written = ReadFile(out / "m.msg");
    if (c.expected == 1) {
      // Stops the test before back() is called on an empty vector. With two bytes or more, the
      // first and the last are also different ones.
      ASSERT_GT(written.size(), 1u) << c.name;
      EXPECT_EQ(0xD0, written[0]) << c.name;
      EXPECT_EQ(c.fill, static_cast<char>(written.back())) << c.name;
    } else {
      // A failure leaves the earlier file as it was and no temporary file beside it.
      EXPECT_EQ(std::string("earlier file"), std::string(written.begin(), written.end())) << c.name;
    }
    // The folder holds nothing but the target, whether the case succeeded or failed.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(out), fs::directory_iterator())) << c.name;
  }
  // The row itself can be read, so the error comes from the target. The missing folder is
  // reported, not created.
  EXPECT_EQ(TAMBER_ERROR_WRITE_FILE,
            db.OpenMsg(temp.c_str(), notZipped, U16(out / "missing" / "m.msg").c_str(), u""));
}

// The same object is used for three failed opens and then a good one, so a failure must not keep
// it from opening another database.
TEST_F(Archive1Test, OpensOnlyFilesWithAVersionRow) {
  archive1::CSQL other;
  EXPECT_FALSE(other.OpenDBForRead(U16(root.path() / "none").c_str()));
  const fs::path empty = root.path() / "empty";
  sqlite3* raw = nullptr;
  sqlite3_open(empty.c_str(), &raw);
  // The table exists but has no row, so the file is a valid database that still has to be refused.
  sqlite3_exec(raw, "CREATE TABLE TBWVersioning(RowID INTEGER PRIMARY KEY, Version)", nullptr,
               nullptr, nullptr);
  sqlite3_close(raw);
  EXPECT_FALSE(other.OpenDBForRead(U16(empty).c_str()));
  std::ofstream(root.path() / "text") << "not a database at all, but long enough to look like one";
  EXPECT_FALSE(other.OpenDBForRead(U16(root.path() / "text").c_str()));
  EXPECT_TRUE(other.OpenDBForRead(U16(builder.Database(1)).c_str()));
  SEARCH_RESULT one;
  // Set beforehand to show that reading one message fills the other fields and leaves the ID to
  // the caller.
  one.MessageID = u"keep";
  ASSERT_EQ(TAMBER_SUCCESS, other.GetMsgData(secured, &one));
  EXPECT_EQ(CString(u"Ann"), one.Sender);
  EXPECT_EQ(CString(u"1"), one.PasswordID);
  EXPECT_TRUE(one.bEncrypted);
  EXPECT_EQ(CString(u"keep"), one.MessageID);
}

TEST(CreateDirTest, MakesEveryMissingLevelAndLeavesExistingOnes) {
  tamber::test::TestRoot root;
  const fs::path deep = root.path() / "a" / "b" / "c";
  archive1::CSQL::CreateDir(U16(deep).c_str());
  EXPECT_TRUE(fs::is_directory(deep));
  std::ofstream(deep / "kept");
  // The second call finds all levels present. The file inside must survive, so an existing folder
  // isn't made anew.
  archive1::CSQL::CreateDir(U16(deep).c_str());
  EXPECT_TRUE(fs::exists(deep / "kept"));
}

}  // namespace
