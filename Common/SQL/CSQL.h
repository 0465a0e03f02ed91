// One numbered archive database file ("1", "2", ... in the archive's folder "Data") at a time.
// A writer calls OpenDB, then per batch BeginTransaction, AddMessage..., CommitTransaction, and
// CloseDB; it rolls over to GetNewFileName's file when GetEstimatedSize reaches its limit or
// AddMessage answers -47. A reader calls OpenDBForRead, the queries and CloseReadDB.
//
// Results are the codes of StorageResults.h: 1 success, -47 file full (volume not), -48 any other
// database failure, -50 already marked deleted, -51 wrong password, -52 no data; BOOL operations
// answer TRUE/FALSE. No CppSQLite3Exception leaves a member. One thread at a time per object;
// several objects and processes meet through SQLite's locking and busy waiting.
#pragma once

#include <map>
#include <set>
#include <utility>

#include "Common/SQL/ArchiveRecords.h"
#include "Common/SQL/CppSQLite3DB.h"
#include "Common/SQL/CppSQLite3Statement.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

// Date-keyed results run from the newest to the oldest key; equal keys keep insertion order.
namespace LOGGER {
class CBWFuncLog;
}

struct CNewestFirst {
  bool operator()(ULONGLONG a, ULONGLONG b) const {
    return static_cast<double>(a) > static_cast<double>(b);
  }
};
using MAILS_BY_DATE = std::multimap<ULONGLONG, ARCHIVED_MAIL_INFO, CNewestFirst>;
using TOP_MAILS = std::multimap<ULONGLONG, std::pair<CString, int>, CNewestFirst>;

class CSQL {
 public:
  CSQL();
  ~CSQL();  // finalizes the cached statements, closes
  CSQL(const CSQL&) = delete;
  CSQL& operator=(const CSQL&) = delete;

  // ---- file naming
  // The all-digit name with the largest value among the folder's entries ("7-journal", "conf"
  // and "GUID.dat" are not archive files); FALSE when there is none. pszName holds MAX_PATH.
  static BOOL GetLastFileInFolder(const char16_t* pszFolder, char16_t* pszName);
  // Same folder, file name = decimal value of the current name + 1 ("7" gives "8").
  static void GetNewFileName(const char16_t* pszLast, char16_t* pszNext);
  static CString GetNewFileName(const CString& strLast);

  // ---- opening and schema
  // Opens, creating the schema in one transaction for a new (or still empty) file and upgrading a
  // "2.00" file; 1, -47, -48, or the version read's failure. On failure the file is closed.
  int OpenDB(const char16_t* pszFilePath);
  void CloseDB();
  BOOL OpenDBForRead(const char16_t* pszFilePath);
  void CloseReadDB();
  // All tables, indexes and the "2.50" row, or nothing: TRUE/FALSE.
  BOOL CreateTable();
  int SetVersion();
  int DBUpdate();

  // ---- transactions: 1, or -47/-48 when SQLite refused. A refused commit (a reader holding the
  // file past the busy wait) leaves the transaction open: retry or roll back, and treat nothing
  // of the batch as stored until a commit answered 1. A begun transaction holds the file's
  // write lock (other writers wait for it; readers go on).
  int BeginTransaction();
  int CommitTransaction();
  int RollbackTransaction();

  // True while a transaction is open on the file. SQLite ends the whole transaction by itself
  // when a write meets SQLITE_FULL (a one-row insert keeps no statement journal): after -47 or
  // -48 from AddMessage inside a batch, FALSE here means the batch's earlier messages are gone
  // with it, and CommitTransaction answers -48.
  BOOL IsInTransaction() const;

  // ---- writing
  // The message row, its data row and its attachment rows, stored whole or not at all: 1, -47,
  // -48. Every step's result counts; the steps share a savepoint, so a failure at any of them
  // leaves no row of this message, the estimate as it was and the last row id at -1.
  // Inside a batch: when IsInTransaction() is still TRUE after a failure, the batch's earlier
  // messages are intact and may be committed; when it is FALSE, SQLite has ended the whole
  // transaction (a full file does so: -47 means "roll over and write the whole batch again into
  // the next file", -48 that the volume or the file failed otherwise). Outside a batch the
  // savepoint is the message's own transaction and 1 means committed.
  int AddMessage(const char16_t* pszSender, const char16_t* pszSenderMail,
                 const char16_t* pszMailTo, const char16_t* pszSubject,
                 const char16_t* pszBodySummary, ULONGLONG ullMessageDT,
                 const char16_t* pszFolderPath, int nFlags, int nMessageSize, DWORD dwDataSize,
                 const BYTE* pData, const MAIL_ATTACHMENT_VECTOR* pAttachments,
                 ULONGLONG ullEntryDT);
  int AddMessageData(LONGLONG lMessageID, DWORD dwDataSize, const BYTE* pData);
  int AddAttachments(LONGLONG lMessageID, const MAIL_ATTACHMENT_VECTOR& attachments);
  // Removes the message's row, data and attachments together (a savepoint: inside the caller's
  // transaction it joins it); 1 or -48. MessageIDs are reused, so nothing may be left behind.
  int DeleteMessage(LONGLONG lMessageID);
  // The rows AddMessage inserts from now on take ids above |llFloor| (and, as always, above
  // every row of the file): ids up to it are spoken for by a record outside the file. 0 lifts
  // it. Costs a bound parameter per row, and a lookup of the largest id only while set.
  void SetRowFloor(LONGLONG llFloor) { m_llRowFloor = llFloor > 0 ? llFloor : 0; }
  // Deleted = 1, MessageSize = 0, ModificationNumber + 1 and the data dropped, all or nothing;
  // 1, -47, -48, -50 (already marked), 0.
  int SetMailAsDeleted(LONGLONG lMessageID);
  int IsMailSetAsDeleted(LONGLONG lMessageID);     // 0/1, -48 (also for a missing row)
  int GetModificationNumber(LONGLONG lMessageID);  // >= 0, -48 (also for a missing row)

