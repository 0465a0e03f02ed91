/*
 * Keeps an archive's encrypted keys in a small SQLite file and tests passcodes against them. A
 * caller opens the file, which creates the tables or reads the version row, then adds, finds or
 * verifies key rows, and closes it. Statements are local to each method, so the connection and its
 * path are the only state that lasts between calls. SQLite exceptions in the key row methods are
 * caught there and turned into result codes.
 */
#include "Common/SQL/CConfigSQL.h"

#include <cstdio>
#include <fstream>

#include "Common/SQL/CppSQLite3Exception.h"
#include "Common/SQL/DbFailure.h"
#include "Common/SQL/DbFileAccess.h"
#include "Common/SQL/StorageResults.h"
#include "Common/SQL/TempFile.h"
#include "Common/SQL/VersionTable.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/ZipEngine/CZipArchive.h"

CConfigSQL::~CConfigSQL() { CloseQuietly(); }

// Serves the destructor and the failure paths of OpenConfigDB: an error while closing must neither
// leave a destructor nor replace the result already chosen.
void CConfigSQL::CloseQuietly() {
  IgnoreSqliteError([this] { m_DB.close(); });
}

int CConfigSQL::OpenConfigDB(const char16_t* pszFilePath, BOOL bCreate) {
  LOGGER::CBWFuncLog log(u"CConfigSQL::OpenConfigDB");
  bool bNewFile = !storage::DatabaseFileExists(pszFilePath);
  // Decided before m_DB.open, so a missing file is refused without one being made.
  if (bNewFile && !bCreate) {
    log.LogReturn(TAMBER_ERROR_NO_DATA);
    return TAMBER_ERROR_NO_DATA;
  }
  try {
    m_DB.open(pszFilePath);
    // From here on the path is the open file's: its version row's free-space test asks about it.
    m_szDBFilePath = pszFilePath;
    // Creation that never committed leaves a file without tables: make it again.
    if (!bNewFile && storage::IsEmptyDatabase(m_DB)) bNewFile = bCreate != FALSE;
    // With bCreate FALSE a file without tables also comes here, and its version row is asked for
    // like any other's.
    if (!bNewFile) {
      const int nRet = DBUpdate();
      if (nRet != TAMBER_SUCCESS) {
        CloseQuietly();
        log.LogReturn(nRet);
        return nRet;
      }
    }
  } catch (const CppSQLite3Exception& error) {
    // Opening skips the free-space test, while SetEncryptedEncryptionKey applies it to a failed
    // insert.
    const int nRet = DbFailureResult(error, pszFilePath, FreeSpaceTest::Skip, log, u"");
    storage::LogDbException(log, u"catch( CppSQLite3Exception & Err )", error);
    log.LogFormat(u"pszFilePath = %s", pszFilePath);
    CloseQuietly();
    log.LogReturn(nRet);
    return nRet;
  }
  if (bNewFile) {
    BWLOG_CONDITION(log, u"if( bNewFile )", LOGGER::SEVERITY_TRACE);
    // CreateConfigTable gives only a BOOL, so each failure it reports becomes -48 here, whatever
    // its cause.
    if (!CreateConfigTable()) {
      CloseQuietly();
      BWLOG_CONDITION(log, u"if( FALSE == CreateConfigTable( ) )", LOGGER::SEVERITY_FAILURE);
      log.LogFormat(u"<Return > %d", TAMBER_ERROR_DB_EXCEPTION);
      return TAMBER_ERROR_DB_EXCEPTION;
    }
  }
  return TAMBER_SUCCESS;
}

// Neither creates tables nor reads the version row; the stored path changes only when the open
// succeeds.
BOOL CConfigSQL::OpenConfigDBForRead(const char16_t* pszFilePath) {
  LOGGER::CBWFuncLog log(u"CConfigSQL::OpenConfigDBForRead");
  if (!storage::OpenDatabaseForRead(m_DB, pszFilePath, log)) return FALSE;
  m_szDBFilePath = pszFilePath;
  return TRUE;
}

void CConfigSQL::CloseConfigDB() {
  LOGGER::CBWFuncLog log(u"CConfigSQL::CloseConfigDB");
  storage::CloseDatabase(m_DB, log, u"m_DB.close( ); -- exception");
}

