// One compiled statement with bound parameters, run any number of times with reset, bind and
// execDML or execQuery. Move-only: moving takes the statement over, and assigning over a held
// statement finalizes it first, so a statement is never leaked. Parameters are numbered from 1.
// Every failure is thrown as CppSQLite3Exception; after a failed run the statement has been reset
// and can be bound and run again.
#pragma once

#include <sqlite3.h>

#include "Common/SQL/CppSQLite3Query.h"

class CppSQLite3Statement {
 public:
  CppSQLite3Statement() = default;
  CppSQLite3Statement(sqlite3* db, sqlite3_stmt* vm) : m_pDB(db), m_pVM(vm) {}
  CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
  CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
  CppSQLite3Statement(const CppSQLite3Statement&) = delete;
  CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
  virtual ~CppSQLite3Statement();

  // One step of a statement that returns no rows; the number of changed rows. Any result other
  // than done throws SQLite's specific code (13 full, 19 constraint, 5 busy).
  int execDML();
  // One step; the query borrows the statement.
  CppSQLite3Query execQuery();

  void bind(int nParam, const char16_t* szValue);  // null binds NULL
  void bind(int nParam, int nValue);
  void bind(int nParam, sqlite3_int64 nValue);
  void bind(int nParam, const unsigned char* blobValue, int nLen);  // null binds NULL
  void bindNull(int nParam);

  void reset();
  // Releases the statement; the handle is cleared even when SQLite reports a failure.
  void finalize();

  bool IsCompiled() const { return m_pVM != nullptr; }

 private:
  void checkDB() const;
  void checkVM() const;
  [[noreturn]] void throwAfterReset(int stepResult);

  sqlite3* m_pDB = nullptr;
  sqlite3_stmt* m_pVM = nullptr;
};
