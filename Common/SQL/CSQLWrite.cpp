// CSQL: adding, deleting and marking messages; the statement slots.
#include <optional>

#include "Common/SQL/CSQL.h"
#include "Common/SQL/CppSQLite3Exception.h"
#include "Common/SQL/DbFailure.h"
#include "Common/SQL/SQLSavepoint.h"
#include "Common/SQL/StorageResults.h"
#include "Common/SQL/VersionStamp.h"
#include "Platform/Logging/BWLog.h"

namespace {

// Adds, deletes and marks messages, each change under a savepoint so that it is stored whole or
// not at all. AddMessage fills the statement slot, opens the savepoint, inserts the message row,
// then its data and attachments under the id that row received, and releases. On failure it puts
// back m_dwBytesAdded and sets m_lLastInsertedRowID to -1, the state that GetEstimatedSize and
// GetLastRowIDInTBWMessages answer from. DeleteMessage removes the rows, while SetMailAsDeleted
// keeps the row and empties its data. UseSlot also serves the readers, which compete for the same
// m_statement.
constexpr int kQueryAddMessage = 0;
constexpr int kQueryDeleteMessage = 1;
// May repeat the 0 of kQueryAddMessage because it is used with m_statementAttachment, a different
// slot.
constexpr int kQueryAddAttachment = 0;

constexpr const char16_t* kFreeSpaceCondition =
    u"if( 100*1024*1024 > CUtility::GetDeviceFreeSpace( m_szDBFilePath ) )";

void LogCode(LOGGER::CBWFuncLog& log, const char16_t* condition, const CppSQLite3Exception& error) {
  BWLOG_CONDITION(log, condition, LOGGER::SEVERITY_FAILURE);
  log.LogFormat(u"Exception %d", error.errorCode());
}

}  // namespace

void CSQL::UseSlot(int& slotQuery, CppSQLite3Statement& slot, int query, const char16_t* sql,
                   const char16_t* swallowedFinalizeFailure) {
  // A reused statement still carries the values bound last time, since SQLite's reset does not
  // clear them. Callers therefore bind every parameter again.
  if (slotQuery == query && slot.IsCompiled()) return;
  if (slotQuery != kNoQuery) {
    // Cleared before anything can throw: if finalize or the compilation fails, the slot counts as
    // empty and the next call compiles instead of running a statement that no longer fits its
    // number.
    slotQuery = kNoQuery;
    try {
      slot.finalize();
    } catch (const CppSQLite3Exception& error) {
      if (!swallowedFinalizeFailure) throw;
      LOGGER::CBWFuncLog log(u"CSQL::UseSlot");
      LogCode(log, swallowedFinalizeFailure, error);
    }
  }
  slot = m_DB.compileStatement(sql);
  slotQuery = query;
}

