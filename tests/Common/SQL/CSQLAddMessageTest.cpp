// A message is stored whole or not at all, and a batch that SQLite ended is never reported as
// stored: what the batch writer relies on.
#include <gtest/gtest.h>

#include "Common/SQL/CSQL.h"
#include "Common/SQL/StorageResults.h"
#include "tests/Common/SQL/StorageTestSupport.h"

namespace {

using namespace storage::test;
using CSQLAddMessageTest = StorageTest;

struct RowCounts {
  int messages;
  int data;
  int attachments;
  bool operator==(const RowCounts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RowCounts& c) {
  return out << "{" << c.messages << ", " << c.data << ", " << c.attachments << "}";
}

RowCounts Counts(const CString& path) {
  CppSQLite3DB raw;
  raw.open(path);
  return {raw.execScalar(u"select count(*) from TBWMessages"),
          raw.execScalar(u"select count(*) from TBWMessagesData"),
          raw.execScalar(u"select count(*) from TBWAttachments")};
}

// Twelve attachments whose names need pages of their own: on a capped file the message row and
// its small data row still fit, the attachment rows do not.
MAIL_ATTACHMENT_VECTOR BulkyAttachments() {
  MAIL_ATTACHMENT_VECTOR attachments;
  for (int i = 0; i < 12; ++i) {
    std::u16string name(3000, static_cast<char16_t>(u'a' + i));
    attachments.push_back({CString(name + u".pdf"), 1000 + i});
  }
  return attachments;
}

enum class Fault { FullFile, AttachmentRefused, DataRefused };

// The faulty message is the one with 300 bytes of data and attachments of 1000 bytes or more.
constexpr size_t kFaultyDataSize = 300;

// Makes a new archive file at |path| whose refusal |fault| hits only the faulty message: a
// refusal that ends the statement, not the transaction, as a constraint would. Set before the
// writer opens the file, whose compiled statements a later schema change would spoil.
void MakeFile(const CString& path, Fault fault) {
  {
    CSQL maker;
    ASSERT_EQ(maker.OpenDB(path), TAMBER_SUCCESS);
    maker.CloseDB();
  }
  if (fault == Fault::FullFile) return;
  CppSQLite3DB raw;
  raw.open(path);
  raw.execDML(fault == Fault::AttachmentRefused
                  ? u"CREATE TRIGGER refuse BEFORE INSERT ON TBWAttachments WHEN NEW.Size >= 1000 "
                    u"BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                  : u"CREATE TRIGGER refuse BEFORE INSERT ON TBWMessagesData WHEN "
                    u"length(NEW.MessageData) = 300 BEGIN SELECT RAISE(ABORT, 'refused'); END;");
}

TEST_F(CSQLAddMessageTest, FailedStepLeavesNoRowOfTheMessageAndALostBatchIsReported) {
  struct Case {
    const char* name;
    Fault fault;
    bool inBatch;
    int result;
    bool batchSurvives;  // IsInTransaction() after the failure
    RowCounts stored;    // after the commit (or at once without a batch)
  };
  const MAIL_ATTACHMENT_VECTOR bulky = BulkyAttachments();
  const MAIL_ATTACHMENT_VECTOR two = {{u"a.txt", 10}, {u"b.txt", 20}};
  // Before the faulty message: one message stored earlier with two attachments; inside a batch
  // one more like it went in first.
  for (const Case& c : {
           Case{"full, alone", Fault::FullFile, false, TAMBER_ERROR_DB_FULL, false, {1, 1, 2}},
           Case{"full, batch", Fault::FullFile, true, TAMBER_ERROR_DB_FULL, false, {1, 1, 2}},
           Case{"attachment refused, alone",
                Fault::AttachmentRefused,
                false,
                TAMBER_ERROR_DB_EXCEPTION,
                false,
                {1, 1, 2}},
           Case{"attachment refused, batch",
                Fault::AttachmentRefused,
                true,
                TAMBER_ERROR_DB_EXCEPTION,
                true,
                {2, 2, 4}},
           Case{"data refused, batch",
                Fault::DataRefused,
                true,
                TAMBER_ERROR_DB_EXCEPTION,
                true,
                {2, 2, 4}},
       }) {
    SCOPED_TRACE(c.name);
    const CString path = PathIn(m_root.path(), c.name);
    MakeFile(path, c.fault);
    CSQL db;
    ASSERT_EQ(db.OpenDB(path), TAMBER_SUCCESS);
    ASSERT_EQ(Add(db, Message(100, 1), 0, &two), TAMBER_SUCCESS);
    const LONGLONG stored = db.GetLastRowIDInTBWMessages();
    if (c.inBatch) {
      ASSERT_EQ(db.BeginTransaction(), TAMBER_SUCCESS);
      ASSERT_EQ(Add(db, Message(100, 2), 0, &two), TAMBER_SUCCESS);
    }
    if (c.fault == Fault::FullFile) {
      ASSERT_GT(db.SetMaxPageCount(1), 0);  // no page more than now
    }
    const DWORD estimate = db.GetEstimatedSize();

    EXPECT_EQ(Add(db, Message(kFaultyDataSize, 3), 0, &bulky), c.result);
    EXPECT_EQ(db.IsInTransaction(), c.batchSurvives ? TRUE : FALSE);
    EXPECT_EQ(db.GetEstimatedSize(), estimate);
    if (c.inBatch) {
      EXPECT_EQ(db.CommitTransaction(),
                c.batchSurvives ? TAMBER_SUCCESS : TAMBER_ERROR_DB_EXCEPTION);
    }
    if (!c.inBatch) {
      // -1 inside, so the reader falls back to the largest stored id.
      EXPECT_EQ(db.GetLastRowIDInTBWMessages(), stored);
    }
    db.CloseDB();
    EXPECT_EQ(Counts(path), c.stored);
  }
}

// A refused message inside a batch costs only itself: the batch goes on and commits whole.
TEST_F(CSQLAddMessageTest, WriterContinuesAfterARefusedMessage) {
  const CString path = PathIn(m_root.path(), "1");
  const MAIL_ATTACHMENT_VECTOR two = {{u"a.txt", 10}, {u"b.txt", 20}};
  const MAIL_ATTACHMENT_VECTOR bulky = BulkyAttachments();
  MakeFile(path, Fault::AttachmentRefused);
  CSQL db;
  ASSERT_EQ(db.OpenDB(path), TAMBER_SUCCESS);
  ASSERT_EQ(db.BeginTransaction(), TAMBER_SUCCESS);
  EXPECT_EQ(Add(db, Message(kFaultyDataSize, 1), 0, &bulky), TAMBER_ERROR_DB_EXCEPTION);
  EXPECT_EQ(Add(db, Message(100, 2), 0, &two), TAMBER_SUCCESS);
  EXPECT_EQ(Add(db, Message(100, 3), 0), TAMBER_SUCCESS);
  ASSERT_EQ(db.CommitTransaction(), TAMBER_SUCCESS);
  db.CloseDB();
  EXPECT_EQ(Counts(path), (RowCounts{2, 2, 2}));
}

// Outside a batch the message is its own transaction: a commit that a reader blocks past the busy
// wait leaves no row and no transaction open, and the next message goes in once the reader is done.
TEST_F(CSQLAddMessageTest, BlockedCommitOutsideABatchLeavesNothingOpen) {
  int sleeps = 0;
  CppSQLite3DB::SetBusySleep([&](int) { ++sleeps; });
  const CString path = PathIn(m_root.path(), "1");
  CSQL db;
  ASSERT_EQ(db.OpenDB(path), TAMBER_SUCCESS);
  {
    CppSQLite3DB reader;
    reader.open(path);
    CppSQLite3Query pending = reader.execQuery(u"select * from sqlite_master");  // a read lock
    EXPECT_EQ(Add(db, Message(100, 1), 0), TAMBER_ERROR_DB_EXCEPTION);
    EXPECT_GT(sleeps, 0);
    EXPECT_FALSE(db.IsInTransaction());
  }
  EXPECT_EQ(Add(db, Message(100, 2), 0), TAMBER_SUCCESS);
  db.CloseDB();
  CppSQLite3DB::SetBusySleep(nullptr);
  EXPECT_EQ(Counts(path), (RowCounts{1, 1, 0}));
}

// The data is written after its row, into room made for it: whatever its size (none, within a
// page, across many overflow pages), the row holds exactly the bytes given, each under its own
// message; data without bytes is an empty blob, and a message without data keeps none.
TEST_F(CSQLAddMessageTest, StoredDataIsTheDataGiven) {
  const CString path = PathIn(m_root.path(), "data");
  CSQL db;
  ASSERT_EQ(db.OpenDB(path), TAMBER_SUCCESS);
  ASSERT_EQ(db.BeginTransaction(), TAMBER_SUCCESS);
  const Bytes none = Message(1, 0);
  struct Case {
    Bytes data;
    const BYTE* pointer;  // null: the message has no data
    const char16_t* type;
  };
  std::vector<Case> cases = {{Message(300000, 1), nullptr, u"blob"},
                             {Bytes(), none.data(), u"blob"},
                             {Message(1, 3), nullptr, u"blob"},
                             {Message(4000, 4), nullptr, u"blob"},
                             {Message(300001, 5), nullptr, u"blob"},
                             {Bytes(), nullptr, u"null"}};
  std::vector<LONGLONG> ids;
  for (Case& c : cases) {
    if (!c.data.empty()) c.pointer = c.data.data();
    ASSERT_EQ(db.AddMessage(u"Ann", u"ann@example.org", u"bob@example.org", u"Hi", u"body", 0,
                            u"\\Inbox", 0, static_cast<int>(c.data.size()),
                            static_cast<DWORD>(c.data.size()), c.pointer, nullptr, 0),
              TAMBER_SUCCESS);
    ids.push_back(db.GetLastRowIDInTBWMessages());
  }
  ASSERT_EQ(db.CommitTransaction(), TAMBER_SUCCESS);
  db.CloseDB();

  CppSQLite3DB raw;
  raw.open(path);
  CppSQLite3Statement read = raw.compileStatement(
      u"select MessageData, typeof(MessageData) from TBWMessagesData where MessageID = ?");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    read.reset();
    read.bind(1, static_cast<sqlite3_int64>(ids[i]));
    CppSQLite3Query row = read.execQuery();
    ASSERT_FALSE(row.eof());
    int length = 0;
    const unsigned char* blob = row.getBlobField(0, length);
    EXPECT_EQ(Bytes(blob, blob + length), cases[i].data);
    EXPECT_EQ(std::u16string(row.fieldValue(1)), cases[i].type);
  }
}

}  // namespace
