#include "Platform/FastFind/FastFindIndexFile.h"

#include <array>
#include <cstring>
#include <fstream>

#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/PrivateFiles.h"
#include "Platform/Win32/TextConversion.h"

namespace fastfind {

namespace {

// Marks the file as ours in the SQLite header, so that an archive database or a journal is
// never taken for an index, whatever its name.
constexpr unsigned kApplicationId = 0x42574646;  // "BWFF"

// The user_version of a PackedText file; a StoredText file has 0.
constexpr int kPackedTextVersion = 1;

// Documents: the key of each document (with its packed text) and the searchable text's index.
// The side table maps the key to the document so that a deletion finds exactly the documents of
// one key through an index. Nothing ranks hits, so FTS5 keeps no column sizes.
constexpr const char* kSchema =
    "CREATE TABLE docs(docid INTEGER PRIMARY KEY, dbrow TEXT NOT NULL, words BLOB NOT NULL);"
    "CREATE INDEX docs_dbrow ON docs(dbrow);"
    "CREATE VIRTUAL TABLE ftext USING fts5(body, content = '', columnsize = 0,"
    " tokenize = 'unicode61 remove_diacritics 2');"
    "PRAGMA user_version = 1;";

// How many of the two tables the file has; -1 when it cannot be read.
int TableCount(sqlite3* db) {
  StatementHandle query =
      Prepare(db, "SELECT count(*) FROM sqlite_schema WHERE name IN ('docs', 'ftext')");
  return query && sqlite3_step(query.get()) == SQLITE_ROW ? sqlite3_column_int(query.get(), 0) : -1;
}

int UserVersion(sqlite3* db) {
  StatementHandle query = Prepare(db, "PRAGMA user_version");
  return query && sqlite3_step(query.get()) == SQLITE_ROW ? sqlite3_column_int(query.get(), 0) : -1;
}

SqliteHandle Open(const std::filesystem::path& file, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  SqliteHandle db(raw);
  if (rc != SQLITE_OK) return nullptr;
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  sqlite3_extended_result_codes(db.get(), 1);
  return db;
}

}  // namespace

std::filesystem::path IndexFilePath(const char* folder) {
  if (!folder) return {};
  return platform::ToFsPath(platform::Utf8ToUtf16(folder)) / kIndexFileName;
}

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

StatementHandle Prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(raw);
    return nullptr;
  }
  return StatementHandle(raw);
}

SqliteHandle OpenForWriting(const std::filesystem::path& file, bool fresh, Layout* layout) {
  if (file.empty()) return nullptr;
  // The index holds the text of the mail: a new file is the owner's alone (its journal copies
  // the mode).
  platform::CreatePrivateFileIfMissing(file);
  SqliteHandle db = Open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db) return nullptr;
  // A rollback journal, not WAL: the index stays one file (plus a passing "-journal") that the
  // system's file listings already know how to skip.
  if (!Exec(db.get(), "PRAGMA journal_mode = DELETE")) return nullptr;
  // IMMEDIATE: take the write lock at once, so that waiting for another writer goes through the
  // busy handler instead of failing on a lock upgrade.
  if (!Exec(db.get(), "BEGIN IMMEDIATE")) return nullptr;
  bool ok = true;
  if (fresh) ok = Exec(db.get(), "DROP TABLE IF EXISTS ftext; DROP TABLE IF EXISTS docs;");
  // Tables are made only where there are none: an index of the first layout is used as it is.
  // A file with one of the tables alone is no index this engine made; it is left untouched.
  Layout found = Layout::PackedText;
  const int tables = ok ? TableCount(db.get()) : -1;
  if (tables == 2) {
    const int version = UserVersion(db.get());
    ok = version == 0 || version == kPackedTextVersion;
    found = version == 0 ? Layout::StoredText : Layout::PackedText;
  } else {
    ok = tables == 0 && Exec(db.get(), kSchema);
  }
  const std::string markId = "PRAGMA application_id = " + std::to_string(kApplicationId);
  ok = ok && Exec(db.get(), markId.c_str());
  if (!ok || !Exec(db.get(), "COMMIT")) {
    Exec(db.get(), "ROLLBACK");
    return nullptr;
  }
  if (layout) *layout = found;
  return db;
}

SqliteHandle OpenForReading(const std::filesystem::path& file) {
  if (file.empty() || !IsIndexFile(file)) return nullptr;
  return Open(file, SQLITE_OPEN_READONLY);
}

bool IsIndexFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 100> header{};
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return false;
  if (std::memcmp(header.data(), "SQLite format 3", 16) != 0) return false;
  const unsigned id = (unsigned{header[68]} << 24) | (unsigned{header[69]} << 16) |
                      (unsigned{header[70]} << 8) | unsigned{header[71]};
  return id == kApplicationId;
}

}  // namespace fastfind