  DWORD GetEstimatedSize() const { return m_dwFileSizeAtOpen + m_dwBytesAdded; }
  CString GetDBFilePath() const { return m_szDBFilePath; }

  // ---- reading
  int GetMsgs(int nMax, ARCHIVED_MAIL_INFO* pInfos);
  int GetMsgsData(const char16_t* pszIDs, const char16_t* pszSender, const char16_t* pszMailTo,
                  BOOL bOnlyWithAttachments, int nMax, ARCHIVED_MAIL_INFO* pInfos, int* pnCount,
                  const int* pbStop);
  int GetMsgsData(BOOL bByMessageDT, const char16_t* pszIDs, MAILS_BY_DATE* pMails);
  int GetMsgData(LONGLONG lMessageID, ARCHIVED_MAIL_INFO* pInfo);
  // The stored message in a new moveable block at *phData (the caller frees it): 1, -51 wrong or
  // missing password, -52 no row or no data, -48, 0 for a container that does not extract.
  int GetMsgDataBin(LONGLONG lMessageID, HGLOBAL* phData, const char16_t* pszPassword);
  int GetTopMails(BOOL bByMessageDT, ULONGLONG ullFrom, ULONGLONG ullTo, int nLimit,
                  BOOL bAscending, TOP_MAILS* pTopMails, int nTag,
                  const std::set<CString>* pExcludeIDs);
  // A version-1 row for the converter: 1, -1 (null record), -51, -52 (no row), -48, 0.
  int GetConvertingMsgData(LONGLONG lMessageID, const char16_t* pszPassword,
                           CONVERTING_MSG_DATA* pData);
  int GetVersioningInfo(VERSIONING_INFO* pVerInfo);
  int GetRecordsCount(BOOL bNotDeletedOnly);
  LONGLONG GetMaxRowIDInTBWMessages();
  LONGLONG GetLastRowIDInTBWMessages();
  ULONGLONG GetLastEnteredMailDate();

  // ---- test seam: caps the open file at nPages pages (SQLite never goes below the pages in
  // use), so that a test can fill it and meet SQLITE_FULL. The cap lasts until the file is
  // closed. The cap in force, or -48.
  int SetMaxPageCount(int nPages);

 private:
  static constexpr int kNoQuery = 11;

  // Makes |slot| hold the statement of |query|, compiling it when another one is held. The
  // number is set only once the compilation succeeded, so a failed compilation is retried. A
  // failure to finalize the held statement is thrown, or logged under |swallowedFinalizeFailure|
  // and passed over when that text is given; a failure to compile is thrown.
  void UseSlot(int& slotQuery, CppSQLite3Statement& slot, int query, const char16_t* sql,
               const char16_t* swallowedFinalizeFailure);
  // As UseSlot, but a failure is logged under its own text and answered -48 instead of thrown.
  int UseSlotOrFail(LOGGER::CBWFuncLog& log, int& slotQuery, CppSQLite3Statement& slot, int query,
                    const char16_t* sql, const char16_t* finalizeFailure,
                    const char16_t* compileFailure);
  // Binds and runs the message insert held in the first slot: 1, -47, -48.
  int InsertMessageRow(LOGGER::CBWFuncLog& log, const char16_t* pszSender,
                       const char16_t* pszSenderMail, const char16_t* pszMailTo,
                       const char16_t* pszSubject, const char16_t* pszBodySummary,
                       ULONGLONG ullMessageDT, const char16_t* pszFolderPath, int nFlags,
                       int nMessageSize, ULONGLONG ullEntryDT);
  void FinalizeSlots();
  int CloseAfterFailedOpen(int result);
  // Flags and MessageSize of a row: 1, -52 (no row); throws on a database failure.
  int ReadFlags(LONGLONG lMessageID, int query, const char16_t* sql, int& nFlags,
                LONGLONG& lMessageSize);

  LONGLONG m_lLastInsertedRowID = -1;
  LONGLONG m_llRowFloor = 0;
  CppSQLite3DB m_DB;
  int m_nStatementQuery = kNoQuery;
  CppSQLite3Statement m_statement;
  int m_nAttachmentQuery = kNoQuery;
  CppSQLite3Statement m_statementAttachment;
  int m_nMsgDataBinQuery = kNoQuery;
  CppSQLite3Statement m_statementMsgDataBin;
  CString m_szDBFilePath;
  DWORD m_dwBytesAdded = 0;
  DWORD m_dwFileSizeAtOpen = 0;
};
