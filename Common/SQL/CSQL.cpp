// CSQL: file naming, opening, schema, versions, transactions and closing.
#include "Common/SQL/CSQL.h"

#include <filesystem>
#include <system_error>

#include "Common/SQL/CppSQLite3Exception.h"
#include "Common/SQL/DbFailure.h"
#include "Common/SQL/DbFileAccess.h"
#include "Common/SQL/SQLSavepoint.h"
#include "Common/SQL/StorageResults.h"
#include "Common/SQL/VersionTable.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FileHandle.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/LastError.h"

namespace {

// The schema of a new archive file after its version table, in creation order, each with the
// text logged when it fails.
constexpr storage::SchemaStep kSchema[] = {
    {u"CREATE TABLE TBWAttachments( RowID INTEGER PRIMARY KEY, MessageID INTEGER,Name "
     u"NVARCHAR(500),Size INTEGER );",
     u"m_DB.execDML( CREATE TABLE TBWAttachments ); -- exception"},
    {u"CREATE TABLE TBWMessagesData( RowID INTEGER PRIMARY KEY, MessageID INTEGER,MessageData "
     u"BLOB );",
     u"m_DB.execDML( CREATE TABLE TBWMessagesData ); -- exception"},
    {u"CREATE TABLE TBWMessages( MessageID INTEGER PRIMARY KEY, Sender NVARCHAR(256),SenderMail "
     u"NVARCHAR(256),MailTo NVARCHAR(5000),Subject NVARCHAR(256),BodySummary "
     u"NVARCHAR(512),MessageDT BIGINT,EntryDT BIGINT,FolderPath NVARCHAR( 1000 ),Flags "
     u"INTEGER,MessageSize INTEGER,Deleted BIT,ModificationNumber INTEGER,Reserved1 "
     u"INTEGER,Reserved2 NVARCHAR(1000),Reserved3 BLOB );",
     u"m_DB.execDML( CREATE TABLE TBWMessages); -- exception"},
    {u"CREATE INDEX EntryDTIndex ON TBWMessages(EntryDT)",
     u"m_DB.execDML( CREATE INDEX ); -- exception"},
    {u"CREATE INDEX MessageDTIndex ON TBWMessages(MessageDT)",
     u"m_DB.execDML( CREATE INDEX ); -- exception"},
    {u"CREATE INDEX MessageIDIndex ON TBWMessagesData(MessageID)",
     u"m_DB.execDML( CREATE INDEX ); -- exception"},
};

// The value of an archive file name: canonical decimal digits only ("7", not "007", "7-journal"
// or "conf"); -1 for anything else. At most 18 digits, so the value and its successor fit.
LONGLONG ArchiveFileNumber(std::u16string_view name) {
  if (name.empty() || name.size() > 18 || name[0] == u'0') return -1;
  LONGLONG value = 0;
  for (char16_t c : name) {
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c - u'0');
  }
  return value;
}

}  // namespace

CSQL::CSQL() = default;

CSQL::~CSQL() {
  FinalizeSlots();
  IgnoreSqliteError([this] { m_DB.close(); });
}

// ---------------------------------------------------------------- file naming

BOOL CSQL::GetLastFileInFolder(const char16_t* pszFolder, char16_t* pszName) {
  if (!pszFolder || !pszName) return FALSE;
  std::error_code ec;
  std::filesystem::directory_iterator it(platform::ToFsPath(pszFolder), ec);
  if (ec) return FALSE;
  LONGLONG maximum = 0;
  CString best;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const CString name = platform::FromFsPath(it->path().filename());
    const LONGLONG value = ArchiveFileNumber(name.str());
    if (value > maximum) {
      maximum = value;
      best = name;
    }
  }
  if (maximum == 0) return FALSE;
  std::char_traits<char16_t>::copy(pszName, best.GetString(), best.GetLength() + 1);
  return TRUE;
}

CString CSQL::GetNewFileName(const CString& strLast) {
  // Accepts a bare name ("7") or a path ("...\Data\7"); the folder part is kept.
  int cut = -1;
  for (int i = 0; i < strLast.GetLength(); ++i) {
    if (strLast[i] == u'\\' || strLast[i] == u'/') cut = i;
  }
  const CString folder = strLast.Left(cut + 1);
  const CString name = strLast.Mid(cut + 1);
  LONGLONG value = 0;
  for (int i = 0; i < name.GetLength() && name[i] >= u'0' && name[i] <= u'9' && value < 1e17; ++i) {
    value = value * 10 + (name[i] - u'0');
  }
  CString next;
  next.Format(u"%s%lld", folder, value + 1);
  return next;
}

void CSQL::GetNewFileName(const char16_t* pszLast, char16_t* pszNext) {
  const CString next = GetNewFileName(CString(pszLast));
  std::char_traits<char16_t>::copy(pszNext, next.GetString(), next.GetLength() + 1);
}

// ---------------------------------------------------------------- open and close

