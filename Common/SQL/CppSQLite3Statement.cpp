/*
 * Runs one compiled statement repeatedly: bind the parameters, execute, reset, bind again. execDML
 * resets the statement itself, while execQuery leaves it stepped and lends it to the returned
 * query. Failed steps of both go through throwAfterReset, which leaves the statement ready for
 * another run.
 */
#include "Common/SQL/CppSQLite3Statement.h"

#include <utility>

#include "Common/SQL/CppSQLite3Exception.h"

namespace {

const char16_t* DatabaseMessage(sqlite3* db) {
  return static_cast<const char16_t*>(sqlite3_errmsg16(db));
}

}  // namespace

// The source keeps its connection but loses the statement, so using it fails in checkVM, not in
// checkDB.
CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : m_pDB(other.m_pDB), m_pVM(std::exchange(other.m_pVM, nullptr)) {}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept {
  if (this != &other) {
    IgnoreSqliteError([this] { finalize(); });
    m_pDB = other.m_pDB;
    m_pVM = std::exchange(other.m_pVM, nullptr);
  }
  return *this;
}

CppSQLite3Statement::~CppSQLite3Statement() {
  IgnoreSqliteError([this] { finalize(); });
}

int CppSQLite3Statement::execDML() {
  checkDB();
  checkVM();
  const int rc = sqlite3_step(m_pVM);
  if (rc != SQLITE_DONE) throwAfterReset(rc);
  // SQLite counts the rows of the last INSERT, UPDATE or DELETE on the connection; a CREATE TABLE
  // run here returns the count left by an earlier statement.
  const int changes = sqlite3_changes(m_pDB);
  const int resetResult = sqlite3_reset(m_pVM);
  if (resetResult != SQLITE_OK) throw CppSQLite3Exception(resetResult, DatabaseMessage(m_pDB));
  return changes;
}

CppSQLite3Query CppSQLite3Statement::execQuery() {
  checkDB();
  checkVM();
  const int rc = sqlite3_step(m_pVM);
  // Not reset even when there are no rows: call reset() before the next bind, which SQLite
  // otherwise refuses with SQLITE_MISUSE.
  if (rc == SQLITE_DONE) return CppSQLite3Query(m_pDB, m_pVM, true, false);
  if (rc == SQLITE_ROW) return CppSQLite3Query(m_pDB, m_pVM, false, false);
  throwAfterReset(rc);
}

void CppSQLite3Statement::throwAfterReset(int stepResult) {
  // The legacy step says only SQLITE_ERROR; the reset gives the specific code. A step that was
  // not an error (a row from a statement run as DML) is reported with its own code.
  const int code = sqlite3_reset(m_pVM);
  // A broken constraint steps to 1 and resets to 19, so 19 is thrown; a SELECT run through execDML
  // steps to 100 and resets to 0, so 100 is thrown.
  throw CppSQLite3Exception(code != SQLITE_OK ? code : stepResult, DatabaseMessage(m_pDB));
}

void CppSQLite3Statement::bind(int nParam, const char16_t* szValue) {
  checkVM();
  // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the text before returning, so the
  // caller may free it at once; a null pointer binds NULL.
  const int rc = sqlite3_bind_text16(m_pVM, nParam, szValue, -1, SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, u"Error binding string param");
}

void CppSQLite3Statement::bind(int nParam, int nValue) {
  checkVM();
  const int rc = sqlite3_bind_int(m_pVM, nParam, nValue);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, u"Error binding int param");
}

void CppSQLite3Statement::bind(int nParam, sqlite3_int64 nValue) {
  checkVM();
  const int rc = sqlite3_bind_int64(m_pVM, nParam, nValue);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, u"Error binding int64 param");
}

void CppSQLite3Statement::bind(int nParam, const unsigned char* blobValue, int nLen) {
  checkVM();
  const int rc = sqlite3_bind_blob(m_pVM, nParam, blobValue, nLen, SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, u"Error binding blob param");
}

void CppSQLite3Statement::bindNull(int nParam) {
  checkVM();
  const int rc = sqlite3_bind_null(m_pVM, nParam);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, u"Error binding NULL param");
}

void CppSQLite3Statement::reset() {
  // Without a statement this does nothing, unlike bind, which throws.
  if (m_pVM) {
    const int rc = sqlite3_reset(m_pVM);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, DatabaseMessage(m_pDB));
  }
}

void CppSQLite3Statement::finalize() {
  if (m_pVM) {
    const int rc = sqlite3_finalize(m_pVM);
    // SQLite frees the statement even when it returns an error, so the pointer is dropped before
    // throwing.
    m_pVM = nullptr;
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, DatabaseMessage(m_pDB));
  }
}

void CppSQLite3Statement::checkDB() const {
  if (!m_pDB) throw CppSQLite3Exception(CPPSQLITE_ERROR, u"Database not open");
}

void CppSQLite3Statement::checkVM() const {
  if (!m_pVM) throw CppSQLite3Exception(CPPSQLITE_ERROR, u"Null Virtual Machine pointer");
}
