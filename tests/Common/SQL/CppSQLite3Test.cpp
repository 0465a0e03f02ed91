/*
 * Checks the SQLite wrapper on its own, below the archive classes. Errors must arrive as
 * exceptions with a usable code, statements must survive a failed run, and a blocked commit must
 * leave its transaction open for another try.
 */
#include <gtest/gtest.h>

#include "Common/SQL/CppSQLite3DB.h"
#include "Common/SQL/CppSQLite3Exception.h"
#include "Platform/Win32/FilePath.h"
#include "tests/Support/TestRoot.h"

namespace {

// Gives 0 when nothing is thrown, so an expected error that fails to appear also fails the
// comparison. Other exception types pass through.
int CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const CppSQLite3Exception& error) {
    return error.errorCode();
  }
  return 0;
}

CString PathIn(const tamber::test::TestRoot& root, const char* name) {
  return platform::FromFsPath(root.path() / name);
}

TEST(CppSQLite3Exception, FormatsCodeNameAndText) {
  EXPECT_EQ(CString(CppSQLite3Exception(1000, u"Database not open").errorMessage()),
            CString(u"CPPSQLITE_ERROR[1000]: Database not open"));
  // A code without a known name still gives the full pattern, ending in a colon and a blank.
  EXPECT_EQ(CString(CppSQLite3Exception(26).errorMessage()), CString(u"UNKNOWN_ERROR[26]: "));
  EXPECT_EQ(CString(CppSQLite3Exception::errorCodeAsString(13)), CString(u"SQLITE_FULL"));
}

TEST(CppSQLite3DB, WrapperErrorsAndConstraintCodes) {
  tamber::test::TestRoot root;
  CppSQLite3DB db;
  EXPECT_EQ(CodeOf([&] { db.execDML(u"select 1"); }), CPPSQLITE_ERROR);
  db.open(PathIn(root, "w.db"));
  db.execDML(u"create table t(id integer primary key, v text unique);");
  // The table is still empty, and a scalar query without a row is an error, not 0.
  EXPECT_EQ(CodeOf([&] { db.execScalar(u"select v from t"); }), CPPSQLITE_ERROR);

  CppSQLite3Statement insert = db.compileStatement(u"insert into t(v) values(?)");
  insert.bind(1, u"a");
  EXPECT_EQ(insert.execDML(), 1);
  insert.bind(1, u"a");
  EXPECT_EQ(CodeOf([&] { insert.execDML(); }), 19);  // specific code, not 1
  insert.bind(1, u"b");
  EXPECT_EQ(insert.execDML(), 1);  // still usable after the failure

  CppSQLite3Query rows = db.execQuery(u"select id as MessageID, v from t order by id");
  // Names are matched without regard to case and against the alias. With two columns, index 2 is
  // the first one out of range.
  EXPECT_EQ(rows.fieldIndex(u"messageid"), 0);
  EXPECT_EQ(CodeOf([&] { rows.fieldValue(-1); }), CPPSQLITE_ERROR);
  EXPECT_EQ(CodeOf([&] { rows.fieldValue(2); }), CPPSQLITE_ERROR);
  EXPECT_EQ(CodeOf([&] { rows.fieldIndex(u"nope"); }), CPPSQLITE_ERROR);
  rows.finalize();

  // Only the first statement of a text runs.
  db.execDML(u"insert into t(v) values('c'); insert into t(v) values('d');");
  // The rows are a, b and c; d was never inserted.
  EXPECT_EQ(db.execScalar(u"select count(*) from t"), 3);

  // A compiled statement keeps the connection open.
  EXPECT_EQ(CodeOf([&] { db.close(); }), 5);
  insert.finalize();
  // A finalized statement refuses use with the wrapper's own code.
  EXPECT_EQ(CodeOf([&] { insert.bind(1, u"x"); }), CPPSQLITE_ERROR);
  db.close();
}

// A commit that a reader blocks must be reported, not answered with a quiet code.
TEST(CppSQLite3DB, CommitBlockedByReaderThrowsAndKeepsTransaction) {
  tamber::test::TestRoot root;
  int sleeps = 0;
  // The hook replaces the real wait, which would take 21 * 5000 ms, or 105 seconds.
  CppSQLite3DB::SetBusySleep([&](int ms) {
    EXPECT_EQ(ms, 5000);
    ++sleeps;
  });
  CppSQLite3DB writer, reader;
  writer.open(PathIn(root, "b.db"));
  reader.open(PathIn(root, "b.db"));
  writer.execDML(u"create table t(v);");
  writer.execDML(u"begin transaction;");
  writer.execDML(u"insert into t values(1);");
  // The lock lasts until the query is finalized, and the commit cannot write the file meanwhile.
  CppSQLite3Query pending = reader.execQuery(u"select * from sqlite_master");  // holds a read lock
  EXPECT_EQ(CodeOf([&] { writer.execDML(u"commit transaction;"); }), 5);
  EXPECT_EQ(sleeps, 21);  // 20 retries and the last sleep before giving up
  EXPECT_TRUE(writer.isInTransaction());
  pending.finalize();
  writer.execDML(u"commit transaction;");
  EXPECT_EQ(reader.execScalar(u"select count(*) from t"), 1);
  // The hook is shared by all connections and refers to a local counter, so it must not outlive
  // this test.
  CppSQLite3DB::SetBusySleep(nullptr);
}

}  // namespace