int CSQL::AddMessage(const char16_t* pszSender, const char16_t* pszSenderMail,
                     const char16_t* pszMailTo, const char16_t* pszSubject,
                     const char16_t* pszBodySummary, ULONGLONG ullMessageDT,
                     const char16_t* pszFolderPath, int nFlags, int nMessageSize, DWORD dwDataSize,
                     const BYTE* pData, const MAIL_ATTACHMENT_VECTOR* pAttachments,
                     ULONGLONG ullEntryDT) {
  LOGGER::CBWFuncLog log(u"CSQL::AddMessage");
  try {
    // The row floor is parameter 13, used twice but bound once. With floor 100 and largest id 40
    // the new id is MAX(100, 40) + 1 = 101; with largest id 250 it is 251. With floor 0 the CASE
    // has no matching branch and yields NULL. Compiling before the savepoint opens means a failure
    // here has nothing to roll back.
    UseSlot(m_nStatementQuery, m_statement, kQueryAddMessage,
            // MessageID NULL is the largest + 1; with a floor, above it too.
            u"INSERT INTO TBWMessages( MessageID, Sender, SenderMail, MailTo, Subject, "
            u"BodySummary, MessageDT, EntryDT, FolderPath, Flags, MessageSize, Deleted, "
            u"ModificationNumber )VALUES( CASE WHEN ?13 > 0 THEN MAX( ?13, ( SELECT "
            u"IFNULL( MAX( MessageID ), 0 ) FROM TBWMessages ) ) + 1 END, ?1, ?2, ?3, ?4, ?5, "
            u"?6, ?7, ?8, ?9, ?10, ?11, ?12 )",
            u" m_statement.finalize( ); -- exception");
  } catch (const CppSQLite3Exception& error) {
    LogCode(log, u" m_statement.compileStatement( ); -- exception", error);
    log.LogReturn(TAMBER_ERROR_DB_EXCEPTION);
    return TAMBER_ERROR_DB_EXCEPTION;
  }

  // The message goes in whole or not at all: its three kinds of rows share a savepoint, which
  // nests in the writer's batch transaction. When SQLite ends that transaction by itself (a full
  // file), the savepoint goes with it and IsInTransaction() turns false: the result is the
  // failure, never 1, so the writer learns that the batch's earlier messages are gone too.
  const bool bInBatch = m_DB.isInTransaction();
  // Remembered because AddMessageData and AddAttachments raise the estimate as they go, before it
  // is known whether the message will stay.
  const DWORD dwBytesBefore = m_dwBytesAdded;
  // Optional so that it can be opened inside a try, outlive it, and be ended by hand on the
  // failure path before the transaction state is examined.
  std::optional<CSQLSavepoint> message;
  int nRet = TAMBER_SUCCESS;
  try {
    message.emplace(m_DB, u"AddMessage");
  } catch (const CppSQLite3Exception& error) {
    LogCode(log, u"SAVEPOINT AddMessage; -- exception", error);
    nRet = DbFailureResult(error, m_szDBFilePath, FreeSpaceTest::Apply, log, kFreeSpaceCondition);
  }
  if (nRet == TAMBER_SUCCESS) {
    nRet = InsertMessageRow(log, pszSender, pszSenderMail, pszMailTo, pszSubject, pszBodySummary,
                            ullMessageDT, pszFolderPath, nFlags, nMessageSize, ullEntryDT);
  }
  if (nRet == TAMBER_SUCCESS) {
    // Must be read right after the message insert: the data and attachment inserts that follow
    // change SQLite's last row id.
    m_lLastInsertedRowID = m_DB.lastRowId();
    nRet = AddMessageData(m_lLastInsertedRowID, dwDataSize, pData);
  }
  if (nRet == TAMBER_SUCCESS && pAttachments && !pAttachments->empty()) {
    nRet = AddAttachments(m_lLastInsertedRowID, *pAttachments);
  }
  if (nRet == TAMBER_SUCCESS) {
    try {
      message->Release();  // outside a batch this is the commit
    } catch (const CppSQLite3Exception& error) {
      LogCode(log, u"RELEASE AddMessage; -- exception", error);
      nRet = DbFailureResult(error, m_szDBFilePath, FreeSpaceTest::Apply, log, kFreeSpaceCondition);
    }
  }
  if (nRet != TAMBER_SUCCESS) {
    // Has to precede the check below. For example, an estimate of 1000 that grew by 204 for 200
    // data bytes and by 12 for one attachment goes from 1216 back to 1000.
    message.reset();  // rolls the message's rows back when SQLite has not already done so
    m_lLastInsertedRowID = -1;
    m_dwBytesAdded = dwBytesBefore;
    // bInBatch was taken before the savepoint opened, because a savepoint outside a batch starts a
    // transaction itself. Only a batch that was open then and is gone now has lost earlier
    // messages.
    if (bInBatch && !m_DB.isInTransaction()) {
      BWLOG_CONDITION(log, u"if( FALSE == IsInTransaction( ) )", LOGGER::SEVERITY_FAILURE);
      log.WriteLog(CString(u"The open transaction was rolled back: the whole batch is lost"));
    }
    log.LogReturn(nRet);
    return nRet;
  }
  // Added only once the message is in. A message with 1000 data bytes and 2 attachments raises the
  // estimate by 1004 + 24 + 52 = 1080.
  m_dwBytesAdded += 52;
  return TAMBER_SUCCESS;
}

// Relies on AddMessage having just put the insert into m_statement; the numbers bound here are the
// ?1 to ?13 of that text, not the order of the column list.
int CSQL::InsertMessageRow(LOGGER::CBWFuncLog& log, const char16_t* pszSender,
                           const char16_t* pszSenderMail, const char16_t* pszMailTo,
                           const char16_t* pszSubject, const char16_t* pszBodySummary,
                           ULONGLONG ullMessageDT, const char16_t* pszFolderPath, int nFlags,
                           int nMessageSize, ULONGLONG ullEntryDT) {
  try {
    m_statement.reset();
    m_statement.bind(1, pszSender);
    m_statement.bind(2, pszSenderMail);
    m_statement.bind(3, pszMailTo);
    m_statement.bind(4, pszSubject);
    m_statement.bind(5, pszBodySummary);
    m_statement.bind(6, static_cast<sqlite3_int64>(ullMessageDT));
    // An entry date of 0 stands for "now".
    const ULONGLONG entryDT = ullEntryDT != 0 ? ullEntryDT : storage::CurrentUtcFileTime();
    m_statement.bind(7, static_cast<sqlite3_int64>(entryDT));
    m_statement.bind(8, pszFolderPath);
    m_statement.bind(9, nFlags);
    m_statement.bind(10, nMessageSize);
    // Parameters 11 and 12 are Deleted and ModificationNumber: a new message starts unmarked and
    // at 0, which SetMailAsDeleted later raises to 1.
    m_statement.bind(11, 0);
    m_statement.bind(12, 0);
    m_statement.bind(13, static_cast<sqlite3_int64>(m_llRowFloor));
    m_statement.execDML();
  } catch (const CppSQLite3Exception& error) {
    LogCode(log, u"m_statement.reset( ) - .bind - .execDML( ); -- exception", error);
    return DbFailureResult(error, m_szDBFilePath, FreeSpaceTest::Apply, log, kFreeSpaceCondition);
  }
  return TAMBER_SUCCESS;
}