void CConfigSQL::CloseConfigReadDB() { CloseConfigDB(); }

// The CREATE TABLE has no IF NOT EXISTS, so this is for a file without tables; a second call on
// the same file fails.
BOOL CConfigSQL::CreateConfigTable() {
  LOGGER::CBWFuncLog log(u"CConfigSQL::CreateConfigTable");
  static constexpr storage::SchemaStep kSchema[] = {
      {u"CREATE TABLE TBWEncTable( RowID INTEGER PRIMARY KEY,Enc NVARCHAR(500),EncFile BLOB );",
       u"m_DB.execDML( CREATE TABLE TBWEncTable ); -- exception"},
  };
  // One transaction: a half-made file would open as valid and never take a key row.
  return storage::CreateSchema(
      m_DB, log, u"CreateConfigTable", [this] { return SetVersion(); }, kSchema);
}

int CConfigSQL::SetVersion() {
  LOGGER::CBWFuncLog log(u"CConfigSQL::SetVersion");
  CppSQLite3Statement statement;
  return storage::WriteVersionRow(m_DB, statement, m_szDBFilePath, log,
                                  {u" m_statement.compileStatement( ); -- exception",
                                   u"statement.reset( ) - .bind - .execDML( ); -- exception"});
}

// Changes nothing in the file: the version is read and dropped, and only the result counts.
// OpenConfigDB gives up the file unless it is 1.
int CConfigSQL::DBUpdate() {
  VERSIONING_INFO info;
  return GetVersioningInfo(&info);
}

int CConfigSQL::GetVersioningInfo(VERSIONING_INFO* pVerInfo) {
  LOGGER::CBWFuncLog log(u"CConfigSQL::GetVersioningInfo");
  CppSQLite3Statement statement;
  return storage::ReadNewestVersionRow(m_DB, statement, pVerInfo, log);
}

int CConfigSQL::SetMaxPageCount(int nPages) { return storage::CapPageCount(m_DB, nPages); }

// No RowID is given, so SQLite takes one above the largest present: after rows 1 and 2 the new row
// is 3. GetLastRowID relies on this order. pEncFile must hold at least dwSize bytes.
int CConfigSQL::SetEncryptedEncryptionKey(const char16_t* pszEnc, DWORD dwSize,
                                          const BYTE* pEncFile) {
  LOGGER::CBWFuncLog log(u"CConfigSQL::SetEncryptedEncryptionKey");
  try {
    CppSQLite3Statement statement =
        m_DB.compileStatement(u"INSERT INTO TBWEncTable ( Enc, EncFile ) VALUES( ?, ? )");
    statement.bind(1, pszEnc);
    statement.bind(2, pEncFile, static_cast<int>(dwSize));
    statement.execDML();
  } catch (const CppSQLite3Exception& error) {
    BWLOG_CONDITION(log, u"m_statement.reset( ) - .bind - .execDML( ); -- exception",
                    LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"Exception %d", error.errorCode());
    const int nRet =
        DbFailureResult(error, m_szDBFilePath, FreeSpaceTest::Apply, log,
                        u"if( 100*1024*1024 > CUtility::GetDeviceFreeSpace( m_szDBFilePath ) )");
    log.LogReturn(nRet);
    return nRet;
  }
  return TAMBER_SUCCESS;
}

