// CTimeLineMails: the messages of a date range across all archive database files of a version-1
// archive, newest first, page by page: what the timeline page lists. Only candidates (id and
// date) are read for the merged list; header fields are read for the page on show, one read per
// file.
//
// Every file keeps its own cursor: the oldest date read from it and the ids read at that date.
// Before a page is shown, files are read further until the merged list is complete down to the
// page's last row, i.e. no file that still has rows could hold one newer than it. So every
// message of the range is listed exactly once and in order, however the files' dates interleave
// and however many messages share a date across a page boundary. A page size of 0 or less lists
// nothing (never an unlimited read). The user-interface thread only.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/Time.h"
#include "Platform/Win32/WinTypes.h"
#include "TamberSearchUtility/Archive1/CSQL.h"

class CTimeLineMails {
 public:
  explicit CTimeLineMails(int nPageSize) : m_nListMaxItemsCount(nPageSize) {}

  // Opens every database file "1", "2", ... of |strArchiveRoot|\Data that opens; the others are
  // left out. Closes those open before.
  void OpenAllDBs(const CString& strArchiveRoot);
  void CloseAllDBs();
  int GetDBCount() const { return static_cast<int>(m_vecDBs.size()); }

  // Starts over at page 0 for the range [ullFrom, ullTo] (UTC FILETIMEs, both included), keyed
  // by MessageDT or EntryDT.
  void Show(BOOL bByMessageDate, ULONGLONG ullFrom, ULONGLONG ullTo);
  // Moves one page on (reading more candidates when needed) or back (reading none); FALSE when
  // there is no such page.
  BOOL Next();
  BOOL Previous();
  BOOL HasNext() const;
  BOOL HasPrevious() const { return m_nCurrentPage > 0; }
  int GetCurrentPage() const { return m_nCurrentPage; }
  // The range of the last Show.
  ULONGLONG GetFromDate() const { return m_ullFromDate; }
  ULONGLONG GetToDate() const { return m_ullToDate; }

  // The header fields of the page on show, newest first (MessageID and DBPath filled in).
  archive1::RESULTS_BY_DATE ReadPage();
  // Candidate reads made so far (for tests: Previous reads none).
  int GetReadCount() const { return m_nReads; }

  // The range of a day choice: first day 00:00:00 to the very end of the last day (its last
  // 100-ns tick), local time, as UTC FILETIMEs.
  static ULONGLONG StartOfLocalDay(const SYSTEMTIME& day);
  static ULONGLONG EndOfLocalDay(const SYSTEMTIME& day);

 private:
  struct FileCursor {
    bool exhausted = false;
    bool started = false;
    ULONGLONG oldest = 0;           // oldest date read from the file
    std::set<CString> idsAtOldest;  // ids read at that date
  };
  // Reads until the merged list is complete for |nRows| rows from the newest (or the files are
  // exhausted).
  void EnsureComplete(size_t nRows);
  // Rows of the merged list that no unread row can precede.
  size_t CompleteCount() const;
  void ReadMore(int nFile);

  std::vector<std::unique_ptr<archive1::CSQL>> m_vecDBs;
  std::vector<FileCursor> m_cursors;
  archive1::TOP_MAILS m_mapTopMails;
  BOOL m_bByMessageDate = TRUE;
  ULONGLONG m_ullFromDate = 0;
  ULONGLONG m_ullToDate = 0;
  int m_nCurrentPage = 0;
  int m_nListMaxItemsCount;
  int m_nReads = 0;
};
