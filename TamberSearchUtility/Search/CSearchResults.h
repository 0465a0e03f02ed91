// CSearchResults: result processing of the desktop search program, apart from the page that
// draws it. It keeps a copy of every record of the current search in arrival order, files each
// under its sender's display name and under every recipient of MailTo (split at ";", trimmed),
// lists it through the view, and answers the From and To boxes (one sender, one recipient, both
// at once, or everything) without reading the databases again.
//
// InsertResult runs on the search's worker thread; Display, the choices and ClearResults on the
// page's thread while no search runs. A lock keeps the two apart all the same.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Win32/CString.h"
#include "TamberSearchUtility/Archive1/SearchResult.h"

class ISearchView;

class CSearchResults {
 public:
  using RECORDS = std::vector<const SEARCH_RESULT*>;

  explicit CSearchResults(ISearchView& view) : m_view(view) {}
  CSearchResults(const CSearchResults&) = delete;
  CSearchResults& operator=(const CSearchResults&) = delete;

  // Keeps, lists and files one record (null: logged, nothing else).
  void InsertResult(const SEARCH_RESULT* pInfo);
  // Lists exactly |records| (the caller emptied the list) and reports their number.
  void Display(const RECORDS& records);
  // The records filed under both chosen entries, in the order of the shorter list.
  void Intersection();
  // The From box's choice: nullopt for its first item (all senders). The list shown follows the
  // rules of the two boxes together; the view's rows must have been removed by the caller.
  void OnSenderChosen(const std::optional<CString>& sender);
  void OnRecipientChosen(const std::optional<CString>& recipient);
  // Forgets every record and both choices.
  void ClearResults();
  // After the engine's last hit: the displayed set is the whole search.
  void DisplayAll();

  RECORDS GetResults() const;
  RECORDS GetDisplayed() const;
  std::vector<CString> GetSenders() const;  // map order
  std::vector<CString> GetRecipients() const;
  size_t GetCount() const;

  // The short date and the time of a decimal FILETIME text (UTC), in the user's locale.
  static CString DateText(const CString& strFileTime);

 private:
  using FILED = std::map<CString, RECORDS>;
  void ShowChoice();
  void DisplayLocked(const RECORDS& records);

  ISearchView& m_view;
  mutable std::mutex m_mutex;
  std::vector<std::unique_ptr<SEARCH_RESULT>> m_vecResults;
  RECORDS m_vecDisplayed;
  FILED m_mapSenders;
  FILED m_mapRecipients;
  std::optional<CString> m_selectedSender;  // nullopt: the box's first item
  std::optional<CString> m_selectedRecipient;
};
