// The rows of a statement being stepped. A query made by CppSQLite3DB::execQuery owns its
// statement and finalizes it; one made by CppSQLite3Statement::execQuery borrows it and must not
// outlive that CppSQLite3Statement. Move-only: one object at a time holds the statement.
// Every failure is thrown as CppSQLite3Exception.
#pragma once

#include <sqlite3.h>

class CppSQLite3Query {
 public:
  CppSQLite3Query() = default;  // no statement, at end
  CppSQLite3Query(sqlite3* db, sqlite3_stmt* vm, bool eof, bool ownVM);
  CppSQLite3Query(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query(const CppSQLite3Query&) = delete;
  CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
  virtual ~CppSQLite3Query();

  bool eof();
  // Steps on; a step result other than row or done ends the query and throws.
  void nextRow();
  int numFields();

  // The column's text, null for an SQL NULL. Valid until the next step.
  const char16_t* fieldValue(int field);
  const char16_t* fieldValue(const char16_t* field);
  // First column whose name equals |field| ignoring the case of A to Z; throws 1000 otherwise.
  int fieldIndex(const char16_t* field);

  // The column's bytes and their count; null for NULL or an empty blob. Valid until the next step.
  const unsigned char* getBlobField(int field, int& nLen);
  const unsigned char* getBlobField(const char16_t* field, int& nLen);

  // Finalizes an owned statement; a borrowed one is left to its CppSQLite3Statement.
  void finalize();

 private:
  void checkVM() const;
  void checkIndex(int field) const;

  sqlite3* m_pDB = nullptr;
  sqlite3_stmt* m_pVM = nullptr;
  bool m_bEof = true;
  int m_nCols = 0;
  bool m_bOwnVM = false;
};
