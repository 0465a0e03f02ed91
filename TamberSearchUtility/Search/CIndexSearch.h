// CIndexSearch: the worker side of the search page. StartSearching runs one search on a worker
// thread: the typed query is normalised (NormalizeQuery), the index engine's search (ordinal 105)
// calls back once per hit ("<database file>.<MessageID>"), each hit's database in the archive's
// folder "Data" is opened once, and every ten hits the rows are read (one query per database)
// and handed to result processing (CSearchResults), which lists them through the view.
//
// Only hits whose database name and message id are decimal numbers are taken; any other hit is
// dropped. The stop request is an atomic flag, seen at the next hit, between two records and by
// the database read. The worker touches the page only through ISearchView. One search at a time;
// the destructor stops a running search and waits for its worker.
//
// The engine's result tells how the search ended (SearchEnded's outcome): a query the engine
// refused (-2: too many words) or an index it could not read (0) is reported as such, never as a
// search that found nothing. A search stopped on request ends as completed whatever the engine
// answers after the stop.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"
#include "TamberSearchUtility/Search/ISearchView.h"
#include "TamberSearchUtility/Search/QueryNormalizer.h"

namespace archive1 {
class CSQL;
}
class CSearchResults;

class CIndexSearch {
 public:
  // The index engine's search: folder (8-bit), query, callback, context; as BW_FastFindSearch.
  using SEARCH_CALLBACK = int (*)(int, int, int, const char16_t*, void*);
  using ENGINE_SEARCH = int (*)(const char*, const char16_t*, SEARCH_CALLBACK, void*);

  static constexpr int kHitsPerBatch = 10;

  // |results| and |view| outlive this object (its destructor waits for the worker that uses them).
  CIndexSearch(CSearchResults& results, ISearchView& view);
  // For tests: another engine with the same contract.
  CIndexSearch(CSearchResults& results, ISearchView& view, ENGINE_SEARCH engine);
  ~CIndexSearch();
  CIndexSearch(const CIndexSearch&) = delete;
  CIndexSearch& operator=(const CIndexSearch&) = delete;

  // Starts a search of |strQuery| in the archive root |strIndexFolder| (the index there, the
  // databases in its folder "Data"). FALSE while a search runs or when no worker can be made.
  BOOL StartSearching(const CString& strQuery, const CString& strIndexFolder,
                      BOOL bOnlyWithAttachments);
  // Asks the running search to stop; it keeps what it listed so far. Any thread.
  void StopSearching();
  BOOL IsSearching() const;
  // Waits until the worker has ended, at most |dwMilliseconds|; TRUE when it has.
  BOOL WaitForEnd(DWORD dwMilliseconds);
  // The normalised form of the last query started (for the page's status).
  NORMALIZED_QUERY GetLastQuery() const;

  // The engine's callback: 0 without context, 2 once a stop is asked, else 1.
  static int QueriesCallback(int a, int b, int c, const char16_t* hit, void* pUserData);

 private:
  void SearchingThread();
  SEARCH_OUTCOME RunQuery();
  int OnHit(const char16_t* hit);
  void ProcessResults();
  void CloseDatabases();

  CSearchResults& m_results;
  ISearchView& m_view;
  ENGINE_SEARCH m_engine;

  std::atomic<bool> m_bStopSearchingThread{false};
  std::thread m_thread;
  mutable std::mutex m_stateMutex;  // guards m_bRunning and m_query
  std::condition_variable m_ended;
  bool m_bRunning = false;
  NORMALIZED_QUERY m_query;

  // Worker thread only, one search at a time.
  CString m_strIndexFolder;
  CString m_strDataFolder;
  BOOL m_bOnlyWithAttachments = FALSE;
  int m_nPendingHits = 0;
  int m_nResultsCount = 0;
  std::map<CString, std::unique_ptr<archive1::CSQL>> m_mapDBs;
  std::map<CString, CString> m_mapIDs;
};