// The insert and the blob write are two steps. AddMessage's savepoint makes them one; a direct
// caller needs its own transaction for that.
int CSQL::AddMessageData(LONGLONG lMessageID, DWORD dwDataSize, const BYTE* pData) {
  LOGGER::CBWFuncLog log(u"CSQL::AddMessageData");
  try {
    // The container goes in after its row, into room made for it, so that SQLite copies it page by
    // page rather than holding two more copies of a large message (a bound value and a record).
    CppSQLite3Statement statement = m_DB.compileStatement(
        pData ? u"INSERT INTO TBWMessagesData( MessageID, MessageData )VALUES( ?, zeroblob( ? ) )"
              : u"INSERT INTO TBWMessagesData( MessageID, MessageData )VALUES( ?, ? )");
    statement.bind(1, static_cast<sqlite3_int64>(lMessageID));
    // Without data the column becomes NULL, which readers answer with -52. With data, the second
    // parameter is the number of bytes to reserve, not the bytes themselves.
    if (pData)
      statement.bind(2, static_cast<sqlite3_int64>(dwDataSize));
    else
      statement.bindNull(2);
    statement.execDML();
    statement.finalize();
    if (pData && dwDataSize > 0) {
      // SQLite addresses the blob by the rowid of the data row just inserted, hence lastRowId and
      // not lMessageID. The length is passed as an int, so dwDataSize must stay below 2^31.
      m_DB.writeBlob("TBWMessagesData", "MessageData", m_DB.lastRowId(), pData,
                     static_cast<int>(dwDataSize));
    }
  } catch (const CppSQLite3Exception& error) {
    LogCode(log, u"DataBase exception", error);
    const int nRet =
        DbFailureResult(error, m_szDBFilePath, FreeSpaceTest::Apply, log, kFreeSpaceCondition);
    log.LogReturn(nRet);
    return nRet;
  }
  m_dwBytesAdded += dwDataSize + 4;
  return TAMBER_SUCCESS;
}

