#include "TamberSearchUtility/TimeLine/CTimeLineMails.h"

#include <algorithm>

#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/Time.h"

namespace {

ULONGLONG LocalToUtc(const SYSTEMTIME& local) {
  FILETIME ftLocal{};
  FILETIME ftUtc{};
  if (!SystemTimeToFileTime(&local, &ftLocal) || !LocalFileTimeToFileTime(&ftLocal, &ftUtc)) {
    return 0;
  }
  return CUtility::FileTimeToULongLong(ftUtc);
}

}  // namespace

ULONGLONG CTimeLineMails::StartOfLocalDay(const SYSTEMTIME& day) {
  SYSTEMTIME t = day;
  t.wHour = t.wMinute = t.wSecond = t.wMilliseconds = 0;
  return LocalToUtc(t);
}

ULONGLONG CTimeLineMails::EndOfLocalDay(const SYSTEMTIME& day) {
  // 23:59:59 alone would leave out messages of the day's last second that carry fractions; the
  // end is the last tick before the next day begins.
  SYSTEMTIME t = day;
  t.wHour = 23;
  t.wMinute = 59;
  t.wSecond = 59;
  t.wMilliseconds = 0;
  const ULONGLONG start = LocalToUtc(t);
  return start == 0 ? 0 : start + 10'000'000ULL - 1;
}

void CTimeLineMails::OpenAllDBs(const CString& strArchiveRoot) {
  LOGGER::CBWFuncLog log(u"CTimeLinePage::OpenAllDBs");
  CloseAllDBs();
  std::vector<CString> files;
  CUtility::GetArchiveDataFiles(strArchiveRoot, files);
  for (const CString& file : files) {
    try {
      auto db = std::make_unique<archive1::CSQL>();
      if (db->OpenDBForRead(file)) m_vecDBs.push_back(std::move(db));
    } catch (...) {
      BWLOG_CONDITION(log, u"catch( ... )", LOGGER::SEVERITY_FAILURE);
    }
  }
  m_cursors.assign(m_vecDBs.size(), FileCursor{});
}

void CTimeLineMails::CloseAllDBs() {
  for (auto& db : m_vecDBs) db->CloseReadDB();
  m_vecDBs.clear();
  m_cursors.clear();
  m_mapTopMails.clear();
}

void CTimeLineMails::Show(BOOL bByMessageDate, ULONGLONG ullFrom, ULONGLONG ullTo) {
  m_bByMessageDate = bByMessageDate;
  m_ullFromDate = ullFrom;
  m_ullToDate = ullTo;
  m_nCurrentPage = 0;
  m_mapTopMails.clear();
  m_cursors.assign(m_vecDBs.size(), FileCursor{});
  if (m_nListMaxItemsCount <= 0) return;
  // One row beyond the page tells whether there is a next page.
  EnsureComplete(static_cast<size_t>(m_nListMaxItemsCount) + 1);
}

BOOL CTimeLineMails::HasNext() const {
  if (m_nListMaxItemsCount <= 0) return FALSE;
  const size_t shownTo = static_cast<size_t>(m_nCurrentPage + 1) * m_nListMaxItemsCount;
  return m_mapTopMails.size() > shownTo ? TRUE : FALSE;
}

BOOL CTimeLineMails::Next() {
  if (!HasNext()) return FALSE;
  ++m_nCurrentPage;
  EnsureComplete(static_cast<size_t>(m_nCurrentPage + 1) * m_nListMaxItemsCount + 1);
  return TRUE;
}

BOOL CTimeLineMails::Previous() {
  if (m_nCurrentPage <= 0) return FALSE;
  --m_nCurrentPage;
  return TRUE;
}

size_t CTimeLineMails::CompleteCount() const {
  // Rows newer than the newest cursor of a file that may still hold rows are final: no unread
  // row of any file can come before them. Rows at that date may have unread twins.
  bool limited = false;
  ULONGLONG limit = 0;
  for (const FileCursor& c : m_cursors) {
    if (c.exhausted) continue;
    if (!c.started) return 0;
    if (!limited || c.oldest > limit) limit = c.oldest;
    limited = true;
  }
  if (!limited) return m_mapTopMails.size();
  size_t n = 0;
  for (const auto& [date, entry] : m_mapTopMails) {
    if (date <= limit) break;
    ++n;
  }
  return n;
}

void CTimeLineMails::EnsureComplete(size_t nRows) {
  while (CompleteCount() < nRows) {
    // Read on in the file whose cursor stops completeness: the unstarted first, then the newest.
    int pick = -1;
    for (int i = 0; i < static_cast<int>(m_cursors.size()); ++i) {
      const FileCursor& c = m_cursors[i];
      if (c.exhausted) continue;
      if (!c.started) {
        pick = i;
        break;
      }
      if (pick < 0 || c.oldest > m_cursors[pick].oldest) pick = i;
    }
    if (pick < 0) return;
    ReadMore(pick);
  }
}

void CTimeLineMails::ReadMore(int nFile) {
  FileCursor& c = m_cursors[nFile];
  const ULONGLONG to = c.started ? c.oldest : m_ullToDate;
  const int already = c.started ? static_cast<int>(c.idsAtOldest.size()) : 0;
  const int limit = already + m_nListMaxItemsCount + 1;
  archive1::TOP_MAILS rows;
  ++m_nReads;
  const int result =
      m_vecDBs[nFile]->GetTopMails(m_bByMessageDate, m_ullFromDate, to, limit, FALSE, &rows, nFile);
  // A failed read keeps what it returned; the file is not read again.
  if (result != 1 || static_cast<int>(rows.size()) < limit) c.exhausted = true;
  bool added = false;
  for (auto& [date, entry] : rows) {
    if (c.started && date == c.oldest && c.idsAtOldest.count(entry.first)) continue;
    m_mapTopMails.emplace(date, entry);
    added = true;
    if (!c.started || date < c.oldest) {
      c.oldest = date;
      c.idsAtOldest.clear();
      c.started = true;
    }
    if (date == c.oldest) c.idsAtOldest.insert(entry.first);
  }
  if (!c.started) c.exhausted = true;  // nothing in the range at all
  if (!added) c.exhausted = true;
}

archive1::RESULTS_BY_DATE CTimeLineMails::ReadPage() {
  archive1::RESULTS_BY_DATE page;
  if (m_nListMaxItemsCount <= 0) return page;
  const size_t first = static_cast<size_t>(m_nCurrentPage) * m_nListMaxItemsCount;
  if (first >= m_mapTopMails.size()) return page;
  auto begin = std::next(m_mapTopMails.begin(), static_cast<std::ptrdiff_t>(first));
  const size_t count = std::min<size_t>(m_nListMaxItemsCount, m_mapTopMails.size() - first);
  auto end = std::next(begin, static_cast<std::ptrdiff_t>(count));
  for (int i = 0; i < static_cast<int>(m_vecDBs.size()); ++i) {
    CString ids;
    for (auto it = begin; it != end; ++it) {
      if (it->second.second != i) continue;
      if (!ids.IsEmpty()) ids += u",";
      ids += it->second.first;
    }
    if (!ids.IsEmpty()) m_vecDBs[i]->GetMsgsData(m_bByMessageDate, ids, &page);
  }
  return page;
}
