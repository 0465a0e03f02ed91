#include "TamberSearchUtility/Pages/CSearchPage.h"

#include <algorithm>

#include "Common/Theme/CGlobalColors.h"
#include "Common/Theme/CMemDC.h"
#include "Platform/AFX/AfxModuleState.h"
#include "Platform/AFX/ResourceImages.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchUtility/App/AppStrings.h"
#include "TamberSearchUtility/App/CTamberSearchUtilityApp.h"
#include "TamberSearchUtility/Archive1/DecimalText.h"
#include "TamberSearchUtility/Dialogs/CDlg_AdvSearch.h"
#include "TamberSearchUtility/Dialogs/MessageDetails.h"
#include "TamberSearchUtility/Dialogs/ResourceText.h"
#include "TamberSearchUtility/Messages/CArchivedMsgActions.h"
#include "TamberSearchUtility/Pages/PageColors.h"
#include "TamberSearchUtility/Ui/CSelect.h"

namespace {

constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
// Waiting for a stopped worker: it stops at its next hit or record, well within this.
constexpr DWORD kStopWaitMs = 60'000;
// The AVI clip the searching animation plays.
constexpr LPARAM kIdrSearchAnimation = 112;
// The page's icon in the resource library.
constexpr int kIdiPage = 112;
// Texts of the resource library for a search that could not run.
constexpr UINT kIdsQueryTooLong = 157;
constexpr UINT kIdsIndexUnreadable = 158;  // formatted with the archive folder
// The status after a search, formatted with the number of messages listed.
constexpr UINT kIdsMessagesFound = 152;
constexpr UINT kIdsOneMessageFound = 153;

}  // namespace

CSearchPage::CSearchPage(CTamberSearchUtilityApp& app)
    : CTPageDlg(IDD), m_app(app), m_prompt(app.m_GlobalData) {}

CSearchPage::CSearchPage(CTamberSearchUtilityApp& app, CIndexSearch::ENGINE_SEARCH engine)
    : CTPageDlg(IDD), m_app(app), m_engine(engine), m_prompt(app.m_GlobalData) {}

CSearchPage::~CSearchPage() {
  // The worker calls back into members declared after it: it must be gone first.
  StopSearch(true);
  DestroyWindow();
  if (m_hIcon != nullptr) DestroyIcon(m_hIcon);
}

