// CIndexSearch: one index search on a worker thread, hits read ten at a time.
#include "TamberSearchUtility/Search/CIndexSearch.h"

#include <chrono>
#include <vector>

#include "Platform/FastFind/FastFind.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/TextConversion.h"
#include "TamberSearchUtility/Archive1/CSQL.h"
#include "TamberSearchUtility/Archive1/DecimalText.h"
#include "TamberSearchUtility/Search/CSearchResults.h"
#include "TamberSearchUtility/Search/ISearchView.h"

namespace {

constexpr int kAnswerError = 0;
constexpr int kAnswerContinue = 1;
constexpr int kAnswerStop = 2;

// Translates the engine's return value for the view. Any value other than the two named ones, not
// just 0, counts as an unreadable index.
SEARCH_OUTCOME OutcomeOf(int nEngineResult) {
  switch (nEngineResult) {
    case BW_FF_OK:
      return SEARCH_OUTCOME::Completed;
    // The folder handed over is never empty, so the query is the argument the engine refused.
    case BW_FF_INVALID_ARG:
      return SEARCH_OUTCOME::QueryTooLong;
    default:
      return SEARCH_OUTCOME::IndexUnreadable;
  }
}

}  // namespace

CIndexSearch::CIndexSearch(CSearchResults& results, ISearchView& view)
    : CIndexSearch(results, view, &BW_FastFindSearch) {}

CIndexSearch::CIndexSearch(CSearchResults& results, ISearchView& view, ENGINE_SEARCH engine)
    : m_results(results), m_view(view), m_engine(engine) {}

// The worker uses this object's maps, mutex and references, so it must be gone before they are
// destroyed. Destroying a std::thread that is still joinable would also end the program.
CIndexSearch::~CIndexSearch() {
  StopSearching();
  if (m_thread.joinable()) m_thread.join();
}

// Claims the running state under the lock, so of two simultaneous calls only one goes on. The
// worker's own fields are then set before the thread is created, which is why the worker can read
// them without a lock.
BOOL CIndexSearch::StartSearching(const CString& strQuery, const CString& strIndexFolder,
                                  BOOL bOnlyWithAttachments) {
  LOGGER::CBWFuncLog log(u"CSearchPage::StartSearching");
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (m_bRunning) return FALSE;
    m_bRunning = true;
    m_query = NormalizeQuery(strQuery);
  }
  // A finished std::thread stays joinable until it is joined, and assigning a new thread over a
  // joinable one calls std::terminate. The wait is short: clearing m_bRunning is nearly the last
  // thing the worker does.
  if (m_thread.joinable()) m_thread.join();  // the last worker has ended already
  m_bStopSearchingThread = false;
  m_strIndexFolder = strIndexFolder;
  m_strDataFolder = strIndexFolder + u"\\Data";
  m_bOnlyWithAttachments = bOnlyWithAttachments;
  m_nPendingHits = 0;
  m_nResultsCount = 0;
  try {
    m_thread = std::thread(&CIndexSearch::SearchingThread, this);
  } catch (const std::system_error&) {
    BWLOG_CONDITION(log, u"NULL == m_pSearchingThread", LOGGER::SEVERITY_FAILURE);
    // Without this reset every later start would be refused, as no worker exists to clear the
    // flag.
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_bRunning = false;
    return FALSE;
  }
  return TRUE;
}

void CIndexSearch::StopSearching() { m_bStopSearchingThread = true; }

BOOL CIndexSearch::IsSearching() const {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  return m_bRunning ? TRUE : FALSE;
}

// The condition is tested before any waiting, so the call returns TRUE at once when no search
// runs, and 0 milliseconds makes it a plain query. Spurious wake-ups do not end the wait.
BOOL CIndexSearch::WaitForEnd(DWORD dwMilliseconds) {
  std::unique_lock<std::mutex> lock(m_stateMutex);
  return m_ended.wait_for(lock, std::chrono::milliseconds(dwMilliseconds),
                          [this] { return !m_bRunning; })
             ? TRUE
             : FALSE;
}

NORMALIZED_QUERY CIndexSearch::GetLastQuery() const {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  return m_query;
}

void CIndexSearch::SearchingThread() {
  LOGGER::CBWFuncLog log(u"SearchingThread");
  // A stop that arrives before the worker gets going skips the engine altogether; the view is
  // still told of the end, with 0 results.
  const SEARCH_OUTCOME outcome = m_bStopSearchingThread ? SEARCH_OUTCOME::Completed : RunQuery();
  // The databases are released before the page becomes idle, so that a new search never meets
  // the objects of this one.
  CloseDatabases();
  // Reported before m_bRunning is cleared, so a caller for whom WaitForEnd returned TRUE knows
  // that the view has already received this last call.
  m_view.SearchEnded(m_nResultsCount, outcome);
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_bRunning = false;
  }
  m_ended.notify_all();
}

