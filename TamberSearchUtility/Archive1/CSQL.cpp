// archive1::CSQL: reading the archive databases of the version-1 layout.
#include "TamberSearchUtility/Archive1/CSQL.h"

#include <sqlite3.h>

#include <vector>

#include "Common/SQL/CppSQLite3Exception.h"
#include "Common/SQL/CppSQLite3Query.h"
#include "Common/SQL/MessageContainerReader.h"
#include "Common/SQL/StorageResults.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/GlobalMemory.h"
#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/LastError.h"
#include "TamberSearchUtility/Archive1/DecimalText.h"
#include "TamberSearchUtility/Archive1/IdList.h"
#include "TamberSearchUtility/Archive1/TextMatch.h"

namespace archive1 {

namespace {

// One minute of waiting for a lock that another connection holds, before a statement fails as
// busy.
constexpr int kBusyTimeoutMs = 60000;
// Ends inside an open parenthesis that CompileIdRead fills and closes. A NULL in Deleted counts as
// not deleted. FillResult looks the columns up by name, so it needs every one of them here.
constexpr const char16_t* kListColumns =
    u"select MessageID, Sender, SenderMail, MailTo, Subject, MessageDT, EntryDT, FolderPath, "
    u"Flags, PasswordID from TBWMessages where ifnull(Deleted, 0) = 0 and MessageID in (";

// The statement of the id-list reads: one placeholder per id, each bound as a 64-bit integer.
CppSQLite3Statement CompileIdRead(CppSQLite3DB& db, const std::vector<LONGLONG>& ids) {
  CString sql(kListColumns);
  // Three ids give "?, ?, ?". SQLite limits the number of parameters in a statement, so a list
  // beyond that limit does not compile.
  for (size_t i = 0; i < ids.size(); ++i) sql += i ? u", ?" : u"?";
  sql += u")";
  CppSQLite3Statement statement = db.compileStatement(sql);
  for (size_t i = 0; i < ids.size(); ++i) {
    // SQLite numbers parameters from 1, so ids[0] goes to parameter 1.
    statement.bind(static_cast<int>(i + 1), static_cast<sqlite3_int64>(ids[i]));
  }
  return statement;
}

// Puts |bytes| at |target| whole or not at all: a temporary file beside it, synced and renamed
// over it. The temporary file is removed on every failure.
bool WriteTargetFile(const CString& target, const BYTE* bytes, DWORD length) {
  const int slash = std::max(target.ReverseFind(u'\\'), target.ReverseFind(u'/'));
  // A bare file name has no folder part, so the temporary file goes to the current folder. Being
  // in the target's folder keeps the final move a rename within one volume.
  const CString folder = slash >= 0 ? target.Left(slash) : CString(u".");
  char16_t temp[MAX_PATH] = {};
  // With 0 as its number GetTempFileNameW also creates the file, which is why it is opened with
  // TRUNCATE_EXISTING below. On failure there is nothing to delete yet.
  if (GetTempFileNameW(folder, u"BWU", 0, temp) == 0) return false;
  HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  bool written = false;
  if (file != INVALID_HANDLE_VALUE) {
    DWORD done = 0;
    // An empty message skips WriteFile, and done stays 0, which equals length. A short write
    // counts as a failure, and so does a failed flush.
    written = (length == 0 || WriteFile(file, bytes, length, &done, nullptr)) && done == length &&
              FlushFileBuffers(file);
    // Closing and deleting can replace the last error, so it is saved and restored around both.
    // OpenMsg logs it after this function returns.
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
  }
  if (written && MoveFileExW(temp, target, MOVEFILE_REPLACE_EXISTING)) return true;
  const DWORD error = GetLastError();
  DeleteFileW(temp);
  SetLastError(error);
  return false;
}

}  // namespace

CSQL::~CSQL() { CloseReadDB(); }

// Creates the missing levels from the top down. Nothing is returned, so a caller that depends on
// the folder has to find out for itself.
void CSQL::CreateDir(const char16_t* pszPath) {
  LOGGER::CBWFuncLog log(u"CSQL::CreateDir");
  if (pszPath == nullptr || *pszPath == u'\0') return;
  const CString path(pszPath);
  auto create = [&log](const CString& folder) {
    // A level that exists already also fails here. That is normal, so it is logged as a trace and
    // the walk goes on.
    if (!CreateDirectoryW(folder, nullptr)) {
      BWLOG_CONDITION(log, u"CreateDirectory failed", LOGGER::SEVERITY_TRACE);
      log.LogFormat(u"DirName = %s", folder.GetString());
      log.LogFormat(u"CreateDirectory returned %d", static_cast<int>(GetLastError()));
    }
  };
  // Separators at the very start or right after a drive colon are skipped. For "C:\A\B" the one at
  // 2 is passed over, the one at 4 creates "C:\A", and the call after the loop creates the full
  // path.
  for (int i = 1; i < path.GetLength(); ++i) {
    const char16_t ch = path[i];
    if ((ch == u'\\' || ch == u'/') && path[i - 1] != u':') create(path.Left(i));
  }
  create(path);
}

// The file must exist beforehand, since SQLite's default open would create an empty database. A
// database counts as open once its version row could be read; otherwise it is closed again and the
// path stays empty.
BOOL CSQL::OpenDBForRead(const char16_t* pszFilePath) {
  LOGGER::CBWFuncLog log(u"CSQL::OpenDBForRead");
  if (pszFilePath == nullptr || !PathFileExistsW(pszFilePath)) {
    BWLOG_CONDITION(log, u"if( ! PathFileExists( pszFilePath ) )", LOGGER::SEVERITY_FAILURE);
    return FALSE;
  }
  try {
    m_DB.open(pszFilePath);
    m_DB.setBusyTimeout(kBusyTimeoutMs);
    if (DBUpdate() == TAMBER_SUCCESS) {
      // FillResult copies this path into each record, so it is set just for a database that was
      // accepted.
      m_szDBFilePath = pszFilePath;
      return TRUE;
    }
  } catch (const CppSQLite3Exception& error) {
    BWLOG_CONDITION(log, u"catch( CppSQLite3Exception & Err )", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"Error code = %d, Error Message = %s", error.errorCode(), error.errorMessage());
  }
  CloseReadDB();
  return FALSE;
}

void CSQL::CloseReadDB() {
  try {
    // The statement goes before the connection, because SQLite refuses to close a connection that
    // still has unfinalized statements.
    m_statement.finalize();
  } catch (const CppSQLite3Exception&) {
    // A statement that fails to finalize is gone all the same.
  }
  m_nCachedQuery = Cached::None;
  try {
    m_DB.close();
  } catch (const CppSQLite3Exception& error) {
    LOGGER::CBWFuncLog log(u"CSQL::CloseReadDB");
    log.LogFormat(u"Exception %d", error.errorCode());
  }
  m_szDBFilePath.Empty();
}

// Changes nothing in the database: it reads the version row, drops the values and passes the
// result code on.
int CSQL::DBUpdate() {
  VERSIONING_INFO info;
  return GetVersioningInfo(&info);
}

int CSQL::GetVersioningInfo(VERSIONING_INFO* pVerInfo) {
  LOGGER::CBWFuncLog log(u"CSQL::GetVersioningInfo");
  if (pVerInfo == nullptr) {
    BWLOG_CONDITION(log, u"NULL == pVerInfo", LOGGER::SEVERITY_FAILURE);
    return 0;
  }
  try {
    // Frees the single cached statement. Resetting the mark with it makes the next UseStatement
    // compile again.
    m_statement.finalize();
    m_nCachedQuery = Cached::None;
    // The row with the highest RowID is the one that counts. The fields are read by position, so
    // the column order must match the assignments below.
    CppSQLite3Query row = m_DB.execQuery(
        u"select RowID, Version, FullUserName, DateOfCreation from TBWVersioning ORDER BY RowID "
        u"desc LIMIT 1");
    if (row.eof()) return TAMBER_ERROR_DB_EXCEPTION;  // a file without a version row is refused
    pVerInfo->RowID = row.fieldValue(0);
    pVerInfo->Version = row.fieldValue(1);
    pVerInfo->FullUserName = row.fieldValue(2);
    pVerInfo->DateOfCreation = row.fieldValue(3);
  } catch (const CppSQLite3Exception& error) {
    log.LogFormat(u"Exception %d", error.errorCode());
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  return TAMBER_SUCCESS;
}

// Keeps one compiled statement for repeated reads. The comparison is by kind and not by text, so a
// kind must stay tied to one SQL string. A change of kind drops the previous statement.
void CSQL::UseStatement(Cached kind, const char16_t* sql) {
  if (m_nCachedQuery == kind && m_statement.IsCompiled()) return;
  m_statement.finalize();
  // Cleared before compiling: if that throws, the cache does not claim a statement it lacks.
  m_nCachedQuery = Cached::None;
  m_statement = m_DB.compileStatement(sql);
  m_nCachedQuery = kind;
}

// Looks fields up by name, so the query may order its columns freely but must select all the names
// used here.
void CSQL::FillResult(CppSQLite3Query& row, SEARCH_RESULT& out) const {
  out.MessageID = row.fieldValue(u"MessageID");
  out.DBPath = m_szDBFilePath;
  out.Sender = row.fieldValue(u"Sender");
  out.SenderMail = row.fieldValue(u"SenderMail");
  out.MailTo = row.fieldValue(u"MailTo");
  out.Subject = row.fieldValue(u"Subject");
  out.MessageDT = row.fieldValue(u"MessageDT");
  out.EntryDT = row.fieldValue(u"EntryDT");
  out.FolderPath = row.fieldValue(u"FolderPath");
  out.PasswordID = row.fieldValue(u"PasswordID");
  const int flags = ParseFlagsText(row.fieldValue(u"Flags"));
  out.bEncrypted = (flags & TAMBER_FLAG_SECURED) ? TRUE : FALSE;
  out.bHasAttachments = (flags & TAMBER_FLAG_HAS_ATTACHMENTS) ? TRUE : FALSE;
}

// Returns 0 for a null record or an unknown id. Unlike the list reads it does not filter on
// Deleted, so a message marked as deleted is still found.
int CSQL::GetMsgData(LONGLONG lMessageID, SEARCH_RESULT* pInfo) {
  LOGGER::CBWFuncLog log(u"CSQL::GetMsgData");
  if (pInfo == nullptr) {
    BWLOG_CONDITION(log, u"NULL == pInfo", LOGGER::SEVERITY_FAILURE);
    return 0;
  }
  try {
    UseStatement(Cached::MsgData,
                 u"select MessageID, Sender, SenderMail, MailTo, Subject, MessageDT, EntryDT, "
                 u"FolderPath, Flags, PasswordID from TBWMessages where MessageID = ?");
    // A read that ended in an exception may have left the statement in mid-run, and SQLite rejects
    // binding until it is reset.
    m_statement.reset();
    m_statement.bind(1, static_cast<sqlite3_int64>(lMessageID));
    CppSQLite3Query row = m_statement.execQuery();
    if (row.eof()) {
      m_statement.reset();
      return 0;
    }
    // Filled aside first, so an exception while reading leaves the caller's record as it was.
    SEARCH_RESULT read;
    FillResult(row, read);
    // The caller's own id and database path are kept; the other fields come from the row.
    read.MessageID = pInfo->MessageID;
    read.DBPath = pInfo->DBPath;
    *pInfo = read;
    m_statement.reset();
  } catch (const CppSQLite3Exception& error) {
    log.LogFormat(u"Exception %d", error.errorCode());
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  return TAMBER_SUCCESS;
}

// pInfos needs room for nMax records. Filtering happens here and not in SQL: a row must pass each
// filter that is set, and an empty text filter lets everything through. No order is requested, so
// callers must not rely on one.
int CSQL::GetMsgsData(const char16_t* pszIDs, const char16_t* pszSender, const char16_t* pszMailTo,
                      BOOL bOnlyWithAttachments, int nMax, SEARCH_RESULT* pInfos, int* pnCount,
                      const std::atomic<bool>* pbStop) {
  LOGGER::CBWFuncLog log(u"CSQL::GetMsgsData");
  if (pnCount) *pnCount = 0;
  if (pInfos == nullptr || pnCount == nullptr) return 0;
  std::vector<LONGLONG> ids;
  if (!ParseIdList(pszIDs, ids)) {
    BWLOG_CONDITION(log, u"if( ! ParseIdList( pszIDs ) )", LOGGER::SEVERITY_FAILURE);
    return 0;
  }
  if (ids.empty() || nMax <= 0) return TAMBER_SUCCESS;
  // Folded once before the loop, so the filters are not prepared again for each row.
  const CFoldedText sender(pszSender);
  const CFoldedText mailTo(pszMailTo);
  CppSQLite3Statement statement;
  try {
    // A statement of its own, so the cached one stays compiled.
    statement = CompileIdRead(m_DB, ids);
  } catch (const CppSQLite3Exception& error) {
    BWLOG_CONDITION(log, u"m_DB.compileStatement( ); -- exception", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"Exception %d", error.errorCode());
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  try {
    CppSQLite3Query row = statement.execQuery();
    for (; !row.eof() && *pnCount < nMax; row.nextRow()) {
      // A stop is not an error: the call returns TAMBER_SUCCESS with the records found so far.
      if (pbStop && pbStop->load()) break;
      if (bOnlyWithAttachments &&
          !(ParseFlagsText(row.fieldValue(u"Flags")) & TAMBER_FLAG_HAS_ATTACHMENTS)) {
        continue;
      }
      // The sender filter matches on either the name or the address; a row is skipped when neither
      // contains it.
      if (!sender.IsEmpty() && !sender.FoundIn(row.fieldValue(u"Sender")) &&
          !sender.FoundIn(row.fieldValue(u"SenderMail"))) {
        continue;
      }
      if (!mailTo.IsEmpty() && !mailTo.FoundIn(row.fieldValue(u"MailTo"))) continue;
      // Written after the filters and counted afterwards, so the array has no gaps and a record
      // that failed halfway is not counted.
      FillResult(row, pInfos[*pnCount]);
      ++*pnCount;
    }
  } catch (const CppSQLite3Exception& error) {
    BWLOG_CONDITION(log, u" catch( CppSQLite3Exception & Err...; -- exception",
                    LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"Exception %d", error.errorCode());
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  return TAMBER_SUCCESS;
}

int CSQL::GetMsgsData(BOOL bByMessageDT, const char16_t* pszIDs, RESULTS_BY_DATE* pMails) {
  LOGGER::CBWFuncLog log(u"CSQL::GetMsgsData");
  if (pMails == nullptr) return 0;
  std::vector<LONGLONG> ids;
  if (!ParseIdList(pszIDs, ids)) return 0;
  if (ids.empty()) return TAMBER_SUCCESS;
  try {
    CppSQLite3Statement statement = CompileIdRead(m_DB, ids);
    for (CppSQLite3Query row = statement.execQuery(); !row.eof(); row.nextRow()) {
      SEARCH_RESULT record;
      FillResult(row, record);
      // The key is taken before the record is moved into the map, as its date text may be gone
      // afterwards.
      const ULONGLONG key = ParseUnsignedText(bByMessageDT ? record.MessageDT : record.EntryDT);
      pMails->emplace(key, std::move(record));
    }
  } catch (const CppSQLite3Exception& error) {
    log.LogFormat(u"Exception %d", error.errorCode());
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  return TAMBER_SUCCESS;
}

// Both bounds are inclusive. With dates 10, 20 and 30, a range of 10 to 30 and a limit of 2,
// descending order yields 30 and 20, ascending order 10 and 20.
int CSQL::GetTopMails(BOOL bByMessageDT, ULONGLONG ullFrom, ULONGLONG ullTo, int nLimit,
                      BOOL bAscending, TOP_MAILS* pTopMails, int nTag) {
  LOGGER::CBWFuncLog log(u"CSQL::GetTopMails");
  if (pTopMails == nullptr) return 0;
  // A column name cannot be a bound parameter, so it is formatted into the text. It comes from
  // these two constants and not from input.
  const char16_t* column = bByMessageDT ? u"MessageDT" : u"EntryDT";
  CString sql;
  sql.Format(
      u"select MessageID, %s from TBWMessages WHERE ifnull(Deleted, 0) = 0 AND %s >= ? "
      u"AND %s <= ? ORDER BY %s%s LIMIT ?",
      column, column, column, column, bAscending ? u"" : u" desc");
  try {
    CppSQLite3Statement statement = m_DB.compileStatement(sql);
    // SQLite integers are signed, so a bound above 9223372036854775807 would turn negative in this
    // cast.
    statement.bind(1, static_cast<sqlite3_int64>(ullFrom));
    statement.bind(2, static_cast<sqlite3_int64>(ullTo));
    // In SQLite a limit of 0 gives no rows and a negative one means no limit.
    statement.bind(3, nLimit);
    for (CppSQLite3Query row = statement.execQuery(); !row.eof(); row.nextRow()) {
      pTopMails->emplace(ParseUnsignedText(row.fieldValue(1)),
                         std::make_pair(CString(row.fieldValue(0)), nTag));
    }
  } catch (const CppSQLite3Exception& error) {
    log.LogFormat(u"Exception %d", error.errorCode());
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  return TAMBER_SUCCESS;
}

// Reads the stored message, unpacks or copies it into global memory and then writes it to the
// target. Returns 0 for a missing target path, an unknown id or a database error, and
// TAMBER_ERROR_WRITE_FILE when just the writing failed.
int CSQL::OpenMsg(const char16_t* pszTempFolder, LONGLONG lMessageID, const char16_t* pszTargetPath,
                  const char16_t* pszPassword) {
  LOGGER::CBWFuncLog log(u"CSQL::OpenMsg");
  (void)pszTempFolder;
  if (pszTargetPath == nullptr || *pszTargetPath == u'\0') return 0;
  ExtractedMessage message;
  int result = 0;
  try {
    UseStatement(Cached::OpenMsg,
                 u"select Flags, MessageSize, MessageData from TBWMessages where MessageID = ?");
    m_statement.reset();
    m_statement.bind(1, static_cast<sqlite3_int64>(lMessageID));
    CppSQLite3Query row = m_statement.execQuery();
    if (row.eof()) {
      m_statement.reset();
      log.LogReturn(0);
      return 0;
    }
    const int flags = ParseFlagsText(row.fieldValue(0));
    int length = 0;
    // The pointer belongs to the current row and is valid until the statement is reset, so the
    // message has to be copied out before that.
    const BYTE* blob = row.getBlobField(2, length);
    if (flags & TAMBER_FLAG_ZIPPED) {
      // The container is opened in memory: no copy of it, and none of the message, is left in
      // a temporary file on any path.
      result = ExtractMessageContainer(blob, length, true, pszPassword,
                                       MessageSizeLimit(ParseSignedText(row.fieldValue(1)), length),
                                       message);
      if (result == 0) {
        BWLOG_CONDITION(log, u"if( ! Zip.ExtractFile( 0, strTargetPath, true, strBaseName ) )",
                        LOGGER::SEVERITY_FAILURE);
      }
    } else {
      result = CopyStoredMessage(blob, length, message);
    }
    // Ends the read before the file is written, so the database is not held during the disk work.
    m_statement.reset();
  } catch (const CppSQLite3Exception& error) {
    log.LogFormat(u"Exception %d", error.errorCode());
    result = 0;
  }
  if (result == TAMBER_SUCCESS) {
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(message.hData));
    if (!WriteTargetFile(pszTargetPath, bytes, message.dwSize)) {
      BWLOG_CONDITION(log, u"Else...if( WriteFile( hFile, pszMsgData, nLen, & dwWritten, NULL ) )",
                      LOGGER::SEVERITY_FAILURE);
      log.LogFormat(u"GetLastError()=%d", static_cast<int>(GetLastError()));
      result = TAMBER_ERROR_WRITE_FILE;
    }
    GlobalUnlock(message.hData);
  }
  // Stands outside the success branch so that memory from an extraction that failed or threw is
  // released too.
  if (message.hData) GlobalFree(message.hData);
  log.LogReturn(result);
  return result;
}

}  // namespace archive1
