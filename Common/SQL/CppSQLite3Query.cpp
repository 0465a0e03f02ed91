/*
 * Walks the rows of a statement whose first step was taken before the query was built, so a new
 * query stands on its first row or at the end. Each nextRow steps once more, and the field readers
 * fetch from the row SQLite then holds. The ownership flag decides how the statement ends: an
 * owned one is finalized here, a borrowed one is only reset after a failed step.
 */
#include "Common/SQL/CppSQLite3Query.h"

#include <utility>

#include "Common/SQL/CppSQLite3Exception.h"

namespace {

// Neither pointer may be null. The loop stops at the shorter string's end, so "id" against "idx"
// ends by comparing 0 with 'x' and fails.
bool EqualsIgnoringAsciiCase(const char16_t* a, const char16_t* b) {
  auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; };
  for (; *a && *b; ++a, ++b) {
    if (lower(*a) != lower(*b)) return false;
  }
  return *a == *b;
}

const char16_t* DatabaseMessage(sqlite3* db) {
  return static_cast<const char16_t*>(sqlite3_errmsg16(db));
}

}  // namespace

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* vm, bool eof, bool ownVM)
    : m_pDB(db), m_pVM(vm), m_bEof(eof), m_nCols(sqlite3_column_count(vm)), m_bOwnVM(ownVM) {}

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : m_pDB(other.m_pDB),
      m_pVM(std::exchange(other.m_pVM, nullptr)),
      m_bEof(std::exchange(other.m_bEof, true)),
      m_nCols(std::exchange(other.m_nCols, 0)),
      m_bOwnVM(std::exchange(other.m_bOwnVM, false)) {}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
  if (this != &other) {
    // The old statement goes first, or its handle would be lost. Its error must be dropped because
    // an exception leaving a noexcept function ends the process.
    IgnoreSqliteError([this] { finalize(); });
    m_pDB = other.m_pDB;
    m_pVM = std::exchange(other.m_pVM, nullptr);
    m_bEof = std::exchange(other.m_bEof, true);
    m_nCols = std::exchange(other.m_nCols, 0);
    m_bOwnVM = std::exchange(other.m_bOwnVM, false);
  }
  return *this;
}

CppSQLite3Query::~CppSQLite3Query() {
  IgnoreSqliteError([this] { finalize(); });
}

bool CppSQLite3Query::eof() {
  // A moved-from or finalized owned query has no statement, so asking it for the end throws.
  checkVM();
  return m_bEof;
}

void CppSQLite3Query::nextRow() {
  // Call only while eof() is false: SQLite would run a finished statement again from its start.
  checkVM();
  const int rc = sqlite3_step(m_pVM);
  if (rc == SQLITE_DONE) {
    m_bEof = true;
    return;
  }
  if (rc == SQLITE_ROW) return;

  // The legacy step reports only SQLITE_ERROR; the specific code comes from reset or finalize.
  int code;
  if (m_bOwnVM) {
    // After a failure an owned query has no statement and its other calls throw; a borrowed one
    // keeps the pointer, so eof() still answers true.
    code = sqlite3_finalize(m_pVM);
    m_pVM = nullptr;
  } else {
    code = sqlite3_reset(m_pVM);
  }
  m_bEof = true;
  throw CppSQLite3Exception(code != SQLITE_OK ? code : rc, DatabaseMessage(m_pDB));
}

int CppSQLite3Query::numFields() {
  checkVM();
  return m_nCols;
}

const char16_t* CppSQLite3Query::fieldValue(int field) {
  checkVM();
  checkIndex(field);
  return static_cast<const char16_t*>(sqlite3_column_text16(m_pVM, field));
}

const char16_t* CppSQLite3Query::fieldValue(const char16_t* field) {
  const int index = fieldIndex(field);
  return static_cast<const char16_t*>(sqlite3_column_text16(m_pVM, index));
}

int CppSQLite3Query::fieldIndex(const char16_t* field) {
  checkVM();
  if (field) {
    for (int i = 0; i < m_nCols; ++i) {
      const auto* name = static_cast<const char16_t*>(sqlite3_column_name16(m_pVM, i));
      if (name && EqualsIgnoringAsciiCase(name, field)) return i;
    }
  }
  throw CppSQLite3Exception(CPPSQLITE_ERROR, u"Invalid field name requested");
}

const unsigned char* CppSQLite3Query::getBlobField(int field, int& nLen) {
  checkVM();
  checkIndex(field);
  // Blob first, then its byte count: the order SQLite documents as free of conversions.
  const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(m_pVM, field));
  nLen = sqlite3_column_bytes(m_pVM, field);
  return data;
}

const unsigned char* CppSQLite3Query::getBlobField(const char16_t* field, int& nLen) {
  return getBlobField(fieldIndex(field), nLen);
}

void CppSQLite3Query::finalize() {
  if (m_pVM && m_bOwnVM) {
    const int rc = sqlite3_finalize(m_pVM);
    // Cleared before the throw, so that the destructor cannot finalize the same handle twice.
    m_pVM = nullptr;
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, DatabaseMessage(m_pDB));
  }
}

void CppSQLite3Query::checkVM() const {
  if (!m_pVM) throw CppSQLite3Exception(CPPSQLITE_ERROR, u"Null Virtual Machine pointer");
}

void CppSQLite3Query::checkIndex(int field) const {
  if (field < 0 || field >= m_nCols) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, u"Invalid field index requested");
  }
}