BOOL CSearchPage::OnInitDialog() {
  CTPageDlg::OnInitDialog();
  m_view = std::make_unique<CPostingSearchView>(m_hWnd);
  m_results = std::make_unique<CSearchResults>(*m_view);
  m_search = m_engine != nullptr ? std::make_unique<CIndexSearch>(*m_results, *m_view, m_engine)
                                 : std::make_unique<CIndexSearch>(*m_results, *m_view);
  SetBackgroundColor(page_colors::Area());
  SetTextColor(page_colors::AreaText());
  SetEraseBackground(FALSE);
  m_hIcon = AfxLoadResourceImage(kIdiPage);
  SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

  HWND list = List();
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  // Column widths at 96 dots per inch; they grow with the screen as the page's layout does.
  static constexpr struct {
    UINT text;
    int width;
  } kColumns[] = {{102, 100}, {103, 200}, {104, 250}, {105, 150}};
  for (int i = 0; i < 4; ++i) {
    CString title = ResourceText(kColumns[i].text);
    LVCOLUMNW column;
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = platform::gdi::ScaledToScreen(kColumns[i].width);
    column.pszText = const_cast<LPWSTR>(title.GetString());
    column.iSubItem = i;
    ListView_InsertColumn(list, i, &column);
  }
  // The theme's 16-pixel images: image 1 marks a message with attachments.
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL,
               reinterpret_cast<LPARAM>(m_app.m_GlobalData.m_hImageList16));
  UpdateData(FALSE);
  for (int id : {1011, 1012, 1040, 1041, 1043}) EnableWindow(GetDlgItem(id), FALSE);
  ShowWindow(GetDlgItem(1015), SW_HIDE);

  static constexpr struct {
    int id;
    bool onPanel;
  } kLabels[] = {{1039, true}, {1044, true}, {1008, false}, {1014, false}, {1042, false}};
  for (int i = 0; i < 5; ++i) {
    m_labels[i].SubclassDlgItem(kLabels[i].id, m_hWnd);
    m_labels[i].m_crBkgnd = kLabels[i].onPanel ? page_colors::Panel() : page_colors::Area();
    m_labels[i].m_crText = kLabels[i].onPanel ? page_colors::PanelText() : page_colors::AreaText();
  }
  m_status.SubclassDlgItem(1015, m_hWnd);
  m_status.m_crBkgnd = page_colors::Area();
  m_status.m_crText =
      GetGlobalColors().IsHighContrast() ? page_colors::AreaText() : RGB(26, 74, 114);
  LOGFONTW lf;
  lf.lfHeight = platform::gdi::ScaledToScreen(17);  // 17 pixels at 96 dots per inch
  lf.lfWeight = 600;
  const char16_t face[] = u"Verdna";
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  m_statusFont.CreateFontIndirect(&lf);
  m_status.SetFont(static_cast<HFONT>(m_statusFont.GetSafeHandle()));

  m_actions.Attach(m_hWnd, FALSE);
  m_btnAdvanced.SubclassDlgItem(1045, m_hWnd);
  m_app.m_GlobalData.SetBCGButtonStyle(m_btnAdvanced, 5, page_colors::Panel());
  // Its face is the panel's own grey: a frame shows it is a button, its caption beside the
  // magnifier says what it does.
  m_btnAdvanced.m_nFlatStyle = CBCGButton::BUTTONSTYLE_SEMIFLAT;
  m_brAnimation.CreateSolidBrush(page_colors::Panel());
  // The searching animation: clip 112 of the resource library, hidden until a search runs.
  SendDlgItemMessageW(m_hWnd, 2285, ACM_OPENW, reinterpret_cast<WPARAM>(AfxGetResourceHandle()),
                      static_cast<LPARAM>(kIdrSearchAnimation));
  ShowWindow(GetDlgItem(2285), SW_HIDE);

  // How the controls follow the page when the main dialog changes its size; the others stay.
  // The label beside Open, Save and Details goes down with them, or the growing list would
  // cover it.
  static constexpr struct {
    int id;
    SIZE topLeft;
    SIZE bottomRight;
  } kAnchors[] = {
      {1009, TOP_LEFT, TOP_RIGHT},   {1010, TOP_LEFT, BOTTOM_RIGHT}, {1002, TOP_LEFT, BOTTOM_RIGHT},
      {1015, TOP_RIGHT, NOANCHOR},   {1040, BOTTOM_LEFT, NOANCHOR},  {1041, BOTTOM_LEFT, NOANCHOR},
      {1043, BOTTOM_LEFT, NOANCHOR}, {1042, BOTTOM_LEFT, NOANCHOR},
  };
  for (const auto& a : kAnchors) AddAnchor(a.id, a.topLeft, a.bottomRight);
  m_bCreated = true;
  return TRUE;
}

void CSearchPage::DoDataExchange(BOOL bSaveAndValidate) {
  if (bSaveAndValidate) {
    m_strQuery = GetDlgItemText(1000);
  } else {
    SetDlgItemText(1000, m_strQuery);
  }
}

BOOL CSearchPage::OnSetActive() {
  if (m_bCreated) SetFocus(GetDlgItem(1003));
  return TRUE;
}

BOOL CSearchPage::OnKillActive() {
  StopSearch(false);
  return TRUE;
}

void CSearchPage::StopSearch(bool bWait) {
  if (!IsSearching()) return;
  EnableWindow(GetDlgItem(1003), FALSE);
  m_search->StopSearching();
  if (bWait) m_search->WaitForEnd(kStopWaitMs);
}

