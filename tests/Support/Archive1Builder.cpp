// Archive1Builder: the version-1 archive layout, written with plain SQL.
#include "tests/Support/Archive1Builder.h"

#include <sqlite3.h>

#include <fstream>
#include <stdexcept>

#include "Platform/FastFind/FastFind.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/ZipEngine/CZipArchive.h"
#include "Platform/ZipEngine/CZipMemFile.h"

namespace tamber::test {

namespace {

constexpr const char* kVersioning =
    "CREATE TABLE TBWVersioning( RowID INTEGER PRIMARY KEY, Version CHAR(5),FullUserName "
    "NVARCHAR(500),DateOfCreation BIGINT );";
constexpr const char* kPasswords =
    "CREATE TABLE TBWPasswordsHistory( RowID INTEGER PRIMARY KEY, FullUserName "
    "NVARCHAR(500),UsePW BOOLEAN,Hint NVARCHAR(256),DateOfChange BIGINT );";
// MessageID is an INTEGER PRIMARY KEY and so SQLite's own rowid, which lets Add return
// sqlite3_last_insert_rowid as the MessageID.
constexpr const char* kMessages =
    "CREATE TABLE TBWMessages( MessageID INTEGER PRIMARY KEY, Sender NVARCHAR(500), SenderMail "
    "NVARCHAR(500), MailTo TEXT, Subject NVARCHAR(1000), MessageDT BIGINT, EntryDT BIGINT, "
    "FolderPath NVARCHAR(1000), Flags INTEGER, PasswordID BIGINT, Deleted INTEGER DEFAULT 0, "
    "ModificationNumber INTEGER DEFAULT 0, MessageSize INTEGER, MessageData BLOB );";

// Turns a failing SQLite result into an exception. DONE and ROW pass as well as OK, because Run
// hands in the result of sqlite3_step, which reports success with those.
void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "?"));
  }
}

void Exec(sqlite3* db, const char* sql) {
  Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

// Opens |file| for writing and creates it if it is missing; AddPassword also uses it on the
// existing "conf". The caller owns the handle. sqlite3_open can hand back a handle even when it
// fails, so that one is closed before the throw.
sqlite3* OpenNew(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open(file.c_str(), &db);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot create " + file.string());
  }
  return db;
}

