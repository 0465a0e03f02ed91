/*
 * Keeps a tree of named keys and their typed values in a SQLite file and answers with Windows
 * error codes. Open hands out a connection per file through g_hives; calls on a hive then take
 * m_dbMutex and run Statements, with CreateKey, DeleteKey and SetValue also inside a Transaction.
 * The helpers FindKey, FindChild, FindPath and DeleteTree take no lock, as the mutex is not
 * recursive: they must be called with it held. Paths are walked part by part from a key id, each
 * name matched by its RegistryFold.
 */
#include "Platform/Win32/RegistryHive.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "Platform/Win32/CaseMapping.h"
#include "Platform/Win32/PrivateFiles.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/WinError.h"

namespace platform {

namespace {

constexpr int kBusyTimeoutMs = 10000;
constexpr int kBusyRetryMs = 5;

// A prepared statement, finalised on every path out.
class Statement {
 public:
  // A failed prepare leaves m_stmt null. The binds then do nothing and Step answers SQLITE_ERROR,
  // so callers need only check the result of Step.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
  ~Statement() { sqlite3_finalize(m_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return m_stmt != nullptr; }
  Statement& Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
  }
  Statement& Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since callers bind temporaries such as
    // RegistryFold(name) that are gone before Step runs.
    sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int index, const BYTE* data, DWORD size) {
    // A null pointer would bind SQL NULL, which the NOT NULL data column refuses. With size 0 a
    // non-null pointer goes in instead, so an empty value is stored as a zero-length blob.
    sqlite3_bind_blob(m_stmt, index, size ? data : reinterpret_cast<const BYTE*>(""),
                      static_cast<int>(size), SQLITE_TRANSIENT);
    return *this;
  }
  int Step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
  std::int64_t Int(int column) { return sqlite3_column_int64(m_stmt, column); }
  std::u16string Text(int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return Utf8ToUtf16(text ? text : "");
  }
  std::vector<BYTE> Blob(int column) {
    const auto* data = static_cast<const BYTE*>(sqlite3_column_blob(m_stmt, column));
    int size = sqlite3_column_bytes(m_stmt, column);
    return data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
  }

 private:
  sqlite3_stmt* m_stmt = nullptr;
};

// Runs a change as one immediate transaction; rolls back unless Commit is called.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : m_db(db) {
    // IMMEDIATE takes the write lock at the start, so what a method reads first, such as whether a
    // key exists, still holds when it writes. A plain BEGIN would leave room for another process
    // to change the hive in between.
    m_open = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~Transaction() {
    if (m_open) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  bool open() const { return m_open; }
  bool Commit() {
    m_open = false;
    return sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  }

 private:
  sqlite3* m_db;
  bool m_open = false;
};

// The parts are views into |path|, which must outlive them. Empty parts are dropped: "\A\\B\"
// gives "A" and "B". An empty path gives none, which the walkers take as the starting key itself.
std::vector<std::u16string_view> SplitPath(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  while (!path.empty()) {
    auto slash = path.find(u'\\');
    auto part = path.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::u16string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

// The error of a read whose step gave neither a row nor the end: a hive still busy after the busy
// time-out, or one that cannot be read. Never "not found", which would hide a value that is there.
DWORD ReadError(int step) {
  // The low byte is the primary code; extended codes add detail above it: 261
  // (SQLITE_BUSY_RECOVERY) & 0xFF is 5, SQLITE_BUSY.
  int primary = step & 0xFF;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? ERROR_BUSY : ERROR_CANTREAD;
}

// ERROR_SUCCESS when |step| gave a row, |missing| at the end, else the read's error.
DWORD RowOr(int step, DWORD missing) {
  if (step == SQLITE_ROW) return ERROR_SUCCESS;
  return step == SQLITE_DONE ? missing : ReadError(step);
}

std::mutex g_hivesMutex;  // guards g_hives
std::map<std::filesystem::path, std::weak_ptr<RegistryHive>> g_hives;

}  // namespace

// The result is stored in the fold columns, so changing this mapping could leave rows written
// under the old fold unfindable.
std::string RegistryFold(std::u16string_view name) {
  std::u16string fold(name);
  for (auto& ch : fold) ch = ToUpper16(ch);
  return Utf16ToUtf8(fold);
}

std::shared_ptr<RegistryHive> RegistryHive::Open(const std::filesystem::path& file, DWORD& error) {
  // Held until the new hive is in the map, so two threads opening the same file cannot each make a
  // connection.
  std::lock_guard lock(g_hivesMutex);
  if (auto live = g_hives[file].lock(); live && live->m_owner == ::getpid()) return live;
  error = ERROR_CANTOPEN;
  if (!EnsurePrivateFolder(file.parent_path())) return nullptr;
  // Made here first so that SQLite (and its -wal and -shm files, which copy the mode) keep 0600.
  if (!CreatePrivateFileIfMissing(file)) return nullptr;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  // From here the hive owns |db|: a failed set-up below just returns, and the destructor closes
  // the connection.
  auto hive = std::make_shared<RegistryHive>(PrivateTag{}, db);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // AUTOINCREMENT is what keeps ids from being reused; a plain INTEGER PRIMARY KEY could give out
  // the highest id again once its row is deleted. The last statement adds the root as kRootKey
  // with parent 0, an id no key has, unless it is already there.
  if (!hive->Exec("PRAGMA journal_mode=WAL") ||
      !hive->Exec("CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY AUTOINCREMENT, "
                  "parent INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL, "
                  "UNIQUE(parent, fold))") ||
      !hive->Exec("CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL, "
                  "fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, "
                  "PRIMARY KEY(key, fold))") ||
      !hive->Exec("INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES(1, 0, '', '')")) {
    return nullptr;
  }
  g_hives[file] = hive;
  error = ERROR_SUCCESS;
  return hive;
}

RegistryHive::~RegistryHive() {
  if (m_owner == ::getpid()) sqlite3_close(m_db);
}

// The set-up statements meet SQLITE_BUSY without the busy handler when another process is setting
// up the same new hive at that moment (switching it to the write-ahead log, creating its
// tables): they are tried again for as long as the busy time-out.
bool RegistryHive::Exec(const char* sql) {
  // |waited| counts the sleeps alone, not time spent inside sqlite3_exec: 10000 / 5 allows 2000
  // sleeps and a last try after them.
  for (int waited = 0;; waited += kBusyRetryMs) {
    int result = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if ((result & 0xFF) != SQLITE_BUSY || waited >= kBusyTimeoutMs) return result == SQLITE_OK;
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusyRetryMs));
  }
}