void CSearchPage::OnBnClickedButtonSearch() {
  LOGGER::CBWFuncLog log(u"CSearchPage::OnBnClickedButtonSearch");
  if (!m_bReadyToSearch) {
    StopSearch(false);
    return;
  }
  UpdateData(TRUE);
  if (m_app.m_strPath.IsEmpty()) {
    BWLOG_CONDITION(log, u" theApp.m_strPath.IsEmpty( )", LOGGER::SEVERITY_FAILURE);
    log.WriteLog(u"<Return> void");
    MessageBoxW(m_hWnd, ResourceText(155), kTextAppTitle, MB_OK);
    return;
  }
  // Tested before any trimming: blanks start a search whose normalised query is empty.
  if (m_strQuery.IsEmpty()) {
    BWLOG_CONDITION(log, u" m_strQuery.IsEmpty( )", LOGGER::SEVERITY_FAILURE);
    log.WriteLog(u"<Return> void");
    MessageBoxW(m_hWnd, ResourceText(156), kTextAppTitle, MB_OK);
    return;
  }
  ChangeSearchStopState();
  m_results->ClearResults();
  List_RemoveAllData();
  ShowWindow(GetDlgItem(1015), SW_HIDE);
  for (int id : {1011, 1012, 1040, 1041, 1043}) EnableWindow(GetDlgItem(id), FALSE);
  ResetCombo(1011);
  ResetCombo(1012);
  const CString indexFolder = m_app.m_strPath + u"\\" + m_app.m_strUser;
  m_strSearchedFolder = indexFolder;
  if (!m_search->StartSearching(m_strQuery, indexFolder, m_bOnlyWithAttachments)) {
    ChangeSearchStopState();
  }
  // The attachments choice of the advanced search holds for this search only.
  m_bOnlyWithAttachments = FALSE;
}

void CSearchPage::ResetCombo(int nID) {
  SendDlgItemMessageW(m_hWnd, nID, CB_RESETCONTENT, 0, 0);
  const CString all = ResourceText(154);
  SendDlgItemMessageW(m_hWnd, nID, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(all.GetString()));
  SendDlgItemMessageW(m_hWnd, nID, CB_SETCURSEL, 0, 0);
}

