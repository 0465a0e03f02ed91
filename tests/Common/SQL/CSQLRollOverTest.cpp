#include <gtest/gtest.h>

#include <filesystem>

#include "Common/SQL/CSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Platform/Win32/FilePath.h"
#include "tests/Common/SQL/StorageTestSupport.h"

namespace {

using namespace storage::test;
using CSQLRollOverTest = StorageTest;

int Count(const CString& path) {
  CppSQLite3DB raw;
  raw.open(path);
  return raw.execScalar(u"select count(*) from TBWMessages");
}

// What a writer needs to roll over: the estimate reaches the limit, the next numbered name, and
// after a restart the last file and its real size, so a full file is not filled further.
TEST_F(CSQLRollOverTest, EstimateReachesTheLimitAndTheNextNumberedFileFollows) {
  const std::filesystem::path data = m_root.path() / "Data";
  std::filesystem::create_directories(data);
  const CString folder = platform::FromFsPath(data);
  char16_t name[MAX_PATH] = {};
  ASSERT_FALSE(CSQL::GetLastFileInFolder(folder, name));

  const Bytes message = Message(20000, 5);
  CSQL db;
  CString current = folder + u"\\1";
  ASSERT_EQ(db.OpenDB(current), TAMBER_SUCCESS);
  const DWORD limit = db.GetEstimatedSize() + 2 * (52 + 20004);
  ASSERT_EQ(db.BeginTransaction(), TAMBER_SUCCESS);
  for (int i = 0; i < 5; ++i) {
    if (db.GetEstimatedSize() >= limit) {
      ASSERT_EQ(db.CommitTransaction(), TAMBER_SUCCESS);
      db.CloseDB();
      current = CSQL::GetNewFileName(current);
      ASSERT_EQ(db.OpenDB(current), TAMBER_SUCCESS);
      // The estimate starts from the new file, not from the full one.
      EXPECT_LT(db.GetEstimatedSize(), limit - 2 * (52 + 20004) + 1);
      ASSERT_EQ(db.BeginTransaction(), TAMBER_SUCCESS);
    }
    ASSERT_EQ(Add(db, message, 0), TAMBER_SUCCESS);
  }
  ASSERT_EQ(db.CommitTransaction(), TAMBER_SUCCESS);
  db.CloseDB();
  EXPECT_EQ(current, folder + u"\\3");
  EXPECT_EQ(Count(folder + u"\\1"), 2);
  EXPECT_EQ(Count(folder + u"\\2"), 2);
  EXPECT_EQ(Count(folder + u"\\3"), 1);

  // A restarted writer finds file 3, and file 1 opened again starts at its real size.
  ASSERT_TRUE(CSQL::GetLastFileInFolder(folder, name));
  EXPECT_EQ(CString(name), CString(u"3"));
  ASSERT_EQ(db.OpenDB(folder + u"\\1"), TAMBER_SUCCESS);
  EXPECT_GE(db.GetEstimatedSize(), 2u * 20000u);
  db.CloseDB();
}

// The data row meets a full file after the message row went in: the message row goes again and
// the result tells the writer to roll over (-47) or that the volume itself is full (-48).
TEST_F(CSQLRollOverTest, FullFileInsideAddMessageLeavesNoHalfMessage) {
  int round = 0;
  for (const FullFileCase& c : kFullFileCases) {
    SCOPED_TRACE(c.result);
    m_freeSpace = c.freeSpace;
    const CString path = PathIn(m_root.path(), round++ ? "b" : "a");
    CSQL db;
    ASSERT_EQ(db.OpenDB(path), TAMBER_SUCCESS);
    ASSERT_EQ(Add(db, Message(100, 1), 0), TAMBER_SUCCESS);
    const LONGLONG first = db.GetLastRowIDInTBWMessages();
    ASSERT_GT(db.SetMaxPageCount(1), 0);  // no page more than now
    const DWORD estimate = db.GetEstimatedSize();

    EXPECT_EQ(Add(db, Message(20000, 2), 0), c.result);
    EXPECT_EQ(db.GetEstimatedSize(), estimate);
    EXPECT_EQ(db.GetLastRowIDInTBWMessages(), first);  // -1 inside, then the largest id
    db.CloseDB();

    CppSQLite3DB raw;
    raw.open(path);
    EXPECT_EQ(raw.execScalar(u"select count(*) from TBWMessages"), 1);
    EXPECT_EQ(raw.execScalar(u"select count(*) from TBWMessagesData"), 1);
  }
}

// Inside a batch SQLite rolls the whole transaction back on SQLITE_FULL: the writer must learn
// that the batch's earlier messages are not stored, never take them as committed.
TEST_F(CSQLRollOverTest, FullFileInsideABatchIsReportedByTheCommit) {
  const CString path = PathIn(m_root.path(), "1");
  CSQL db;
  ASSERT_EQ(db.OpenDB(path), TAMBER_SUCCESS);
  ASSERT_EQ(Add(db, Message(100, 1), 0), TAMBER_SUCCESS);  // an earlier batch
  ASSERT_GT(db.SetMaxPageCount(1), 0);
  ASSERT_EQ(db.BeginTransaction(), TAMBER_SUCCESS);
  ASSERT_EQ(Add(db, Message(100, 2), 0), TAMBER_SUCCESS);
  EXPECT_TRUE(db.IsInTransaction());
  EXPECT_EQ(Add(db, Message(20000, 3), 0), TAMBER_ERROR_DB_FULL);
  EXPECT_FALSE(db.IsInTransaction());
  EXPECT_EQ(db.CommitTransaction(), TAMBER_ERROR_DB_EXCEPTION);
  db.CloseDB();

  // The writer rolls over and writes the batch again into the next file.
  CSQL next;
  ASSERT_EQ(next.OpenDB(CSQL::GetNewFileName(path)), TAMBER_SUCCESS);
  ASSERT_EQ(next.BeginTransaction(), TAMBER_SUCCESS);
  ASSERT_EQ(Add(next, Message(100, 2), 0), TAMBER_SUCCESS);
  ASSERT_EQ(Add(next, Message(20000, 3), 0), TAMBER_SUCCESS);
  ASSERT_EQ(next.CommitTransaction(), TAMBER_SUCCESS);
  next.CloseDB();
  EXPECT_EQ(Count(path), 1);
  EXPECT_EQ(Count(CSQL::GetNewFileName(path)), 2);
}

}  // namespace
