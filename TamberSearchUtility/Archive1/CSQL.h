// archive1::CSQL: one numbered archive database file of the version-1 layout ("1", "2", ... in
// the archive's folder "Data"), opened for reading only; the desktop search program's archive
// database class. It checks the version row, reads message headers (one by id, many by a list of
// ids with filters, many ordered by date, the newest of a date range) and writes one stored
// message out as a ".msg" file, unpacking its container with the archive password.
//
// Deleted rows (Deleted not 0) are never listed. The sender and recipient filters are plain
// containment of the typed text, with the system's case folding (beyond ASCII): "%" and "_" in it
// are characters, not wildcards.
//
// Kept in its own namespace so that no program that links the current storage modules as well
// ever meets two classes of one name. Results: 1 TAMBER_SUCCESS, -48 TAMBER_ERROR_DB_EXCEPTION,
// -51 TAMBER_ERROR_WRONG_PASSWORD, 0 other failures. No CppSQLite3Exception leaves a member. One
// thread at a time per object; several objects on one file meet through SQLite's locking.
#pragma once

#include <atomic>
#include <map>
#include <utility>

#include "Common/SQL/ArchiveRecords.h"
#include "Common/SQL/CppSQLite3DB.h"
#include "Common/SQL/CppSQLite3Statement.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"
#include "TamberSearchUtility/Archive1/SearchResult.h"

namespace archive1 {

// Date-keyed results from the newest to the oldest key; equal keys keep insertion order.
struct CNewestFirst {
  bool operator()(ULONGLONG a, ULONGLONG b) const { return a > b; }
};
using RESULTS_BY_DATE = std::multimap<ULONGLONG, SEARCH_RESULT, CNewestFirst>;
using TOP_MAILS = std::multimap<ULONGLONG, std::pair<CString, int>, CNewestFirst>;

class CSQL {
 public:
  CSQL() = default;
  ~CSQL();  // finalizes and closes
  CSQL(const CSQL&) = delete;
  CSQL& operator=(const CSQL&) = delete;

  // Creates every missing folder of the path; a folder that cannot be made (an existing one
  // included) is logged and the walk goes on.
  static void CreateDir(const char16_t* pszPath);

  // TRUE when the file exists, opens, and has a readable version row (any version text).
  BOOL OpenDBForRead(const char16_t* pszFilePath);
  void CloseReadDB();
  int DBUpdate();
  int GetVersioningInfo(VERSIONING_INFO* pVerInfo);

  // Header fields of one row into *pInfo (MessageID and DBPath untouched): 1; 0 for a null
  // record or an id without a row; -48.
  int GetMsgData(LONGLONG lMessageID, SEARCH_RESULT* pInfo);
  // The rows of the ids in |pszIDs| (decimal ids separated by ","), restricted by the sender
  // text (Sender or SenderMail contains it), the recipient text (MailTo contains it) and
  // attachments; at most nMax rows into pInfos, *pnCount of them filled, complete with
  // MessageID and DBPath. Reading stops as soon as *pbStop is set. An id list that holds
  // anything but decimal ids is refused (0). 1, -48, 0.
  int GetMsgsData(const char16_t* pszIDs, const char16_t* pszSender, const char16_t* pszMailTo,
                  BOOL bOnlyWithAttachments, int nMax, SEARCH_RESULT* pInfos, int* pnCount,
                  const std::atomic<bool>* pbStop);
  // The rows of the ids, keyed by MessageDT (bByMessageDT) or EntryDT, newest first.
  int GetMsgsData(BOOL bByMessageDT, const char16_t* pszIDs, RESULTS_BY_DATE* pMails);
  // Up to nLimit (id, nTag) pairs of the rows whose date lies in [ullFrom, ullTo], keyed by
  // date: the oldest of the range when bAscending, else the newest.
  int GetTopMails(BOOL bByMessageDT, ULONGLONG ullFrom, ULONGLONG ullTo, int nLimit,
                  BOOL bAscending, TOP_MAILS* pTopMails, int nTag);

  // Writes the stored message of the row to |pszTargetPath| as ".msg" bytes: a zipped row's
  // container is opened in memory with the password (empty: none). The file is written beside
  // the target under a temporary name, synced and renamed over it, so the target appears whole
  // or not at all and an existing target stays as it was on failure. |pszTempFolder| is kept
  // for the callers' sake; nothing is written there. 1; -51 for a password the container
  // refuses; -6 TAMBER_ERROR_WRITE_FILE when the target cannot be written; 0 for any other
  // failure (no row, damaged container).
  int OpenMsg(const char16_t* pszTempFolder, LONGLONG lMessageID, const char16_t* pszTargetPath,
              const char16_t* pszPassword);

  CString GetDBFilePath() const { return m_szDBFilePath; }

 private:
  enum class Cached { None, MsgData, OpenMsg };
  // Makes m_statement hold |kind|'s statement; throws CppSQLite3Exception.
  void UseStatement(Cached kind, const char16_t* sql);
  void FillResult(class CppSQLite3Query& row, SEARCH_RESULT& out) const;

  CppSQLite3DB m_DB;
  Cached m_nCachedQuery = Cached::None;
  CppSQLite3Statement m_statement;
  CString m_szDBFilePath;
};

}  // namespace archive1
