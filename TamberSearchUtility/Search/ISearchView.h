// What result processing and the index search ask of the page that shows a search: rows of the
// results list, items of the From and To boxes, and the state of its controls. The search page
// implements it; during a search its members are called on the worker thread, so the page must
// turn each call into a message to its own window (CPostingSearchView does) and never touch its
// controls from the caller's thread. A view must not call back into CSearchResults from these
// members: result processing holds its lock while it reports.
#pragma once

#include "Platform/Win32/CString.h"
#include "TamberSearchUtility/Archive1/SearchResult.h"

// How a search ended. A search that was not run must not look like one that found nothing: the
// page tells the user why instead of showing an empty list.
enum class SEARCH_OUTCOME {
  Completed,        // ran to its end, or was stopped on request
  QueryTooLong,     // the index refused the query: it holds more words than the index searches
  IndexUnreadable,  // the index could not be read (missing or damaged)
};

class ISearchView {
 public:
  virtual ~ISearchView() = default;
  // Appends one row for |record| (a copy the view may keep) with its date text.
  virtual void InsertRow(const SEARCH_RESULT& record, const CString& strDate) = 0;
  // A sender or recipient text seen for the first time in this search.
  virtual void AddSender(const CString& strSender) = 0;
  virtual void AddRecipient(const CString& strRecipient) = 0;
  // The first record of a search was listed: Open, Save and Details become usable.
  virtual void EnableMessageActions() = 0;
  // The number of listed rows after Display.
  virtual void SetResultsCount(int nCount) = 0;
  // The search is over (normally, stopped or failed) and its databases are closed: back to idle,
  // with the number of records listed and how the search ended.
  virtual void SearchEnded(int nResults, SEARCH_OUTCOME outcome) = 0;
};