void CSearchPage::ChangeSearchStopState() {
  m_bReadyToSearch = !m_bReadyToSearch;
  HWND animation = GetDlgItem(2285);
  if (m_bReadyToSearch) {
    SendMessageW(animation, ACM_STOP, 0, 0);
    ShowWindow(animation, SW_HIDE);
    EnableWindow(GetDlgItem(1003), TRUE);
    SetDlgItemText(1003, u"Search");
  } else {
    ShowWindow(animation, SW_SHOW);
    // From the first frame to the last, over and over.
    SendMessageW(animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
    SetDlgItemText(1003, u"Stop");
  }
}

void CSearchPage::ShowStatus(int nCount, BOOL bShow) {
  CString text;
  // "1 message found", "2 messages found".
  text.Format(ResourceText(nCount == 1 ? kIdsOneMessageFound : kIdsMessagesFound).GetString(),
              nCount);
  SetDlgItemText(1015, text);
  if (bShow) ShowWindow(GetDlgItem(1015), SW_SHOW);
}

void CSearchPage::OnAdvancedSearch() {
  CDlg_AdvSearch dlg;
  if (dlg.DoModal() != IDOK) return;
  m_strQuery = dlg.m_strResult;
  m_bOnlyWithAttachments = dlg.m_bAttachmentsOnly;
  UpdateData(FALSE);
  // While a search runs this acts as Stop, and the attachments choice is dropped.
  if (!m_bReadyToSearch) m_bOnlyWithAttachments = FALSE;
  OnBnClickedButtonSearch();
}

// ---- the worker's updates, applied on the user-interface thread

void CSearchPage::DrainViewQueue() {
  if (!m_view) return;
  for (const CPostingSearchView::UPDATE& update : m_view->TakeUpdates()) Apply(update);
}

void CSearchPage::Apply(const CPostingSearchView::UPDATE& update) {
  using Kind = CPostingSearchView::UPDATE::Kind;
  switch (update.kind) {
    case Kind::Row:
      InsertRow(update.record, update.strText);
      break;
    case Kind::Sender:
    case Kind::Recipient:
      SendDlgItemMessageW(m_hWnd, update.kind == Kind::Sender ? 1011 : 1012, CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(update.strText.GetString()));
      break;
    case Kind::ActionsEnabled:
      m_actions.Enable(TRUE);
      // The first row is selected, so that Open acts on it at once.
      ListView_SetItemState(List(), 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      break;
    case Kind::ResultsCount:
      ShowStatus(update.nNumber, FALSE);
      break;
    case Kind::Ended:
      SearchEnded(update.nNumber, update.outcome);
      break;
  }
}

void CSearchPage::InsertRow(const SEARCH_RESULT& record, const CString& strDate) {
  ListedRow row;
  row.texts = {record.Sender, record.MailTo, record.Subject, strDate};
  row.ullMessageTime = archive1::ParseUnsignedText(record.MessageDT.GetString());
  row.data = MakeRowData(record);
  row.bHasAttachments = record.bHasAttachments;
  m_rows.push_back(row);
  LVITEMW item;
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = static_cast<int>(m_rows.size()) - 1;
  item.pszText = const_cast<LPWSTR>(row.texts[0].GetString());
  item.iImage = row.bHasAttachments ? 1 : 0;  // the attachment mark
  const int position = ListView_InsertItem(List(), &item);
  for (int c = 1; c < search_page::kColumns; ++c) {
    ListView_SetItemText(List(), position, c, const_cast<LPWSTR>(row.texts[c].GetString()));
  }
}

void CSearchPage::SearchEnded(int nResults, SEARCH_OUTCOME outcome) {
  if (!m_bReadyToSearch) ChangeSearchStopState();
  // "0 messages found" would claim a search that did not run: the status then stays hidden.
  // Rows listed before the engine failed are counted as usual.
  if (outcome == SEARCH_OUTCOME::Completed || nResults > 0) ShowStatus(nResults, TRUE);
  if (nResults > 0) {
    EnableWindow(GetDlgItem(1011), TRUE);
    EnableWindow(GetDlgItem(1012), TRUE);
  }
  if (outcome != SEARCH_OUTCOME::Completed && !m_bDestroying) TellSearchFailure(outcome);
}

void CSearchPage::TellSearchFailure(SEARCH_OUTCOME outcome) {
  if (outcome == SEARCH_OUTCOME::QueryTooLong) {
    MessageBoxW(m_hWnd, ResourceText(kIdsQueryTooLong), kTextAppTitle, MB_OK | MB_ICONWARNING);
    return;
  }
  CString text;
  text.Format(ResourceText(kIdsIndexUnreadable).GetString(),
              platform::DisplayPath(m_strSearchedFolder.GetString()).GetString());
  MessageBoxW(m_hWnd, text, kTextAppTitle, MB_OK | MB_ICONERROR);
}

// ---- rows

void CSearchPage::List_RemoveAllData() {
  m_rows.clear();
  ListView_DeleteAllItems(List());
}

void CSearchPage::ShowRows() {
  ListView_DeleteAllItems(List());
  for (size_t i = 0; i < m_rows.size(); ++i) {
    LVITEMW item;
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = static_cast<int>(i);
    item.pszText = const_cast<LPWSTR>(m_rows[i].texts[0].GetString());
    item.iImage = m_rows[i].bHasAttachments ? 1 : 0;
    ListView_InsertItem(List(), &item);
    for (int c = 1; c < search_page::kColumns; ++c) {
      ListView_SetItemText(List(), static_cast<int>(i), c,
                           const_cast<LPWSTR>(m_rows[i].texts[c].GetString()));
    }
  }
}

int CSearchPage::GetRowCount() const { return ListView_GetItemCount(List()); }

search_page::Row CSearchPage::GetRowTexts(int nRow) const {
  search_page::Row texts;
  for (int c = 0; c < search_page::kColumns; ++c) {
    texts[c] = platform::ui::ListViewItemText(List(), nRow, c);
  }
  return texts;
}

void CSearchPage::SortItems(int nColumn) {
  // The rows are reordered as the list shows them; the records keep their own order.
  m_sorter.SortBy(
      m_rows, nColumn, [](const ListedRow& row) -> const search_page::Row& { return row.texts; },
      [](const ListedRow& row) { return row.ullMessageTime; });
  ShowRows();
}

void CSearchPage::OnComboChosen(int nComboID, int nItem) {
  std::optional<CString> choice;
  // Senders and recipients come from mail: an item may be far longer than any fixed room.
  if (nItem > 0) choice = platform::ui::ComboItemText(GetDlgItem(nComboID), nItem);
  List_RemoveAllData();
  if (nComboID == 1011) {
    m_results->OnSenderChosen(choice);
  } else {
    m_results->OnRecipientChosen(choice);
  }
  DrainViewQueue();
}

const CSearchPage::ListedRow* CSearchPage::FirstSelected() {
  const int selected = ListView_GetNextItem(List(), -1, LVNI_SELECTED);
  if (selected < 0 || selected >= static_cast<int>(m_rows.size())) {
    MessageBoxW(m_hWnd, ResourceText(122), kTextAppTitle, MB_OK);
    return nullptr;
  }
  return &m_rows[static_cast<size_t>(selected)];
}

void CSearchPage::OnOpenMessage() {
  const ListedRow* row = FirstSelected();
  if (row == nullptr) return;
  CArchivedMsgActions actions(m_hWnd, AfxGetResourceHandle(), kTextAppTitle, m_app.m_strTempFolder,
                              m_app.m_strPath + u"\\" + m_app.m_strUser, m_prompt);
  actions.OpenMsg(&row->data);
}

void CSearchPage::OnSaveMessage() {
  const ListedRow* row = FirstSelected();
  if (row == nullptr) return;
  const auto path = AskSaveMessagePath(m_hWnd);
  if (!path) return;
  CArchivedMsgActions actions(m_hWnd, AfxGetResourceHandle(), kTextAppTitle, m_app.m_strTempFolder,
                              m_app.m_strPath + u"\\" + m_app.m_strUser, m_prompt);
  actions.SaveMsg(&row->data, *path);
}

void CSearchPage::OnMessageDetails() {
  const ListedRow* row = FirstSelected();
  if (row == nullptr) return;
  CString openFailed;
  openFailed.Format(ResourceText(113).GetString(),
                    platform::DisplayPath(row->data.DBPath).GetString());
  ShowMessageDetails(m_hWnd, row->data, openFailed);
}

// ---- messages

BOOL CSearchPage::OnCommand(int nID, int nCode) {
  switch (nID) {
    case 1003:
      OnBnClickedButtonSearch();
      return TRUE;
    case 1045:
      OnAdvancedSearch();
      return TRUE;
    case 1040:
      OnOpenMessage();
      return TRUE;
    case 1041:
      OnSaveMessage();
      return TRUE;
    case 1043:
      OnMessageDetails();
      return TRUE;
    case 1011:
    case 1012:
      if (nCode == CBN_SELCHANGE) {
        OnComboChosen(nID, static_cast<int>(SendDlgItemMessageW(m_hWnd, nID, CB_GETCURSEL, 0, 0)));
      }
      return TRUE;
    case IDOK:  // Enter in the query edit is taken before it becomes a command
    case IDCANCEL:
      return TRUE;  // a page never ends its parent
    default:
      return CTPageDlg::OnCommand(nID, nCode);
  }
}

BOOL CSearchPage::PreTranslateMessage(MSG* pMsg) {
  // Enter in the query edit searches, or stops a running search, before the dialog sees it.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pMsg->hwnd == GetDlgItem(1000)) {
    OnBnClickedButtonSearch();
    return TRUE;
  }
  return CTPageDlg::PreTranslateMessage(pMsg);
}

BOOL CSearchPage::OnNotify(NMHDR* pNMHDR, LRESULT* pResult) {
  if (pNMHDR->hwndFrom != List()) return FALSE;
  if (pNMHDR->code == LVN_COLUMNCLICK) {
    SortItems(reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem);
    return TRUE;
  }
  if (pNMHDR->code == NM_DBLCLK) {
    // The click before it has selected the row it hit; a double click beside the rows opens
    // nothing.
    if (reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->iItem >= 0) OnOpenMessage();
    *pResult = 1;
    return TRUE;
  }
  return FALSE;
}

BOOL CSearchPage::OnMessage(UINT message, WPARAM, LPARAM, LRESULT* pResult) {
  if (message != CPostingSearchView::WM_SEARCH_UPDATE) return FALSE;
  DrainViewQueue();
  *pResult = 0;
  return TRUE;
}

HBRUSH CSearchPage::OnCtlColor(CDC* pDC, HWND hControl, UINT nCtlColor) {
  if (hControl == GetDlgItem(2285)) return static_cast<HBRUSH>(m_brAnimation.GetSafeHandle());
  return CTPageDlg::OnCtlColor(pDC, hControl, nCtlColor);
}

void CSearchPage::OnPaint(CDC* pDC) {
  CMemDC dc(pDC);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  dc.FillSolidRect(&client, page_colors::Area());
  CSelPen pen(&dc, page_colors::Border());
  {
    CSelBrush grey(&dc, page_colors::Panel());
    RECT box = GetItemRect(1009);
    dc.Rectangle(&box);
  }
  CSelBrush white(&dc, page_colors::Area());
  RECT results = GetItemRect(1010);
  dc.Rectangle(&results);
}

void CSearchPage::OnDestroy() {
  // The worker lists into the records and rows freed below: stop it and wait for its end first.
  m_bDestroying = true;
  StopSearch(true);
  DrainViewQueue();
  List_RemoveAllData();
  if (m_results) m_results->ClearResults();
}
