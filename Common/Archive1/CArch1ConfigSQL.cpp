// CArch1ConfigSQL: the version-1 configuration database.
#include "Common/Archive1/CArch1ConfigSQL.h"

#include <sqlite3.h>

#include <vector>

#include "Common/SQL/CppSQLite3Exception.h"
#include "Common/SQL/CppSQLite3Query.h"
#include "Common/SQL/CppSQLite3Statement.h"
#include "Common/SQL/StorageResults.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/Time.h"
#include "Platform/Win32/UserNames.h"

namespace {

// RowID INTEGER PRIMARY KEY is an alias of SQLite's own row id, so the insert leaves it out and
// SQLite numbers the rows upward; GetVersioningInfo relies on that order to find the newest row.
// SQLite does not enforce the declared CHAR and NVARCHAR lengths.
constexpr const char16_t* kCreateVersioning =
    u"CREATE TABLE TBWVersioning( RowID INTEGER PRIMARY KEY, Version CHAR(5),FullUserName "
    u"NVARCHAR(500),DateOfCreation BIGINT );";
constexpr const char16_t* kCreatePasswords =
    u"CREATE TABLE TBWPasswordsHistory( RowID INTEGER PRIMARY KEY, FullUserName "
    u"NVARCHAR(500),UsePW BOOLEAN,Hint NVARCHAR(256),DateOfChange BIGINT );";

// Only a full database or disk keeps a result of its own: SQLITE_FULL (13) becomes -47, while
// another code, for example SQLITE_BUSY (5), becomes -48.
int FullOrException(int code) {
  return code == SQLITE_FULL ? TAMBER_ERROR_DB_FULL : TAMBER_ERROR_DB_EXCEPTION;
}

void LogException(LOGGER::CBWFuncLog& log, const char16_t* what, const CppSQLite3Exception& error) {
  BWLOG_CONDITION(log, what, LOGGER::SEVERITY_FAILURE);
  log.LogFormat(u"Exception %d", error.errorCode());
}

// Asks twice: the first call has no buffer and only reports the needed size, the second fills a
// buffer one character longer than that, so the text stays zero-terminated. A failure gives an
// empty text, and SetVersion then writes its row with an empty user name.
CString SamCompatibleUserName() {
  ULONG size = 0;
  GetUserNameExW(NameSamCompatible, nullptr, &size);
  if (size == 0) return CString();
  std::vector<char16_t> buffer(size + 1, u'\0');
  if (!GetUserNameExW(NameSamCompatible, buffer.data(), &size)) return CString();
  return CString(buffer.data());
}

// The current time in whole seconds, as the local clock shows it, as a FILETIME value.
ULONGLONG LocalNowAsFileTime() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  local.wMilliseconds = 0;
  FILETIME ft{};
  // SystemTimeToFileTime does no time zone conversion, so the value encodes the local clock: at
  // 14:00 in a zone two hours ahead of UTC it stands for 14:00, not 12:00. With the milliseconds
  // cleared it is a multiple of 10,000,000, since a FILETIME counts steps of 100 ns.
  SystemTimeToFileTime(&local, &ft);
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

}  // namespace