int CSQL::CloseAfterFailedOpen(int result) {
  FinalizeSlots();
  IgnoreSqliteError([this] { m_DB.close(); });
  return result;
}

int CSQL::OpenDB(const char16_t* pszFilePath) {
  LOGGER::CBWFuncLog log(u"CSQL::OpenDB");
  m_dwBytesAdded = 0;
  bool bNewFile = !storage::DatabaseFileExists(pszFilePath);
  try {
    log.WriteLog(CString(u"BEFORE m_DB.open( pszFilePath );"));
    m_DB.open(pszFilePath);
    log.WriteLog(CString(u"AFTER m_DB.open( pszFilePath );"));
    // From here on the path is the open file's: the free-space test of its version row (made
    // new, or added by an upgrade) asks about this file's volume, not the last one's.
    m_szDBFilePath = pszFilePath;
    // A file without any table is one whose creation never committed (a crash or a full disk in
    // the middle): it holds nothing, so it is made again instead of failing on every open.
    if (!bNewFile && storage::IsEmptyDatabase(m_DB)) bNewFile = true;
    if (!bNewFile) {
      log.WriteLog(CString(u"BEFORE DBUpdate"));
      const int nRet = DBUpdate();
      log.LogFormat(u"DBUpdate returned %d", nRet);
      if (nRet != TAMBER_SUCCESS) {
        BWLOG_CONDITION(log, u"if( TAMBER_SUCCESS != nRet )", LOGGER::SEVERITY_FAILURE);
        return CloseAfterFailedOpen(nRet);
      }
    }
  } catch (const CppSQLite3Exception& error) {
    const int nRet =
        DbFailureResult(error, pszFilePath, FreeSpaceTest::Apply, log,
                        u"if( 100*1024*1024 > CUtility::GetDeviceFreeSpace( pszFilePath ) )");
    BWLOG_CONDITION(log, u"catch( CppSQLite3Exception & Err )", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"pszFilePath = %s", pszFilePath);
    log.LogFormat(u"Error code = %d, Error Message = %s", error.errorCode(), error.errorMessage());
    log.LogReturn(nRet);
    return CloseAfterFailedOpen(nRet);
  }

  if (bNewFile) {
    BWLOG_CONDITION(log, u"if( bNewFile )", LOGGER::SEVERITY_TRACE);
    if (!CreateTable()) {
      CloseAfterFailedOpen(TAMBER_ERROR_DB_EXCEPTION);
      BWLOG_CONDITION(log, u"if( FALSE == CreateTable( ) )", LOGGER::SEVERITY_FAILURE);
      log.LogFormat(u"<Return > %d", TAMBER_ERROR_DB_EXCEPTION);
      return TAMBER_ERROR_DB_EXCEPTION;
    }
  }

  // The size at open starts the estimate; failing to read it changes nothing else.
  const HANDLE file = CreateFileW(pszFilePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    BWLOG_CONDITION(log, u"CreateFile failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"m_szDBFilePath = %s", m_szDBFilePath);
    log.LogFormat(u"GetLastError( ) = %d", static_cast<int>(error));
  } else {
    const DWORD size = GetFileSize(file, nullptr);  // the estimate is a 32-bit count
    const DWORD error = GetLastError();
    if (size == INVALID_FILE_SIZE && error != 0) {
      BWLOG_CONDITION(log, u"GetFileSiz failed", LOGGER::SEVERITY_FAILURE);
      log.LogFormat(u"m_szDBFilePath = %s", m_szDBFilePath);
      log.LogFormat(u"GetLastError( ) = %d", static_cast<int>(error));
      m_dwFileSizeAtOpen = 0;
    } else {
      m_dwFileSizeAtOpen = size;
    }
    CloseHandle(file);
  }
  log.LogReturn(TAMBER_SUCCESS);
  return TAMBER_SUCCESS;
}

void CSQL::FinalizeSlots() {
  LOGGER::CBWFuncLog log(u"CSQL::FinalizeSlots");
  struct Slot {
    int& query;
    CppSQLite3Statement& statement;
  };
  for (Slot slot :
       {Slot{m_nStatementQuery, m_statement}, Slot{m_nAttachmentQuery, m_statementAttachment},
        Slot{m_nMsgDataBinQuery, m_statementMsgDataBin}}) {
    try {
      slot.statement.finalize();
    } catch (const CppSQLite3Exception& error) {
      storage::LogDbException(log, u"catch( CppSQLite3Exception & Err ).. m_statement.finalize( )",
                              error);
    }
    slot.query = kNoQuery;
  }
}

void CSQL::CloseDB() {
  LOGGER::CBWFuncLog log(u"CSQL::CloseDB");
  FinalizeSlots();
  m_dwBytesAdded = 0;
  m_dwFileSizeAtOpen = 0;
  storage::CloseDatabase(m_DB, log, u"catch( CppSQLite3Exception & Err ).. m_DB.close( )");
}

BOOL CSQL::OpenDBForRead(const char16_t* pszFilePath) {
  LOGGER::CBWFuncLog log(u"CSQL::OpenDBForRead");
  if (!storage::OpenDatabaseForRead(m_DB, pszFilePath, log)) return FALSE;
  m_szDBFilePath = pszFilePath;
  return TRUE;
}

void CSQL::CloseReadDB() {
  LOGGER::CBWFuncLog log(u"CSQL::CloseReadDB");
  FinalizeSlots();
  storage::CloseDatabase(m_DB, log, u"catch( CppSQLite3Exception & Err ).. m_DB.close( )");
}

// ---------------------------------------------------------------- schema and versions

BOOL CSQL::CreateTable() {
  LOGGER::CBWFuncLog log(u"CSQL::CreateTable");
  return storage::CreateSchema(
      m_DB, log, u"CreateTable", [this] { return SetVersion(); }, kSchema);
}

int CSQL::SetVersion() {
  LOGGER::CBWFuncLog log(u"CSQL::SetVersion");
  // The row borrows the first slot, which holds nothing afterwards.
  IgnoreSqliteError([this] { m_statement.finalize(); });
  m_nStatementQuery = kNoQuery;
  return storage::WriteVersionRow(m_DB, m_statement, m_szDBFilePath, log,
                                  {u" m_statement.compileStatement( ); -- exception",
                                   u"m_statement.reset( ) - .bind - .execDML( ); -- exception"});
}

int CSQL::DBUpdate() {
  LOGGER::CBWFuncLog log(u"CSQL::DBUpdate");
  VERSIONING_INFO info;
  int nRet = GetVersioningInfo(&info);
  if (nRet == TAMBER_SUCCESS && info.Version == TAMBER_DB_VERSION_200) {
    try {
      // Index and version row together: an index without its row would make the next open try
      // the upgrade again. A "2.00" file that already has the index (made by another program, or
      // by an upgrade whose row was lost) is upgraded all the same.
      CSQLSavepoint upgrade(m_DB, u"DBUpdate");
      m_DB.execDML(u"CREATE INDEX IF NOT EXISTS MessageIDIndex ON TBWMessagesData(MessageID)");
      const int nVersion = SetVersion();
      if (nVersion != TAMBER_SUCCESS) {
        log.LogReturn(nVersion);
        return nVersion;
      }
      upgrade.Release();
    } catch (const CppSQLite3Exception& error) {
      BWLOG_CONDITION(log, u"m_DB.execDML( CREATE INDEX ); -- exception", LOGGER::SEVERITY_FAILURE);
      log.LogFormat(u"Exception %d", error.errorCode());
      nRet =
          DbFailureResult(error, m_szDBFilePath, FreeSpaceTest::Apply, log,
                          u"if( 100*1024*1024 > CUtility::GetDeviceFreeSpace( m_szDBFilePath ) )");
    }
  }
  log.LogReturn(nRet);
  return nRet;
}

// ---------------------------------------------------------------- transactions

namespace {

int RunTransactionStatement(CppSQLite3DB& db, const char16_t* sql, const char16_t* failure,
                            const CString& path, const char16_t* scope) {
  LOGGER::CBWFuncLog log(scope);
  try {
    db.execDML(sql);
  } catch (const CppSQLite3Exception& error) {
    BWLOG_CONDITION(log, failure, LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"Exception %d", error.errorCode());
    const int nRet =
        DbFailureResult(error, path, FreeSpaceTest::Apply, log,
                        u"if( 100*1024*1024 > CUtility::GetDeviceFreeSpace( m_szDBFilePath ) )");
    log.LogReturn(nRet);
    return nRet;
  }
  return TAMBER_SUCCESS;
}

}  // namespace

int CSQL::BeginTransaction() {
  // The file's write lock from the start (waiting for another writer as an insert would): what
  // the writer reads before its first row (SetRowFloor) then holds until its commit.
  return RunTransactionStatement(m_DB, u"begin immediate transaction;",
                                 u"m_DB.execDML( begin transaction ) - m_DB.close( ); -- exception",
                                 m_szDBFilePath, u"CSQL::BeginTransaction");
}

int CSQL::CommitTransaction() {
  return RunTransactionStatement(
      m_DB, u"commit transaction;",
      u"m_DB.execDML( commit transaction ) - m_DB.execDML( ); -- exception", m_szDBFilePath,
      u"CSQL::CommitTransaction");
}

int CSQL::RollbackTransaction() {
  return RunTransactionStatement(
      m_DB, u"rollback transaction;",
      u"m_DB.execDML( rollback transaction ) - m_DB.execDML( ); -- exception", m_szDBFilePath,
      u"CSQL::RollbackTransaction");
}

BOOL CSQL::IsInTransaction() const { return m_DB.isInTransaction() ? TRUE : FALSE; }

int CSQL::SetMaxPageCount(int nPages) { return storage::CapPageCount(m_DB, nPages); }