// A statement that is finalized on every path.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : m_db(db) {
    // A throw here skips the destructor, but a failed prepare leaves m_stmt null, so nothing is
    // left to finalize.
    Check(sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr), db, sql);
  }
  ~Statement() { sqlite3_finalize(m_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // |i| counts from 1. The length is in bytes, two per UTF-16 unit: u"Hello" binds 10.
  // SQLITE_TRANSIENT makes SQLite copy the data, so |s| need not live until Run.
  void Text(int i, const std::u16string& s) {
    Check(
        sqlite3_bind_text16(m_stmt, i, s.data(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT),
        m_db, "bind");
  }
  void Int(int i, std::int64_t v) { Check(sqlite3_bind_int64(m_stmt, i, v), m_db, "bind"); }
  void Blob(int i, const std::vector<std::uint8_t>& b) {
    Check(sqlite3_bind_blob(m_stmt, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT),
          m_db, "bind");
  }
  void Run() { Check(sqlite3_step(m_stmt), m_db, "step"); }

 private:
  sqlite3* m_db;
  sqlite3_stmt* m_stmt = nullptr;
};

void AddVersionRow(sqlite3* db) {
  Statement row(db,
                "INSERT INTO TBWVersioning( Version, FullUserName, DateOfCreation )VALUES( "
                "'1.00', 'HOST\\user', 132000000000000000 )");
  row.Run();
}

std::u16string Decimal(std::int64_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

Archive1Builder::Archive1Builder(std::filesystem::path root) : m_root(std::move(root)) {
  std::filesystem::create_directories(DataFolder());
  sqlite3* conf = OpenNew(DataFolder() / "conf");
  try {
    Exec(conf, kVersioning);
    AddVersionRow(conf);
    Exec(conf, kPasswords);
  } catch (...) {
    sqlite3_close(conf);
    throw;
  }
  sqlite3_close(conf);
  // 32 upper-case hexadecimal digits in UTF-16LE.
  std::ofstream guid(DataFolder() / "GUID.dat", std::ios::binary);
  for (char ch : std::string("0123456789ABCDEF0123456789ABCDEF")) guid.put(ch).put('\0');
  if (BW_CreateFastFindIndexWriter(&m_pIndexWriter, m_root.c_str(), 0, 1) != BW_FF_OK) {
    throw std::runtime_error("cannot create the index in " + m_root.string());
  }
}

Archive1Builder::~Archive1Builder() { Finish(); }

// The commit comes first, because closing a connection rolls back its open transaction. The
// emptied map and the null writer let a second call, such as the destructor's, do nothing. Add
// cannot follow on the same databases: Db would try to create tables they already have.
void Archive1Builder::Finish() {
  if (m_bBatch) EndBatch();
  for (auto& [number, db] : m_dbs) sqlite3_close(db);
  m_dbs.clear();
  if (m_pIndexWriter) BW_FastFindCloseIndexWriter(m_pIndexWriter);
  m_pIndexWriter = nullptr;
}

std::filesystem::path Archive1Builder::Database(int number) const {
  return DataFolder() / std::to_string(number);
}

// Opens each number from 1 to |number| that is not open yet, so the files have no gaps: a first
// call with 3 creates "1", "2" and "3". Below 1 the loop does nothing and at() throws.
sqlite3* Archive1Builder::Db(int number) {
  for (int n = 1; n <= number; ++n) {
    if (m_dbs.count(n)) continue;
    sqlite3* db = OpenNew(Database(n));
    // Stored before the tables are made, so Finish closes the handle even if Exec throws.
    m_dbs[n] = db;
    Exec(db, kVersioning);
    AddVersionRow(db);
    Exec(db, kMessages);
    // A database made during a batch joins it, since EndBatch runs COMMIT on each open database
    // and that fails without a transaction.
    if (m_bBatch) Exec(db, "BEGIN");
  }
  return m_dbs.at(number);
}

std::int64_t Archive1Builder::AddPassword(const std::u16string& fullUserName,
                                          const std::u16string& hint, std::uint64_t dateOfChange) {
  sqlite3* conf = OpenNew(DataFolder() / "conf");
  std::int64_t id = 0;
  {
    // The inner scope finalizes the statement before sqlite3_close, which refuses a connection
    // that still has unfinalized statements.
    Statement row(conf,
                  "INSERT INTO TBWPasswordsHistory( FullUserName, UsePW, Hint, DateOfChange )"
                  "VALUES( ?, 1, ?, ? )");
    row.Text(1, fullUserName);
    row.Text(2, hint);
    row.Int(3, static_cast<std::int64_t>(dateOfChange));
    row.Run();
    id = sqlite3_last_insert_rowid(conf);
  }
  sqlite3_close(conf);
  return id;
}

std::vector<std::uint8_t> Archive1Builder::MakeContainer(const std::vector<std::uint8_t>& msg,
                                                         const std::u16string& entryName,
                                                         const std::u16string& password) {
  CZipMemFile source(const_cast<BYTE*>(msg.data()), static_cast<UINT>(msg.size()), 0);
  CZipMemFile target(1024);
  CZipArchive zip;
  zip.Open(target, CZipArchive::zipCreate);
  // An empty password leaves the entry unencrypted. Both settings come before AddNewFile, so that
  // they apply to the entry it writes.
  if (!password.empty()) {
    zip.SetPassword(password.c_str());
    zip.SetEncryptionMethod(CZipArchive::encWinZipAes256);
  }
  zip.AddNewFile(source, entryName.c_str(), 6, 7, 65536);
  // Close writes the ZIP's central directory, so |target| is complete only after it.
  zip.Close();
  return std::vector<std::uint8_t>(target.GetData(), target.GetData() + target.GetLength());
}

std::int64_t Archive1Builder::Add(const Archive1Message& m) {
  sqlite3* db = Db(m.database);
  // The bits combine: zipped and secured give 0x11, and attachments make that 0x111. A deleted
  // message gets them too.
  int flags = 0;
  if (m.zipped) flags |= 0x1;
  if (m.secured) flags |= 0x10;
  if (m.hasAttachments) flags |= 0x100;
  std::int64_t id = 0;
  {
    Statement row(db,
                  "INSERT INTO TBWMessages( Sender, SenderMail, MailTo, Subject, MessageDT, "
                  "EntryDT, FolderPath, Flags, PasswordID, Deleted, MessageSize, MessageData )"
                  "VALUES( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )");
    row.Text(1, m.sender);
    row.Text(2, m.senderMail);
    row.Text(3, m.mailTo);
    row.Text(4, m.subject);
    row.Int(5, static_cast<std::int64_t>(m.messageDT));
    row.Int(6, static_cast<std::int64_t>(m.entryDT));
    row.Text(7, m.folderPath);
    row.Int(8, flags);
    row.Int(9, m.passwordID);
    row.Int(10, m.deleted ? 1 : 0);
    // Deleted wins over zipped, and the password matters only in the zipped case.
    const std::vector<std::uint8_t> data =
        m.deleted  ? std::vector<std::uint8_t>{}
        : m.zipped ? MakeContainer(m.msg, u"message.msg", m.secured ? m.password : u"")
                   : m.msg;
    // The size of the ".msg" bytes before zipping, not of the stored container.
    row.Int(11, m.deleted ? 0 : static_cast<std::int64_t>(m.msg.size()));
    row.Blob(12, data);
    row.Run();
    id = sqlite3_last_insert_rowid(db);
  }
  // Ties the index entry to its row: MessageID 15 in database 2 gives "2.15".
  const std::u16string key = Decimal(m.database) + u"." + Decimal(id);
  const std::u16string from = m.sender + u" " + m.senderMail;
  const std::u16string date = Decimal(static_cast<std::int64_t>(m.messageDT));
  const std::u16string all = m.subject + u" " + from + u" " + m.mailTo + u" " + m.body;
  const char16_t* names[7] = {u"DB.ROW", u"FROM", u"TO", u"MSGDATE", u"SUBJECT", u"ALL", nullptr};
  const char16_t* values[7] = {key.c_str(),       from.c_str(), m.mailTo.c_str(), date.c_str(),
                               m.subject.c_str(), all.c_str(),  nullptr};
  const int fieldFlags[7] = {1, 1, 1, 1, 3, 3, 0};
  if (BW_FastFindAddBufferToIndexer(m_pIndexWriter, names, values, fieldFlags) != BW_FF_OK) {
    throw std::runtime_error("cannot index a message");
  }
  return id;
}

// SQLite does not nest BEGIN, so a second call without EndBatch throws once a database is open.
// The index is outside the transaction: Add hands it each entry at once.
void Archive1Builder::BeginBatch() {
  for (auto& [number, db] : m_dbs) Exec(db, "BEGIN");
  m_bBatch = true;
}

void Archive1Builder::EndBatch() {
  for (auto& [number, db] : m_dbs) Exec(db, "COMMIT");
  m_bBatch = false;
}

}  // namespace tamber::test