int CSQL::AddAttachments(LONGLONG lMessageID, const MAIL_ATTACHMENT_VECTOR& attachments) {
  LOGGER::CBWFuncLog log(u"CSQL::AddAttachments");
  try {
    UseSlot(m_nAttachmentQuery, m_statementAttachment, kQueryAddAttachment,
            u"INSERT INTO TBWAttachments( MessageID, Name, Size )VALUES( ?, ?, ? )",
            u" m_statementAttachment.finalize( ); -- exception");
  } catch (const CppSQLite3Exception& error) {
    LogCode(log, u" m_statementAttachment.compileStatement( ); -- exception", error);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  int nRet = TAMBER_SUCCESS;
  try {
    for (const MAIL_ATTACHMENT& attachment : attachments) {
      m_statementAttachment.reset();
      m_statementAttachment.bind(1, static_cast<sqlite3_int64>(lMessageID));
      m_statementAttachment.bind(2, attachment.Name.GetString());
      m_statementAttachment.bind(3, attachment.Size);
      m_statementAttachment.execDML();
      // Counted row by row; when a later attachment fails, AddMessage takes the sum back.
      m_dwBytesAdded += 12;
    }
  } catch (const CppSQLite3Exception& error) {
    LogCode(log, u"m_statementAttachment.reset( ) - .bind - .execDML( ); -- exception", error);
    nRet = DbFailureResult(error, m_szDBFilePath, FreeSpaceTest::Apply, log, kFreeSpaceCondition);
  }
  try {
    // Runs after success and failure alike. SQLite's finalize repeats the error of a failed step,
    // so its outcome is logged but does not replace nRet, which already holds the proper result.
    m_statementAttachment.finalize();
  } catch (const CppSQLite3Exception& error) {
    LogCode(log, u" m_statementAttachment.finalize( ); -- exception", error);
  }
  m_nAttachmentQuery = kNoQuery;
  return nRet;
}

int CSQL::DeleteMessage(LONGLONG lMessageID) {
  LOGGER::CBWFuncLog log(u"CSQL::DeleteMessage");
  // The deleted row may have been the largest, so the remembered id is given up and looked up
  // again when next asked for.
  m_lLastInsertedRowID = -1;
  try {
    // MessageIDs are reused (largest + 1): data or attachment rows left behind would be read as
    // the next message's. All three go, or none.
    CSQLSavepoint deletion(m_DB, u"DeleteMessage");
    UseSlot(m_nStatementQuery, m_statement, kQueryDeleteMessage,
            u"delete from TBWMessages where MessageID = ?",
            u" m_statement.finalize( ); -- exception");
    m_statement.reset();
    m_statement.bind(1, static_cast<sqlite3_int64>(lMessageID));
    // The number of rows removed is not examined: an id that does not exist also gives 1.
    m_statement.execDML();
    for (const char16_t* sql : {u"delete from TBWMessagesData where MessageID = ?",
                                u"delete from TBWAttachments where MessageID = ?"}) {
      CppSQLite3Statement statement = m_DB.compileStatement(sql);
      statement.bind(1, static_cast<sqlite3_int64>(lMessageID));
      statement.execDML();
    }
    // An exception before this point destroys the savepoint during unwinding, which undoes the
    // deletes before the catch logs. The size estimate is not lowered by a deletion.
    deletion.Release();
  } catch (const CppSQLite3Exception& error) {
    LogCode(log, u" m_statement.execDML( ); -- exception", error);
    log.LogReturn(TAMBER_ERROR_DB_EXCEPTION);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  return TAMBER_SUCCESS;
}

int CSQL::SetMailAsDeleted(LONGLONG lMessageID) {
  LOGGER::CBWFuncLog log(u"CSQL::SetMailAsDeleted");
  // Compared with TRUE because -48 is nonzero as well. For a missing row this test fails,
  // GetModificationNumber then answers -48, and that is what the caller gets.
  if (IsMailSetAsDeleted(lMessageID) == TRUE) {
    BWLOG_CONDITION(log, u"if( TRUE == IsMailSetAsDeleted( lRowID ) )", LOGGER::SEVERITY_TRACE);
    return TAMBER_ERROR_MODIFICATION_NUMBER;
  }
  const int nModifNo = GetModificationNumber(lMessageID);
  if (nModifNo < 0) {
    BWLOG_CONDITION(log, u"if( nModifNo < 0 )", LOGGER::SEVERITY_FAILURE);
    return nModifNo;
  }
  try {
    // Both updates or neither: a row marked deleted that still has its data, or data dropped
    // from a row not marked, would each lie to the reader.
    CSQLSavepoint marking(m_DB, u"SetMailAsDeleted");
    CppSQLite3Statement mark = m_DB.compileStatement(
        u"UPDATE TBWMessages SET Deleted = 1, MessageSize = 0, ModificationNumber = ? WHERE "
        u"MessageID = ?");
    mark.bind(1, nModifNo + 1);
    mark.bind(2, static_cast<sqlite3_int64>(lMessageID));
    mark.execDML();
    // Finalized by hand while still inside the try, so that a failure here prevents the release
    // and undoes the marking.
    mark.finalize();
    CppSQLite3Statement drop =
        m_DB.compileStatement(u"UPDATE TBWMessagesData SET MessageData = ? WHERE MessageID = ?");
    // Binds no data, so the column no longer holds a message and DeliverMessage answers -52. The
    // data row itself and the attachment rows stay.
    drop.bind(1, nullptr, 0);
    drop.bind(2, static_cast<sqlite3_int64>(lMessageID));
    drop.execDML();
    drop.finalize();
    marking.Release();
  } catch (const CppSQLite3Exception& error) {
    LogCode(log, u"DataBase exception", error);
    return DbFailureResult(error, m_szDBFilePath, FreeSpaceTest::Skip, log, kFreeSpaceCondition);
  }
  return TAMBER_SUCCESS;
}

namespace {

int ScalarOfMessage(CppSQLite3DB& db, const char16_t* column, LONGLONG lMessageID,
                    const char16_t* scope) {
  LOGGER::CBWFuncLog log(scope);
  // The id is a number formatted by us, never outside text.
  CString sql;
  // A column name cannot be a bound parameter, so it goes into the text; pass only literals here,
  // as the two callers below do.
  sql.Format(u"select %s from TBWMessages where MessageID = %lld;", column, lMessageID);
  try {
    return db.execScalar(sql);
  } catch (const CppSQLite3Exception& error) {
    LogCode(log, u"catch( CppSQLite3Exception & Err...; -- exception", error);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
}

}  // namespace

// Do not use the result as a plain condition: -48 would count as marked.
int CSQL::IsMailSetAsDeleted(LONGLONG lMessageID) {
  return ScalarOfMessage(m_DB, u"Deleted", lMessageID, u"CSQL::IsMailSetAsDeleted");
}

int CSQL::GetModificationNumber(LONGLONG lMessageID) {
  return ScalarOfMessage(m_DB, u"ModificationNumber", lMessageID, u"CSQL::GetModificationNumber");
}
