// CPostingSearchView: the ISearchView that a search page hands to the worker. Each call of the
// worker becomes an update in a queue of this object, and the page's window is told with one
// posted WM_SEARCH_UPDATE; the page takes the updates on its own thread (TakeUpdates) and only
// then touches its controls. A notice that never arrives (the window was destroyed) loses no
// memory: the updates stay in the queue until the object goes.
#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "Platform/Win32/WinUser.h"
#include "TamberSearchUtility/Search/ISearchView.h"

class CPostingSearchView : public ISearchView {
 public:
  static constexpr UINT WM_SEARCH_UPDATE = WM_APP + 0x122;

  struct UPDATE {
    enum class Kind { Row, Sender, Recipient, ActionsEnabled, ResultsCount, Ended };
    Kind kind = Kind::Row;
    SEARCH_RESULT record;  // Row
    CString strText;       // Row: the date text; Sender, Recipient: the name
    int nNumber = 0;       // ResultsCount, Ended
    SEARCH_OUTCOME outcome = SEARCH_OUTCOME::Completed;  // Ended
  };

  explicit CPostingSearchView(HWND hPage) : m_hPage(hPage) {}

  void InsertRow(const SEARCH_RESULT& record, const CString& strDate) override;
  void AddSender(const CString& strSender) override;
  void AddRecipient(const CString& strRecipient) override;
  void EnableMessageActions() override;
  void SetResultsCount(int nCount) override;
  void SearchEnded(int nResults, SEARCH_OUTCOME outcome) override;

  // The updates queued so far, in order; the page's thread.
  std::vector<UPDATE> TakeUpdates();

 private:
  void Queue(UPDATE update);

  HWND m_hPage;
  std::mutex m_mutex;
  std::deque<UPDATE> m_updates;
};