DWORD RegistryHive::CheckKey(KeyId key) {
  std::lock_guard lock(m_dbMutex);
  return FindKey(key);
}

DWORD RegistryHive::FindKey(KeyId key) {
  Statement find(m_db, "SELECT 1 FROM keys WHERE id = ?");
  return RowOr(find.Bind(1, key).Step(), ERROR_KEY_DELETED);
}

DWORD RegistryHive::FindChild(KeyId parent, std::u16string_view name, KeyId& child) {
  Statement find(m_db, "SELECT id FROM keys WHERE parent = ? AND fold = ?");
  find.Bind(1, parent).Bind(2, RegistryFold(name));
  DWORD error = RowOr(find.Step(), ERROR_FILE_NOT_FOUND);
  if (error == ERROR_SUCCESS) child = find.Int(0);
  return error;
}

DWORD RegistryHive::FindPath(KeyId parent, std::u16string_view path, KeyId& key) {
  if (DWORD error = FindKey(parent); error != ERROR_SUCCESS) return error;
  key = parent;
  for (auto part : SplitPath(path)) {
    if (DWORD error = FindChild(key, part, key); error != ERROR_SUCCESS) return error;
  }
  return ERROR_SUCCESS;
}

DWORD RegistryHive::OpenKey(KeyId parent, std::u16string_view path, KeyId& key) {
  std::lock_guard lock(m_dbMutex);
  return FindPath(parent, path, key);
}

