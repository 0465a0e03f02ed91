// A named SAVEPOINT on a connection: inside the caller's open transaction it nests, outside one
// it is a transaction of its own. Release() keeps the work (committing when it began the
// transaction); destruction without a successful Release() rolls the work back, so a failure on
// any path leaves nothing half-written; should that undo itself fail, the whole transaction is
// rolled back rather than keep half of the work. Never issues a second BEGIN.
#pragma once

#include "Common/SQL/CppSQLite3DB.h"
#include "Platform/Win32/CString.h"

class CSQLSavepoint {
 public:
  // Throws CppSQLite3Exception when the savepoint cannot be opened.
  CSQLSavepoint(CppSQLite3DB& db, const char16_t* name);
  ~CSQLSavepoint();
  CSQLSavepoint(const CSQLSavepoint&) = delete;
  CSQLSavepoint& operator=(const CSQLSavepoint&) = delete;

  // Throws when SQLite refuses (a commit blocked by a reader); the work is then rolled back by
  // the destructor.
  void Release();

 private:
  CppSQLite3DB& m_db;
  CString m_name;
  bool m_bDone = false;
};
