#include "Common/SQL/SQLSavepoint.h"

#include "Common/SQL/CppSQLite3Exception.h"

CSQLSavepoint::CSQLSavepoint(CppSQLite3DB& db, const char16_t* name) : m_db(db), m_name(name) {
  m_db.execDML(CString(u"SAVEPOINT ") + m_name + u";");
}

CSQLSavepoint::~CSQLSavepoint() {
  if (m_bDone) return;
  try {
    m_db.execDML(CString(u"ROLLBACK TO ") + m_name + u";");
    m_db.execDML(CString(u"RELEASE ") + m_name + u";");
  } catch (const CppSQLite3Exception&) {
    // SQLite may already have rolled the whole transaction back (it does so on some I/O errors);
    // there is then nothing left to undo.
  }
}

void CSQLSavepoint::Release() {
  m_db.execDML(CString(u"RELEASE ") + m_name + u";");
  m_bDone = true;
}