DWORD RegistryHive::CreateKey(KeyId parent, std::u16string_view path, KeyId& key, bool& created) {
  std::lock_guard lock(m_dbMutex);
  created = false;
  Transaction transaction(m_db);
  if (!transaction.open()) return ERROR_BUSY;
  if (DWORD error = FindKey(parent); error != ERROR_SUCCESS) return error;
  key = parent;
  for (auto part : SplitPath(path)) {
    // FindChild leaves |key| alone when nothing is found, so it is still the parent for the insert
    // below. For "A\B\C" with only A present, B goes in under A and C under B, and |key| ends as
    // the id of C.
    DWORD found = FindChild(key, part, key);
    if (found == ERROR_SUCCESS) continue;
    if (found != ERROR_FILE_NOT_FOUND) return found;
    Statement insert(m_db, "INSERT INTO keys(parent, name, fold) VALUES(?, ?, ?)");
    if (insert.Bind(1, key).Bind(2, Utf8(part)).Bind(3, RegistryFold(part)).Step() != SQLITE_DONE) {
      return ERROR_CANTWRITE;
    }
    // This is the connection's last insert; m_dbMutex keeps another thread from inserting in
    // between.
    key = sqlite3_last_insert_rowid(m_db);
    created = true;
  }
  return transaction.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// Deletes depth first, subkeys before the key itself. It opens no transaction, so the caller must
// hold one for a failure half-way to be undone. The ids are gathered and the listing finalised
// before the recursion, so no query is open on keys while its rows go.
DWORD RegistryHive::DeleteTree(KeyId key) {
  std::vector<KeyId> children;
  {
    Statement list(m_db, "SELECT id FROM keys WHERE parent = ?");
    list.Bind(1, key);
    int step = SQLITE_ROW;
    while ((step = list.Step()) == SQLITE_ROW) children.push_back(list.Int(0));
    if (step != SQLITE_DONE) return ReadError(step);
  }
  for (KeyId child : children) {
    if (DWORD error = DeleteTree(child); error != ERROR_SUCCESS) return error;
  }
  Statement values(m_db, "DELETE FROM vals WHERE key = ?");
  Statement self(m_db, "DELETE FROM keys WHERE id = ?");
  if (values.Bind(1, key).Step() != SQLITE_DONE || self.Bind(1, key).Step() != SQLITE_DONE) {
    return ERROR_CANTWRITE;
  }
  return ERROR_SUCCESS;
}

DWORD RegistryHive::DeleteKey(KeyId parent, std::u16string_view path, bool recursive) {
  std::lock_guard lock(m_dbMutex);
  Transaction transaction(m_db);
  if (!transaction.open()) return ERROR_BUSY;
  KeyId key = 0;
  if (DWORD error = FindPath(parent, path, key); error != ERROR_SUCCESS) return error;
  // An empty path resolves to |parent|, so this also stops a call on the root itself, whose row
  // every walk from kRootKey needs.
  if (key == kRootKey) return ERROR_ACCESS_DENIED;
  if (!recursive) {
    Statement children(m_db, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
    int step = children.Bind(1, key).Step();
    if (step == SQLITE_ROW) return ERROR_ACCESS_DENIED;
    if (step != SQLITE_DONE) return ReadError(step);
  }
  if (DWORD error = DeleteTree(key); error != ERROR_SUCCESS) return error;
  return transaction.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

DWORD RegistryHive::GetValue(KeyId key, std::u16string_view name, Value& value) {
  std::lock_guard lock(m_dbMutex);
  Statement find(m_db, "SELECT name, type, data FROM vals WHERE key = ? AND fold = ?");
  // A key that is gone looks the same here as one without the value; CheckKey tells them apart.
  find.Bind(1, key).Bind(2, RegistryFold(name));
  DWORD error = RowOr(find.Step(), ERROR_FILE_NOT_FOUND);
  if (error == ERROR_SUCCESS)
    value = Value{find.Text(0), static_cast<DWORD>(find.Int(1)), find.Blob(2)};
  return error;
}

DWORD RegistryHive::SetValue(KeyId key, std::u16string_view name, DWORD type, const BYTE* data,
                             DWORD size) {
  std::lock_guard lock(m_dbMutex);
  Transaction transaction(m_db);
  if (!transaction.open()) return ERROR_BUSY;
  // vals has no foreign key, so without this check a value could be stored under the id of a
  // deleted key.
  if (DWORD error = FindKey(key); error != ERROR_SUCCESS) return error;
  Statement upsert(m_db,
                   "INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?) "
                   "ON CONFLICT(key, fold) DO UPDATE SET name = excluded.name, "
                   "type = excluded.type, data = excluded.data");
  upsert.Bind(1, key).Bind(2, Utf8(name)).Bind(3, RegistryFold(name)).Bind(4, type);
  upsert.BindBlob(5, data, size);
  if (upsert.Step() != SQLITE_DONE) return ERROR_CANTWRITE;
  return transaction.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

DWORD RegistryHive::DeleteValue(KeyId key, std::u16string_view name) {
  std::lock_guard lock(m_dbMutex);
  Statement remove(m_db, "DELETE FROM vals WHERE key = ? AND fold = ?");
  if (remove.Bind(1, key).Bind(2, RegistryFold(name)).Step() != SQLITE_DONE) {
    return ERROR_CANTWRITE;
  }
  // Counts the rows of the DELETE just run, 0 when no such value exists; m_dbMutex keeps other
  // threads' changes out of it.
  return sqlite3_changes(m_db) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

DWORD RegistryHive::EnumKey(KeyId key, DWORD index, std::u16string& name) {
  std::lock_guard lock(m_dbMutex);
  // |index| is a position in the list as it is now: with A, B and C, deleting A after reading
  // index 0 makes index 1 give C and skips B.
  Statement list(m_db, "SELECT name FROM keys WHERE parent = ? ORDER BY fold LIMIT 1 OFFSET ?");
  list.Bind(1, key).Bind(2, static_cast<std::int64_t>(index));
  DWORD error = RowOr(list.Step(), ERROR_NO_MORE_ITEMS);
  if (error == ERROR_SUCCESS) name = list.Text(0);
  return error;
}

DWORD RegistryHive::EnumValue(KeyId key, DWORD index, Value& value) {
  std::lock_guard lock(m_dbMutex);
  Statement list(m_db,
                 "SELECT name, type, data FROM vals WHERE key = ? ORDER BY fold LIMIT 1 OFFSET ?");
  list.Bind(1, key).Bind(2, static_cast<std::int64_t>(index));
  DWORD error = RowOr(list.Step(), ERROR_NO_MORE_ITEMS);
  if (error == ERROR_SUCCESS)
    value = Value{list.Text(0), static_cast<DWORD>(list.Int(1)), list.Blob(2)};
  return error;
}

}  // namespace platform
