// CSearchPage: the first page of the main dialog. The user types a query, starts or stops the
// search, watches results arrive in a four-column list, narrows them by sender and recipient,
// sorts by any column and opens, saves or inspects the selected message.
//
// The search runs on CIndexSearch's worker. The worker reaches the page only through a
// CPostingSearchView, which queues each call and posts one notice to the page's window; the
// queue is drained on the user-interface thread, so the worker never waits for the page.
// Leaving or destroying the page stops a running search, and destruction waits for the worker
// to end before the rows and records are freed. The user-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include "Platform/AFX/CBCGButton.h"
#include "Platform/AFX/CTPropertiesPages.h"
#include "TamberSearchUtility/Dialogs/CPasswordPrompt.h"
#include "TamberSearchUtility/Pages/ResultSorting.h"
#include "TamberSearchUtility/Search/CIndexSearch.h"
#include "TamberSearchUtility/Search/CPostingSearchView.h"
#include "TamberSearchUtility/Search/CSearchResults.h"
#include "TamberSearchUtility/Ui/CColorCtrl.h"
#include "TamberSearchUtility/Ui/CMessageActionButtons.h"

class CTamberSearchUtilityApp;

class CSearchPage : public CTPageDlg {
 public:
  enum { IDD = 102 };

  explicit CSearchPage(CTamberSearchUtilityApp& app);
  // For tests: another index engine with the same contract.
  CSearchPage(CTamberSearchUtilityApp& app, CIndexSearch::ENGINE_SEARCH engine);
  ~CSearchPage() override;

  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  // Enter in the query edit: Search or Stop, and the key goes no further.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  void OnBnClickedButtonSearch();
  void OnAdvancedSearch();
  void OnOpenMessage();
  void OnSaveMessage();
  void OnMessageDetails();
  void SortItems(int nColumn);
  // The From / To box picked item |nItem| (0: all).
  void OnComboChosen(int nComboID, int nItem);

  BOOL IsReadyToSearch() const { return m_bReadyToSearch; }
  BOOL IsSearching() const { return m_search && m_search->IsSearching(); }
  // Applies what the worker queued (the window's notice does the same).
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
    ULONGLONG ullMessageTime = 0;  // the FILETIME the date column shows; the date sorts by it
    ROW_DATA data;
    BOOL bHasAttachments = FALSE;
  };

  void Apply(const CPostingSearchView::UPDATE& update);
  void InsertRow(const SEARCH_RESULT& record, const CString& strDate);
  void SearchEnded(int nResults, SEARCH_OUTCOME outcome);
  // Tells the user that the search did not run, or not to its end: the query was refused as too
  // long, or the index could not be read.
  void TellSearchFailure(SEARCH_OUTCOME outcome);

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
  CIndexSearch::ENGINE_SEARCH m_engine = nullptr;
  // Made with the window (the view posts to it); the worker goes first, then what it uses.
  std::unique_ptr<CPostingSearchView> m_view;
  std::unique_ptr<CSearchResults> m_results;
  std::unique_ptr<CIndexSearch> m_search;
  BOOL m_bReadyToSearch = TRUE;
  CString m_strSearchedFolder;  // the archive root of the last search started, for its failure
  bool m_bDestroying = false;   // no message box for a search that ends with the page
  search_page::CResultSorter m_sorter;
  std::vector<ListedRow> m_rows;  // the list's rows, in the list's order
  CColorStatic m_labels[5];
  CColorStatic m_status;
  CFont m_statusFont;
  CBCGButton m_btnAdvanced;
  CMessageActionButtons m_actions;
  CBrush m_brAnimation;
  CPasswordPrompt m_prompt;
  HICON m_hIcon = nullptr;  // the page's icon, big and small
  bool m_bCreated = false;
};