int CConfigSQL::GetEncryptedEncryptionKey(LONGLONG lRowID, CString& strEnc) {
  LOGGER::CBWFuncLog log(u"CConfigSQL::GetEncryptedEncryptionKey");
  try {
    CppSQLite3Statement statement =
        m_DB.compileStatement(u"select Enc from TBWEncTable WHERE RowID = ?");
    statement.bind(1, static_cast<sqlite3_int64>(lRowID));
    CppSQLite3Query rows = statement.execQuery();
    // Assigned only after the query has run, so on a database failure strEnc keeps its former
    // content. A missing row still returns 1, so callers must test for an empty text too.
    strEnc = rows.eof() ? CString() : CString(rows.fieldValue(u"Enc"));
  } catch (const CppSQLite3Exception& error) {
    log.LogFormat(u"Exception %d", error.errorCode());
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  return TAMBER_SUCCESS;
}

LONGLONG CConfigSQL::GetLastRowID() {
  LOGGER::CBWFuncLog log(u"CConfigSQL::GetLastRowID");
  try {
    CppSQLite3Query rows =
        m_DB.execQuery(u"select RowID from TBWEncTable ORDER BY RowID desc LIMIT 1;");
    // SQLite numbers these rows from 1, so 0 matches none of them.
    if (rows.eof()) return 0;
    const char16_t* text = rows.fieldValue(0);
    LONGLONG value = 0;
    // Builds a 64-bit value digit by digit: "42" gives 4, then 4 * 10 + 2 = 42. A null text gives
    // 0.
    for (; text && *text >= u'0' && *text <= u'9'; ++text) value = value * 10 + (*text - u'0');
    return value;
  } catch (const CppSQLite3Exception& error) {
    storage::LogDbException(log, u"catch( CppSQLite3Exception & Err )", error);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
}

// Counts superseded keys as well as the current one. A negative value is a failure, not a count.
int CConfigSQL::GetRecordsCount() {
  LOGGER::CBWFuncLog log(u"CConfigSQL::GetRecordsCount");
  try {
    return m_DB.execScalar(u"select count(*) from TBWEncTable;");
  } catch (const CppSQLite3Exception& error) {
    storage::LogDbException(log, u" catch( CppSQLite3Exception & Err...; -- exception", error);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
}

// The result starts at 0, rises to 1 once the container is in the temporary file, and falls back
// to 0 if the ZIP test fails. A missing row therefore gives 0 with *pbTested FALSE.
int CConfigSQL::VerifyEncryptionKey(LONGLONG lRowID, const char16_t* pszPasscode, BOOL* pbTested) {
  LOGGER::CBWFuncLog log(u"CConfigSQL::VerifyEncryptionKey");
  BOOL bTested = FALSE;
  int nRet = 0;
  try {
    CppSQLite3Statement statement =
        m_DB.compileStatement(u"select Enc, EncFile from TBWEncTable where RowID = ?");
    statement.bind(1, static_cast<sqlite3_int64>(lRowID));
    CppSQLite3Query rows = statement.execQuery();
    if (!rows.eof()) {
      const CString enc(rows.fieldValue(u"Enc"));
      int length = 0;
      // The bytes belong to the query's current row, so they are written out while rows is still
      // open.
      const BYTE* container = rows.getBlobField(u"EncFile", length);
      // The private temporary folder, and the file removed on every path.
      storage::TempFile temp(u"GET");
      if (temp.IsCreated()) {
        if (temp.Write(container, length)) {
          nRet = TAMBER_SUCCESS;
        } else {
          nRet = TAMBER_ERROR_WRITE_FILE;
          log.LogFormat(u"WriteFile_GetLastError()=%d", temp.LastError());
        }
      }
      if (nRet == TAMBER_SUCCESS) {
        CString key;
        // The return value is not consulted; the ZIP test below gives the verdict on whatever key
        // comes out.
        CUtility::DecryptData(pszPasscode, enc, key);
        // Declared after temp and so destroyed before it, which releases the file before temp
        // removes it.
        CZipArchive zip;
        try {
          zip.Open(temp.Path(), CZipArchive::zipOpen);
          zip.SetPassword(key);
          // Index 0 is the entry "internal", the only one BuildKeyCheckContainer adds.
          if (!zip.TestFile(0, 65536)) nRet = 0;
          bTested = TRUE;
          zip.Close(CZipArchive::afAbort);
        } catch (const CZipException& error) {
          BWLOG_CONDITION(log, u"catch( CZipException & e )", LOGGER::SEVERITY_FAILURE);
          log.LogFormat(u"e.m_iCause = %d", error.m_iCause);
          zip.Close(CZipArchive::afAfterException);
          // A damaged container ends here as well as a wrong key, so 0 alone does not tell the two
          // apart.
          nRet = 0;
          if (error.m_iCause == CZipException::badPassword) bTested = FALSE;
        }
      }
    }
  } catch (const CppSQLite3Exception& error) {
    log.LogFormat(u"Exception %d", error.errorCode());
    nRet = TAMBER_ERROR_DB_EXCEPTION;
  }
  // Set on database failures too; a caller that does not need it may pass null.
  if (pbTested) *pbTested = bTested;
  log.LogReturn(nRet);
  return nRet;
}