int CArch1ConfigSQL::OpenConfigDB(const char16_t* pszFilePath) {
  LOGGER::CBWFuncLog log(u"CArch1ConfigSQL::OpenConfigDB");
  if (pszFilePath == nullptr || !PathFileExistsW(pszFilePath)) {
    // A reader never creates the file it looks for.
    BWLOG_CONDITION(log, u"if( ! PathFileExists( pszFilePath ) )", LOGGER::SEVERITY_FAILURE);
    log.LogReturn(TAMBER_ERROR_DB_EXCEPTION);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  try {
    OpenConnection(pszFilePath);
    // SQLite does not read the file's content until a statement needs it, so this read is what
    // exposes a file that is not a database. DBUpdate catches its own SQLite errors and answers
    // with a code, which is why the result is tested here as well as in the catch.
    const int result = DBUpdate();
    if (result != TAMBER_SUCCESS) {
      CloseConfigDB();
      log.LogReturn(result);
      return result;
    }
  } catch (const CppSQLite3Exception& error) {
    BWLOG_CONDITION(log, u"catch( CppSQLite3Exception & Err )", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"pszFilePath = %s", pszFilePath);
    log.LogFormat(u"Error code = %d, Error Message = %s", error.errorCode(), error.errorMessage());
    CloseConfigDB();
    const int result = FullOrException(error.errorCode());
    log.LogReturn(result);
    return result;
  }
  // Set last: the failure branches above go through CloseConfigDB, which empties the path, so
  // GetFilePath never names a file that failed to open.
  m_szFilePath = pszFilePath;
  log.LogReturn(TAMBER_SUCCESS);
  return TAMBER_SUCCESS;
}

int CArch1ConfigSQL::CreateConfigDB(const char16_t* pszFilePath) {
  LOGGER::CBWFuncLog log(u"CArch1ConfigSQL::CreateConfigDB");
  // Must come before the open: SQLite would accept an existing file, and the failure branch below
  // deletes whatever is at this path.
  if (pszFilePath == nullptr || PathFileExistsW(pszFilePath)) {
    log.LogReturn(TAMBER_ERROR_DB_EXCEPTION);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  try {
    OpenConnection(pszFilePath);
  } catch (const CppSQLite3Exception& error) {
    LogException(log, u"catch( CppSQLite3Exception & Err )", error);
    return FullOrException(error.errorCode());
  }
  BWLOG_CONDITION(log, u"if( bNewFile )", LOGGER::SEVERITY_TRACE);
  // A half-made file is not left behind, because the existence test above would refuse the next
  // attempt at the same path. The connection is closed first, since an open handle can block
  // deletion on Windows. The 0 from CreateConfigTable carries no SQLite code, so the result here
  // is -48.
  if (FALSE == CreateConfigTable()) {
    CloseConfigDB();
    DeleteFileW(pszFilePath);
    BWLOG_CONDITION(log, u"if( FALSE == CreateConfigTable( ) )", LOGGER::SEVERITY_FAILURE);
    log.LogReturn(TAMBER_ERROR_DB_EXCEPTION);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  m_szFilePath = pszFilePath;
  log.LogReturn(TAMBER_SUCCESS);
  return TAMBER_SUCCESS;
}

void CArch1ConfigSQL::OpenConnection(const char16_t* pszFilePath) {
  // The time-out is a setting of the open connection, so it has to follow the open and be set
  // again for each new connection.
  m_DB.open(pszFilePath);
  // Only programs other than the add-in read version-1 archives: they wait for a writer through
  // SQLite's own busy time-out, whatever handling their process chose for other connections.
  m_DB.setBusyTimeout(CppSQLite3DB::kBusyTimeoutMs);
}

// Errors of the close are logged and go no further, so the failure branches of OpenConfigDB and
// CreateConfigDB can call this and still return their own result.
void CArch1ConfigSQL::CloseConfigDB() {
  LOGGER::CBWFuncLog log(u"CArch1ConfigSQL::CloseConfigDB");
  try {
    m_DB.close();
  } catch (const CppSQLite3Exception& error) {
    LogException(log, u"m_DB.close( ); -- exception", error);
  }
  m_szFilePath.Empty();
}

int CArch1ConfigSQL::CreateConfigTable() {
  LOGGER::CBWFuncLog log(u"CArch1ConfigSQL::CreateConfigTable");
  // Names the statement in progress for the shared catch; it has to be changed before the second
  // CREATE TABLE runs, or a failure there would be logged under the first one.
  const char16_t* step = u"m_DB.execDML( CREATE TABLE TBWVersioning ); -- exception";
  try {
    m_DB.execDML(kCreateVersioning);
    SetVersion();
    step = u"m_DB.execDML( CREATE TABLE TBWPasswordsHistory ); -- exception";
    m_DB.execDML(kCreatePasswords);
  } catch (const CppSQLite3Exception& error) {
    LogException(log, step, error);
    log.LogReturn(0);
    return 0;
  }
  return 1;
}

// Needs TBWVersioning to exist. The two try blocks give different results: a statement that cannot
// be compiled is always -48, whereas binding and executing go through FullOrException, because the
// insert is the step that can run out of space and answer -47.
int CArch1ConfigSQL::SetVersion() {
  LOGGER::CBWFuncLog log(u"CArch1ConfigSQL::SetVersion");
  CppSQLite3Statement statement;
  try {
    statement = m_DB.compileStatement(
        u"INSERT INTO TBWVersioning( Version, FullUserName, DateOfCreation )VALUES( ?, ?, ? )");
  } catch (const CppSQLite3Exception& error) {
    LogException(log, u" m_statement.compileStatement( ); -- exception", error);
    log.LogReturn(TAMBER_ERROR_DB_EXCEPTION);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  try {
    statement.bind(1, TAMBER_DB_VERSION_1);
    // Held in a named variable, the text outlives execDML, so the pointer bound below stays valid
    // while the statement runs.
    const CString user = SamCompatibleUserName();
    statement.bind(2, user.GetString());
    statement.bind(3, static_cast<sqlite3_int64>(LocalNowAsFileTime()));
    statement.execDML();
    statement.finalize();
  } catch (const CppSQLite3Exception& error) {
    LogException(log, u"statement.reset( ) - .bind - .execDML( ); -- exception", error);
    const int result = FullOrException(error.errorCode());
    log.LogReturn(result);
    return result;
  }
  log.LogReturn(TAMBER_SUCCESS);
  return TAMBER_SUCCESS;
}

int CArch1ConfigSQL::GetVersioningInfo(VERSIONING_INFO* pVerInfo) {
  LOGGER::CBWFuncLog log(u"CArch1ConfigSQL::GetVersioningInfo");
  if (pVerInfo == nullptr) {
    BWLOG_CONDITION(log, u"NULL == pVerInfo", LOGGER::SEVERITY_FAILURE);
    return 0;
  }
  try {
    // The highest RowID is the latest row: with rows 1 and 2 in the table, row 2 is answered.
    CppSQLite3Query row = m_DB.execQuery(
        u"select RowID, Version, FullUserName, DateOfCreation from TBWVersioning ORDER BY RowID "
        u"desc LIMIT 1");
    // With an empty table the record keeps what the caller had in it, and the result is still
    // TAMBER_SUCCESS.
    if (!row.eof()) {
      pVerInfo->RowID = row.fieldValue(0);
      pVerInfo->Version = row.fieldValue(1);
      pVerInfo->FullUserName = row.fieldValue(2);
      pVerInfo->DateOfCreation = row.fieldValue(3);
    }
  } catch (const CppSQLite3Exception& error) {
    LogException(log, u"m_DB.execQuery( select ... from TBWVersioning ); -- exception", error);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  return TAMBER_SUCCESS;
}

// Changes nothing in the database: the version is read into a local record that is dropped, and
// only the result counts, as proof that the version table can be read.
int CArch1ConfigSQL::DBUpdate() {
  LOGGER::CBWFuncLog log(u"CArch1ConfigSQL::DBUpdate");
  VERSIONING_INFO info;
  const int result = GetVersioningInfo(&info);
  log.LogReturn(result);
  return result;
}

int CArch1ConfigSQL::GetPasswordInfo(LONGLONG passwordRowID, PASSWORD_INFO* pInfo) {
  LOGGER::CBWFuncLog log(u"CArch1ConfigSQL::GetPasswordInfo");
  if (pInfo == nullptr) {
    BWLOG_CONDITION(log, u"NULL == pInfo", LOGGER::SEVERITY_FAILURE);
    return 0;
  }
  CppSQLite3Statement statement;
  try {
    statement = m_DB.compileStatement(
        u"select FullUserName, Hint, DateOfChange from TBWPasswordsHistory where RowID = ?");
  } catch (const CppSQLite3Exception& error) {
    LogException(log, u"m_DB.compileStatement( ); -- exception", error);
    log.LogReturn(TAMBER_ERROR_DB_EXCEPTION);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  try {
    statement.bind(1, static_cast<sqlite3_int64>(passwordRowID));
    CppSQLite3Query row = statement.execQuery();
    // Filled apart from the caller's record, so an exception while reading leaves *pInfo as it
    // was. An id without a row skips the block and hands over the three empty texts.
    PASSWORD_INFO read;
    if (!row.eof()) {
      read.FullUserName = row.fieldValue(0);
      read.Hint = row.fieldValue(1);
      read.DateOfChange = row.fieldValue(2);
    }
    *pInfo = read;
    row.finalize();
    statement.finalize();
  } catch (const CppSQLite3Exception& error) {
    LogException(log, u"statement.reset( ) - .bind - .execDML( ); -- exception", error);
    log.LogReturn(TAMBER_ERROR_DB_EXCEPTION);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  log.LogReturn(TAMBER_SUCCESS);
  return TAMBER_SUCCESS;
}

// The result shares one number range: SQLite gives the first row of an empty table RowID 1 and
// counts up, so negative values are left for the error codes. Callers must test the sign before
// using it as an id.
LONGLONG CArch1ConfigSQL::AddPasswordInfo(const char16_t* pszFullUserName, BOOL bUsePW,
                                          const char16_t* pszHint, ULONGLONG ullDateOfChange) {
  LOGGER::CBWFuncLog log(u"CArch1ConfigSQL::AddPasswordInfo");
  try {
    CppSQLite3Statement statement = m_DB.compileStatement(
        u"INSERT INTO TBWPasswordsHistory( FullUserName, UsePW, Hint, DateOfChange )VALUES( ?, "
        u"?, ?, ? )");
    statement.bind(1, pszFullUserName);
    // Any non-zero BOOL is stored as 1, so the column holds only 0 or 1.
    statement.bind(2, bUsePW ? 1 : 0);
    statement.bind(3, pszHint);
    statement.bind(4, static_cast<sqlite3_int64>(ullDateOfChange));
    statement.execDML();
    statement.finalize();
    // Belongs to the insert just made only while no other insert runs on this connection in
    // between.
    return m_DB.lastRowId();
  } catch (const CppSQLite3Exception& error) {
    LogException(log, u"statement.reset( ) - .bind - .execDML( ); -- exception", error);
    return FullOrException(error.errorCode());
  }
}
