// The structural check of a version-1 database.
#include "Migrator/SourceDatabaseCheck.h"

#include <sqlite3.h>

#include <memory>
#include <string>

#include "Common/SQL/CppSQLite3DB.h"
#include "Platform/Win32/FilePath.h"

namespace {

struct ConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The first column of each row of |sql|, joined by "; "; FALSE with SQLite's message when the
// statement fails at any row.
bool Answer(sqlite3* db, const char* sql, std::string& text) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    text = sqlite3_errmsg(db);
    return false;
  }
  Statement statement(raw);
  text.clear();
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    const unsigned char* value = sqlite3_column_text(statement.get(), 0);
    if (!text.empty()) text += "; ";
    text += value ? reinterpret_cast<const char*>(value) : "";
  }
  if (rc != SQLITE_DONE) {
    text = sqlite3_errmsg(db);
    return false;
  }
  return true;
}

}  // namespace

BOOL CSourceDatabaseCheck::IsReadable(const CString& strFile, CString& strProblem) {
  const std::string path = platform::ToFsPath(strFile.str()).string();
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  Connection db(raw);  // a failed open still allocates a handle
  std::string answer;
  if (rc != SQLITE_OK) {
    strProblem = CString::FromUtf8(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc));
    return FALSE;
  }
  // A writer that holds the file for a moment is waited for, as every program but the add-in
  // waits; only a file that stays locked is passed over.
  sqlite3_busy_timeout(db.get(), CppSQLite3DB::kBusyTimeoutMs);
  // quick_check walks every page of every table and index: a short file, a page of foreign bytes
  // or a broken overflow chain shows here, not as a row that silently comes back empty.
  if (!Answer(db.get(), "PRAGMA quick_check", answer) || answer != "ok") {
    strProblem = CString::FromUtf8(answer);
    return FALSE;
  }
  // An empty file is a valid, empty database: without the table it holds no archive.
  if (!Answer(db.get(), "SELECT count(*) FROM TBWMessages", answer)) {
    strProblem = CString::FromUtf8(answer);
    return FALSE;
  }
  return TRUE;
}
