/*
 * Takes archive files through creation, upgrade, storing, reading, deletion and the choice of the
 * next file name. CSQL does the work under test, while a raw CppSQLite3DB connection prepares old
 * or foreign files and inspects what was left on disk. The two are used one after the other on a
 * path, with the first closed before the second opens. Failures are checked by result code and by
 * what the caller is left holding.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "Common/SQL/CSQL.h"
#include "Common/SQL/DbFailure.h"
#include "Common/SQL/StorageResults.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/UserNames.h"
#include "tests/Common/SQL/StorageTestSupport.h"

namespace {

using namespace storage::test;
using CSQLTest = StorageTest;

TEST_F(CSQLTest, NewFileHasExactSchemaAndOneVersionRow) {
  const CString path = PathIn(m_root.path(), "1");
  CSQL db;
  ASSERT_EQ(db.OpenDB(path), TAMBER_SUCCESS);
  EXPECT_GT(db.GetEstimatedSize(), 0u);
  db.CloseDB();

  CppSQLite3DB raw;
  raw.open(path);
  // SQLite keeps the text of each CREATE statement, so even a changed blank shows up here. Reading
  // by rowid gives the order of creation, which makes the order of this list part of the check.
  const std::vector<CString> expected = {
      u"CREATE TABLE TBWVersioning( RowID INTEGER PRIMARY KEY, Version CHAR(5),FullUserName "
      u"NVARCHAR(500),DateOfCreation BIGINT )",
      u"CREATE TABLE TBWAttachments( RowID INTEGER PRIMARY KEY, MessageID INTEGER,Name "
      u"NVARCHAR(500),Size INTEGER )",
      u"CREATE TABLE TBWMessagesData( RowID INTEGER PRIMARY KEY, MessageID INTEGER,MessageData "
      u"BLOB )",
      u"CREATE TABLE TBWMessages( MessageID INTEGER PRIMARY KEY, Sender NVARCHAR(256),SenderMail "
      u"NVARCHAR(256),MailTo NVARCHAR(5000),Subject NVARCHAR(256),BodySummary "
      u"NVARCHAR(512),MessageDT BIGINT,EntryDT BIGINT,FolderPath NVARCHAR( 1000 ),Flags "
      u"INTEGER,MessageSize INTEGER,Deleted BIT,ModificationNumber INTEGER,Reserved1 "
      u"INTEGER,Reserved2 NVARCHAR(1000),Reserved3 BLOB )",
      u"CREATE INDEX EntryDTIndex ON TBWMessages(EntryDT)",
      u"CREATE INDEX MessageDTIndex ON TBWMessages(MessageDT)",
      u"CREATE INDEX MessageIDIndex ON TBWMessagesData(MessageID)"};
  std::vector<CString> actual;
  for (CppSQLite3Query q = raw.execQuery(u"select sql from sqlite_master order by rowid"); !q.eof();
       q.nextRow()) {
    actual.emplace_back(q.fieldValue(0));
  }
  EXPECT_EQ(actual, expected);
  // The two counts belong together: one row has version 2.50, and no other row exists beside it.
  EXPECT_EQ(raw.execScalar(u"select count(*) from TBWVersioning where Version = '2.50'"), 1);
  EXPECT_EQ(raw.execScalar(u"select count(*) from TBWVersioning"), 1);
  // The encoding is fixed once a database has content, so it has to be right when the file is
  // made.
  EXPECT_EQ(CString(raw.execQuery(u"pragma encoding").fieldValue(0)), CString(u"UTF-16le"));
  // The account that made the file, as HOST\user.
  CSQL reader;
  ASSERT_TRUE(reader.OpenDBForRead(path));
  VERSIONING_INFO info;
  ASSERT_EQ(reader.GetVersioningInfo(&info), TAMBER_SUCCESS);
  EXPECT_EQ(info.FullUserName, platform::ComputerName() + u"\\" + platform::UserName());
}

TEST_F(CSQLTest, VersionsUpgradeOnceKeepOldAndRefuseForeignFiles) {
  struct Case {
    const char* name;
    const char16_t* version;  // null: not an archive database
    bool hasIndex;            // MessageIDIndex already there
    int result;
    int versionRows;
  };
  // Opening a 2.00 file adds a second version row, whether or not the index is there already. A
  // 1.00 file opens but keeps its single row, and a database without the version table is refused.
  for (const Case& c : {Case{"v200", u"2.00", false, TAMBER_SUCCESS, 2},
                        Case{"v200 with index", u"2.00", true, TAMBER_SUCCESS, 2},
                        Case{"v100", u"1.00", false, TAMBER_SUCCESS, 1},
                        Case{"foreign", nullptr, false, TAMBER_ERROR_DB_EXCEPTION, 0}}) {
    SCOPED_TRACE(c.name);
    const CString path = PathIn(m_root.path(), c.name);
    {
      // The inner block closes this connection before CSQL opens the same path.
      CppSQLite3DB raw;
      raw.open(path);
      if (c.version) {
        raw.execDML(
            u"CREATE TABLE TBWVersioning( RowID INTEGER PRIMARY KEY, Version "
            u"CHAR(5),FullUserName NVARCHAR(500),DateOfCreation BIGINT );");
        // The index of the upgrade is built on this table, so the old file needs it as well as the
        // version table.
        raw.execDML(
            u"CREATE TABLE TBWMessagesData( RowID INTEGER PRIMARY KEY, MessageID "
            u"INTEGER,MessageData BLOB );");
        if (c.hasIndex) raw.execDML(u"CREATE INDEX MessageIDIndex ON TBWMessagesData(MessageID)");
        CppSQLite3Statement s =
            raw.compileStatement(u"insert into TBWVersioning(Version) values(?)");
        s.bind(1, c.version);
        s.execDML();
      } else {
        raw.execDML(u"create table other(x);");
      }
    }
    // The second round shows that opening is repeatable: an upgraded file stays at 2 version rows
    // instead of growing to 3, and a foreign file is refused again.
    for (int round = 0; round < 2; ++round) {
      CSQL db;
      EXPECT_EQ(db.OpenDB(path), c.result);
      db.CloseDB();
    }
    // The foreign file has no TBWVersioning, so counting its rows would throw.
    if (c.version) {
      CppSQLite3DB raw;
      raw.open(path);
      EXPECT_EQ(raw.execScalar(u"select count(*) from TBWVersioning"), c.versionRows);
    }
  }
}

TEST_F(CSQLTest, MessagesReadBackByteIdenticalWithTheRightKey) {
  CSQL db;
  ASSERT_EQ(db.OpenDB(PathIn(m_root.path(), "1")), TAMBER_SUCCESS);
  const Bytes message = Message(20000, 3);
  const MAIL_ATTACHMENT_VECTOR attachments = {{u"a.txt", 10}, {u"b.pdf", 20}, {u"c", 0}};
  const DWORD before = db.GetEstimatedSize();
  ASSERT_EQ(Add(db, message, 0, &attachments), TAMBER_SUCCESS);
  // The estimate grows by 20004 for the 20000 bytes of data, by 36 for the three attachments and
  // by a fixed 52.
  EXPECT_EQ(db.GetEstimatedSize() - before, 52u + 20004u + 36u);
  const LONGLONG plain = db.GetLastRowIDInTBWMessages();
  ASSERT_EQ(Add(db, Container(message, nullptr), TAMBER_FLAG_ZIPPED), TAMBER_SUCCESS);
  const LONGLONG zipped = db.GetLastRowIDInTBWMessages();
  // The flags have to match how the bytes were packed, since the read is given only the id and a
  // key.
  ASSERT_EQ(Add(db, Container(message, u"archive key"), TAMBER_FLAG_ZIPPED | TAMBER_FLAG_SECURED),
            TAMBER_SUCCESS);
  const LONGLONG secured = db.GetLastRowIDInTBWMessages();

  // The key is needed for the secured message alone; for the other two it is passed along and must
  // do no harm.
  for (LONGLONG id : {plain, zipped, secured}) {
    HGLOBAL block = nullptr;
    ASSERT_EQ(db.GetMsgDataBin(id, &block, u"archive key"), TAMBER_SUCCESS) << id;
    EXPECT_EQ(TakeBlock(block), message) << id;
  }
  // A wrong, an empty and a null key get the same answer, and the block stays null, so the caller
  // has nothing to free.
  for (const char16_t* wrong : {u"other key", u"", static_cast<const char16_t*>(nullptr)}) {
    HGLOBAL block = nullptr;
    EXPECT_EQ(db.GetMsgDataBin(secured, &block, wrong), TAMBER_ERROR_WRONG_PASSWORD);
    EXPECT_EQ(block, nullptr);
  }
  HGLOBAL block = nullptr;
  EXPECT_EQ(db.GetMsgDataBin(999, &block, u""), TAMBER_ERROR_NO_DATA);

  // A damaged container is a failure, never an empty message.
  Bytes broken = Container(message, nullptr);
  // Half a container still carries the zipped flag, so the read tries to unpack it and must not
  // hand out the part it managed.
  broken.resize(broken.size() / 2);
  ASSERT_EQ(Add(db, broken, TAMBER_FLAG_ZIPPED), TAMBER_SUCCESS);
  EXPECT_EQ(db.GetMsgDataBin(db.GetLastRowIDInTBWMessages(), &block, u""), 0);
  EXPECT_EQ(block, nullptr);

  // Marking keeps the row: its modification number can still be read and is 1, because the second
  // mark was refused. Its data is no longer handed out, and an id that never existed gets a
  // different error.
  EXPECT_EQ(db.SetMailAsDeleted(zipped), TAMBER_SUCCESS);
  EXPECT_EQ(db.SetMailAsDeleted(zipped), TAMBER_ERROR_MODIFICATION_NUMBER);
  EXPECT_EQ(db.GetModificationNumber(zipped), 1);
  EXPECT_EQ(db.GetMsgDataBin(zipped, &block, u""), TAMBER_ERROR_NO_DATA);
  EXPECT_EQ(db.SetMailAsDeleted(12345), TAMBER_ERROR_DB_EXCEPTION);
}

// MessageIDs are reused: a deleted message must take its data and attachments along, also when
// the delete runs inside the writer's open transaction.
TEST_F(CSQLTest, DeletedMessageLeavesNothingForTheReusedId) {
  for (bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction);
    CSQL db;
    const CString path = PathIn(m_root.path(), inTransaction ? "t" : "n");
    ASSERT_EQ(db.OpenDB(path), TAMBER_SUCCESS);
    const MAIL_ATTACHMENT_VECTOR attachments = {{u"old.doc", 5}};
    // This message stays, so the next one has the largest id. SQLite gives a new row the largest
    // id plus one: after 1 and 2, deleting 2 makes the third message 2 again.
    ASSERT_EQ(Add(db, Message(100, 1), 0), TAMBER_SUCCESS);
    if (inTransaction) {
      ASSERT_EQ(db.BeginTransaction(), TAMBER_SUCCESS);
    }
    ASSERT_EQ(Add(db, Message(100, 2), 0, &attachments), TAMBER_SUCCESS);
    const LONGLONG id = db.GetLastRowIDInTBWMessages();
    ASSERT_EQ(db.DeleteMessage(id), TAMBER_SUCCESS);
    ASSERT_EQ(Add(db, Message(100, 3), 0), TAMBER_SUCCESS);
    // Without the reused id the checks below would prove nothing.
    ASSERT_EQ(db.GetLastRowIDInTBWMessages(), id);
    if (inTransaction) {
      ASSERT_EQ(db.CommitTransaction(), TAMBER_SUCCESS);
    }
    HGLOBAL block = nullptr;
    ASSERT_EQ(db.GetMsgDataBin(id, &block, nullptr), TAMBER_SUCCESS);
    EXPECT_EQ(TakeBlock(block), Message(100, 3));
    db.CloseDB();
    CppSQLite3DB raw;
    raw.open(path);
    // The old.doc row would otherwise now belong to the new message.
    EXPECT_EQ(raw.execScalar(u"select count(*) from TBWAttachments"), 0);
    EXPECT_EQ(raw.execScalar(u"select count(*) from TBWMessages"), 2);
  }
}

// A real SQLITE_FULL (the page limit) turned into the result code by the free-space rule.
TEST_F(CSQLTest, FullFileIsMinus47WithRoomOnTheVolumeElseMinus48) {
  // The same SQLite error gives different results: with 200 MiB free the file is full, with 50 MiB
  // the volume counts as full, unless the free-space test is skipped.
  struct Case {
    ULONGLONG freeSpace;
    FreeSpaceTest test;
    int result;
  };
  const CString path = PathIn(m_root.path(), "full");
  CppSQLite3DB raw;
  raw.open(path);
  raw.execDML(u"create table t(b blob);");
  // With pages of 4096 bytes, four pages hold 16384 bytes, far less than the 100000 bound below.
  raw.execScalar(u"PRAGMA max_page_count = 4;");
  CppSQLite3Statement insert = raw.compileStatement(u"insert into t values(?)");
  const Bytes big = Message(100000, 1);
  insert.bind(1, big.data(), static_cast<int>(big.size()));
  LOGGER::CBWFuncLog log(u"test");
  for (const Case& c : {Case{200ULL << 20, FreeSpaceTest::Apply, TAMBER_ERROR_DB_FULL},
                        Case{50ULL << 20, FreeSpaceTest::Apply, TAMBER_ERROR_DB_EXCEPTION},
                        Case{50ULL << 20, FreeSpaceTest::Skip, TAMBER_ERROR_DB_FULL}}) {
    m_freeSpace = c.freeSpace;
    try {
      // The statement keeps its bound value after a failure, so each case repeats the same insert.
      insert.execDML();
      FAIL() << "the page limit did not hold";
    } catch (const CppSQLite3Exception& error) {
      EXPECT_EQ(error.errorCode(), 13);
      EXPECT_EQ(DbFailureResult(error, path, c.test, log, u""), c.result);
    }
  }
}

TEST_F(CSQLTest, LastFileInFolderTakesOnlyArchiveNumbers) {
  const auto folder = m_root.path() / "Data";
  std::filesystem::create_directories(folder);
  // Numbers are compared by value, so 10 beats 2, which would win as text. The journal of 12 must
  // not count as file 12, and the spelling 010 must not be returned in place of 10.
  for (const char* name : {"1", "2", "10", "conf", "GUID.dat", "7-journal", "12-journal", "010"}) {
    std::ofstream(folder / name) << "x";
  }
  char16_t name[MAX_PATH] = {};
  ASSERT_TRUE(CSQL::GetLastFileInFolder(platform::FromFsPath(folder), name));
  EXPECT_EQ(CString(name), CString(u"10"));
  // Only the last number changes, with or without a folder before it.
  EXPECT_EQ(CSQL::GetNewFileName(CString(u"10")), CString(u"11"));
  EXPECT_EQ(CSQL::GetNewFileName(CString(u"x\\Data\\7")), CString(u"x\\Data\\8"));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // A folder that holds other files but no numbered one counts as having no last file.
  std::ofstream(folder / "conf") << "x";
  EXPECT_FALSE(CSQL::GetLastFileInFolder(platform::FromFsPath(folder), name));
}

}  // namespace
