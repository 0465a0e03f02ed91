// CSearchPage: the first page of the main dialog. The user types a query, starts or stops the
// search, watches results arrive in a four-column list, narrows them by sender and recipient,
// sorts by any column and opens, saves or inspects the selected message.
//
// The search runs on CIndexSearch's worker. The worker reaches the page only through this
// page's ISearchView side, which queues each call and posts one wake-up to the page's window;
// the queue is drained on the user-interface thread, so the worker never waits for the page and
// the page never touches results from two threads. Leaving or destroying the page stops a
// running search, and destruction waits for the worker to end before the rows and records are
// freed. The user-interface thread only (except the ISearchView side).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/AFX/CBCGButton.h"
#include "Platform/AFX/CTPropertiesPages.h"
#include "TamberSearchUtility/Dialogs/CPasswordPrompt.h"
#include "TamberSearchUtility/Pages/ResultSorting.h"
#include "TamberSearchUtility/Search/CIndexSearch.h"
#include "TamberSearchUtility/Search/CSearchResults.h"
#include "TamberSearchUtility/Search/ISearchView.h"
#include "TamberSearchUtility/Ui/CColorCtrl.h"

class CTamberSearchUtilityApp;

class CSearchPage : public CTPageDlg, private ISearchView {
 public:
  enum { IDD = 102 };
  static constexpr UINT WM_SEARCH_VIEW = WM_APP + 0x102;

  explicit CSearchPage(CTamberSearchUtilityApp& app);
  // For tests: another index engine with the same contract.
  CSearchPage(CTamberSearchUtilityApp& app, CIndexSearch::ENGINE_SEARCH engine);
  ~CSearchPage() override;

  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

  void OnBnClickedButtonSearch();
  void OnAdvancedSearch();
  void OnOpenMessage();
  void OnSaveMessage();
  void OnMessageDetails();
  void SortItems(int nColumn);
  // The From / To box picked item |nItem| (0: all).
  void OnComboChosen(int nComboID, int nItem);

  BOOL IsReadyToSearch() const { return m_bReadyToSearch; }
  BOOL IsSearching() const { return m_search.IsSearching(); }
  // Runs what the worker queued (the window's wake-up does the same).
  void DrainViewQueue();
  // The texts of one list row.
  search_page::Row GetRowTexts(int nRow) const;
  int GetRowCount() const;

  CString m_strQuery;
  BOOL m_bOnlyWithAttachments = FALSE;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(int nID, int nCode) override;
  BOOL OnNotify(NMHDR* pNMHDR, LRESULT* pResult) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnPaint(CDC* pDC) override;
  HBRUSH OnCtlColor(CDC* pDC, HWND hControl, UINT nCtlColor) override;
  void OnDestroy() override;
  void DoDataExchange(BOOL bSaveAndValidate) override;

 private:
  struct ListedRow {
    search_page::Row texts;
    ROW_DATA data;
    BOOL bHasAttachments = FALSE;
  };

  // ISearchView, called on the worker thread: queued for the user-interface thread.
  void InsertRow(const SEARCH_RESULT& record, const CString& strDate) override;
  void AddSender(const CString& strSender) override;
  void AddRecipient(const CString& strRecipient) override;
  void EnableMessageActions() override;
  void SetResultsCount(int nCount) override;
  void SearchEnded(int nResults) override;
  void Queue(std::function<void()> call);

  void ChangeSearchStopState();
  void StopSearch(bool bWait);
  void List_RemoveAllData();
  void ShowRows();
  void ResetCombo(int nID);
  void ShowStatus(int nCount, BOOL bShow);
  // The first selected row; null after text 122 when none is.
  const ListedRow* FirstSelected();
  HWND List() const { return GetDlgItem(1002); }

  CTamberSearchUtilityApp& m_app;
  CSearchResults m_results;
  CIndexSearch m_search;
  BOOL m_bReadyToSearch = TRUE;
  search_page::CResultSorter m_sorter;
  std::vector<ListedRow> m_rows;  // the list's rows, in the list's order
  CColorStatic m_labels[5];
  CColorStatic m_status;
  CFont m_statusFont;
  CBCGButton m_btnAdvanced;
  CXPStyleButtonST m_btnOpen;
  CXPStyleButtonST m_btnSave;
  CXPStyleButtonST m_btnDetails;
  CBrush m_brAnimation;
  CPasswordPrompt m_prompt;
  bool m_bCreated = false;

  std::mutex m_queueMutex;  // guards m_queue and m_bWakeUpPosted
  std::vector<std::function<void()>> m_queue;
  bool m_bWakeUpPosted = false;
};