// Runs on the worker. The engine calls OnHit for the hits while m_engine executes, and its return
// value is judged only after the remaining rows have been listed.
SEARCH_OUTCOME CIndexSearch::RunQuery() {
  LOGGER::CBWFuncLog log(u"CSearchPage::RunQuery");
  const NORMALIZED_QUERY query = GetLastQuery();
  const std::string folder = platform::Utf16ToUtf8(m_strIndexFolder.GetString());
  const int nEngineResult =
      m_engine(folder.c_str(), query.strQuery.GetString(), &CIndexSearch::QueriesCallback, this);
  // OnHit reads full batches only: of 23 hits it has handled 20, and the last 3 are read here.
  ProcessResults();  // the hits still pending
  m_results.DisplayAll();
  // After a stop the user waits for no answer; the rows listed so far are the search's result.
  if (m_bStopSearchingThread) return SEARCH_OUTCOME::Completed;
  const SEARCH_OUTCOME outcome = OutcomeOf(nEngineResult);
  if (outcome != SEARCH_OUTCOME::Completed) {
    BWLOG_CONDITION(log, u"BW_FastFindSearch failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"BW_FastFindSearch returned %d", nEngineResult);
  }
  return outcome;
}

// The engine takes a plain function pointer, so this static method gets the object back from the
// context that RunQuery passed as this.
int CIndexSearch::QueriesCallback(int, int, int, const char16_t* hit, void* pUserData) {
  if (pUserData == nullptr) {
    LOGGER::CBWFuncLog log(u"CSearchPage::QueriesCallback");
    BWLOG_CONDITION(log, u"if( NULL == pUserData )", LOGGER::SEVERITY_FAILURE);
    log.LogReturn(kAnswerError);
    return kAnswerError;
  }
  return static_cast<CIndexSearch*>(pUserData)->OnHit(hit);
}

// Splits the hit at its first dot and files the id under its database: "12.345" becomes database
// "12" and id "345". A hit that is dropped answers "continue", so one bad entry does not end the
// search.
int CIndexSearch::OnHit(const char16_t* hit) {
  if (m_bStopSearchingThread) return kAnswerStop;
  const CString text(hit);
  const int dot = text.Find(u'.');
  const CString database = dot >= 0 ? text.Left(dot) : text;
  const CString id = dot >= 0 ? text.Mid(dot + 1) : CString();
  // Names that become paths, and ids that reach SQL, must be what the index promises.
  if (!archive1::IsDecimalName(database) || !archive1::IsDecimalName(id)) return kAnswerContinue;
  const CString path = m_strDataFolder + u"\\" + database;
  // A database enters the map only once it is open, and stays open for later batches. One that
  // fails to open costs only its own hits.
  if (m_mapDBs.find(path) == m_mapDBs.end()) {
    auto db = std::make_unique<archive1::CSQL>();
    if (!db->OpenDBForRead(path)) return kAnswerContinue;  // dropped; the database logged why
    m_mapDBs.emplace(path, std::move(db));
  }
  ++m_nPendingHits;
  // The ids of one database grow into a comma-separated list, such as "345" and then "345,346",
  // which ProcessResults hands over in a single read.
  CString& ids = m_mapIDs[path];
  if (!ids.IsEmpty()) ids += u",";
  ids += id;
  // The count runs over all databases together, so a batch of ten may be spread over several of
  // them.
  if (m_nPendingHits >= kHitsPerBatch) ProcessResults();
  return kAnswerContinue;
}

void CIndexSearch::ProcessResults() {
  LOGGER::CBWFuncLog log(u"CSearchPage::ProcessResults");
  const NORMALIZED_QUERY query = GetLastQuery();
  // An empty filter is passed as null, meaning that the query had no such restriction.
  const char16_t* from = query.strFromFilter.IsEmpty() ? nullptr : query.strFromFilter.GetString();
  const char16_t* to = query.strToFilter.IsEmpty() ? nullptr : query.strToFilter.GetString();
  bool stopped = false;
  for (const auto& [path, ids] : m_mapIDs) {
    if (stopped) break;
    // One more than the commas gives the number of ids: "345,346,350" has two commas, so there is
    // room for 3 records. An entry in m_mapIDs holds at least one id, so the count is right from 1
    // upwards.
    int count = 1;
    for (int i = 0; i < ids.GetLength(); ++i) count += ids[i] == u',' ? 1 : 0;
    const auto db = m_mapDBs.find(path);
    if (db == m_mapDBs.end()) {
      BWLOG_CONDITION(log, u"0 == gMapDBs.Lookup( strKey, pDB )", LOGGER::SEVERITY_FAILURE);
      continue;
    }
    std::vector<SEARCH_RESULT> records(static_cast<size_t>(count));
    int read = 0;
    db->second->GetMsgsData(ids, from, to, m_bOnlyWithAttachments, count, records.data(), &read,
                            &m_bStopSearchingThread);
    // Only the first |read| records are filled in. InsertResult keeps its own copy, so the local
    // vector may go at the end of the round.
    for (int i = 0; i < read; ++i) {
      if (m_bStopSearchingThread) {
        BWLOG_CONDITION(log, u"if( m_bStopSearchingThread )", LOGGER::SEVERITY_TRACE);
        stopped = true;
        break;
      }
      m_results.InsertResult(&records[static_cast<size_t>(i)]);
      // The count starts at 0 with each search, so the actions are enabled once, at its first row.
      if (++m_nResultsCount == 1) m_view.EnableMessageActions();
    }
  }
  // Emptied even after a stop, so that the final call from RunQuery cannot list the same ids a
  // second time.
  m_mapIDs.clear();
  m_nPendingHits = 0;
}

void CIndexSearch::CloseDatabases() {
  for (auto& [path, db] : m_mapDBs) db->CloseReadDB();
  m_mapDBs.clear();
  m_mapIDs.clear();
}
