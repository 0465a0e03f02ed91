// The schema step and the version rows shared by the archive files and "conf".
#include "Common/SQL/VersionTable.h"

#include "Common/SQL/CppSQLite3Exception.h"
#include "Common/SQL/DbFailure.h"
#include "Common/SQL/DbFileAccess.h"
#include "Common/SQL/SQLSavepoint.h"
#include "Common/SQL/StorageResults.h"
#include "Common/SQL/VersionStamp.h"

namespace storage {

namespace {

// An INTEGER PRIMARY KEY is SQLite's own row number, filled in when an insert leaves it out.
// ReadNewestVersionRow relies on this when it takes the largest RowID as the newest row.
constexpr const char16_t* kCreateVersioningTable =
    u"CREATE TABLE TBWVersioning( RowID INTEGER PRIMARY KEY, Version CHAR(5),FullUserName "
    u"NVARCHAR(500),DateOfCreation BIGINT );";
// The placeholders are bound by position in WriteVersionRow, so a change of column order here
// needs the same change there.
constexpr const char16_t* kInsertVersionRow =
    u"INSERT INTO TBWVersioning( Version, FullUserName, DateOfCreation )VALUES( ?, ?, ? )";
constexpr const char16_t* kSelectNewestVersionRow =
    u"select RowID, Version, FullUserName, DateOfCreation from TBWVersioning ORDER BY RowID "
    u"desc LIMIT 1";

}  // namespace

BOOL CreateSchema(CppSQLite3DB& db, LOGGER::CBWFuncLog& log, const char16_t* savepoint,
                  const std::function<int()>& writeVersion, std::span<const SchemaStep> steps) {
  // Holds the log text of the step in progress. It is replaced just before each statement runs, so
  // the single catch below reports the step that threw.
  const char16_t* failure = u"m_DB.execDML( CREATE TABLE TBWVersioning ); -- exception";
  try {
    CSQLSavepoint schema(db, savepoint);
    db.execDML(kCreateVersioningTable);
    // Leaving without Release makes the savepoint's destructor undo the table just created.
    // Nothing is logged here; reporting is left to the callback.
    if (writeVersion() != TAMBER_SUCCESS) return FALSE;
    for (const SchemaStep& step : steps) {
      failure = step.failure;
      db.execDML(step.sql);
    }
    failure = u"m_DB.execDML( commit transaction ) - m_DB.execDML( ); -- exception";
    // Must come after the last step, because it ends the undo protection. If it throws, the
    // savepoint object is destroyed, and its rollback tried, before the catch body runs.
    schema.Release();
  } catch (const CppSQLite3Exception& error) {
    BWLOG_CONDITION(log, failure, LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"Exception %d", error.errorCode());
    return FALSE;
  }
  return TRUE;
}

int WriteVersionRow(CppSQLite3DB& db, CppSQLite3Statement& statement, const char16_t* pszDBPath,
                    LOGGER::CBWFuncLog& log, const VersionStepTexts& texts) {
  try {
    // Assigning finalizes a statement still held from an earlier use. A failed compile throws
    // before the assignment, so there is nothing new to finalize on that return.
    statement = db.compileStatement(kInsertVersionRow);
  } catch (const CppSQLite3Exception& error) {
    BWLOG_CONDITION(log, texts.compileFailure, LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"Exception %d", error.errorCode());
    log.LogReturn(TAMBER_ERROR_DB_EXCEPTION);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  int nRet = TAMBER_SUCCESS;
  try {
    // A named local keeps the text alive until execDML has run, whether or not the binding copies
    // it.
    const CString account = CurrentAccountName();
    statement.bind(1, TAMBER_DB_VERSION_CURRENT);
    statement.bind(2, account.GetString());
    // The cast picks the 64-bit overload; an unsigned 64-bit argument would be ambiguous between
    // the integer overloads.
    statement.bind(3, static_cast<sqlite3_int64>(CurrentLocalFileTime()));
    statement.execDML();
  } catch (const CppSQLite3Exception& error) {
    BWLOG_CONDITION(log, texts.runFailure, LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"Exception %d", error.errorCode());
    // A full disk is told apart from a full file here as on every other write: "conf" has no
    // next file to roll over to, so only a file that is full while the volume has room is -47.
    nRet = DbFailureResult(error, pszDBPath, FreeSpaceTest::Apply, log,
                           u"if( 100*1024*1024 > CUtility::GetDeviceFreeSpace( m_szDBFilePath ) )");
  }
  // The outcome is already in nRet. SQLite's finalize can repeat the error of the failed step, and
  // that must not replace the result chosen above.
  IgnoreSqliteError([&statement] { statement.finalize(); });
  log.LogReturn(nRet);
  return nRet;
}

int ReadNewestVersionRow(CppSQLite3DB& db, CppSQLite3Statement& statement,
                         VERSIONING_INFO* pVerInfo, LOGGER::CBWFuncLog& log) {
  // Tested before compiling, so a null record leaves the caller's statement untouched.
  if (!pVerInfo) {
    BWLOG_CONDITION(log, u"NULL == pVerInfo", LOGGER::SEVERITY_FAILURE);
    log.LogReturn(0);
    return 0;
  }
  try {
    statement = db.compileStatement(kSelectNewestVersionRow);
  } catch (const CppSQLite3Exception& error) {
    LogDbException(log, u" m_DB.compileStatement( ); -- exception", error);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  int nRet = TAMBER_SUCCESS;
  try {
    // The query borrows the statement, so it is confined to this block and gone before the
    // finalize below.
    CppSQLite3Query rows = statement.execQuery();
    // Filled as a local and copied out only after every field has been read: an exception half-way
    // leaves the caller's record as it was, and an empty table hands over the default record.
    VERSIONING_INFO info;
    if (!rows.eof()) {
      // NULL reads as the empty text.
      info.RowID = rows.fieldValue(u"RowID");
      info.Version = rows.fieldValue(u"Version");
      info.FullUserName = rows.fieldValue(u"FullUserName");
      info.DateOfCreation = rows.fieldValue(u"DateOfCreation");
    }
    *pVerInfo = info;
  } catch (const CppSQLite3Exception& error) {
    LogDbException(log, u" catch( CppSQLite3Exception & Err...; -- exception", error);
    nRet = TAMBER_ERROR_DB_EXCEPTION;
  }
  IgnoreSqliteError([&statement] { statement.finalize(); });
  return nRet;
}

int CapPageCount(CppSQLite3DB& db, int nPages) {
  // The number is ours, never outside text.
  CString sql;
  sql.Format(u"PRAGMA max_page_count = %d;", nPages);
  try {
    return db.execScalar(sql);
  } catch (const CppSQLite3Exception&) {
    return TAMBER_ERROR_DB_EXCEPTION;
  }
}

}  // namespace storage
