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
    // SQLite may already have rolled the whole transaction back (it does so on a full file and
    // on some I/O errors); there is then nothing left to undo. When the transaction is still
    // open, the undo itself failed: the whole transaction goes, since keeping half of this work
    // would be worse, and the caller sees the lost transaction through isInTransaction().
    if (m_db.isInTransaction()) {
      try {
        m_db.execDML(u"ROLLBACK;");
      } catch (const CppSQLite3Exception&) {
      }
    }
  }
}

void CSQLSavepoint::Release() {
  m_db.execDML(CString(u"RELEASE ") + m_name + u";");
  m_bDone = true;
}
