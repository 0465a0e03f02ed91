/*
 * Lists archived messages of one day or a range of days, a page at a time, and opens, saves or
 * describes the selected one. A press of Show, or the page becoming active, opens the databases of
 * the current user's archive and hands m_mails a date interval; DisplayMails then rebuilds the
 * list from the page m_mails stands on, as it does after Next and Previous. Every inserted row
 * carries a heap-allocated ROW_DATA in its lParam, which the message commands only borrow. Those
 * records have to be freed while the list control still exists, so the rows go before the window
 * does.
 */
#include "TamberSearchUtility/Pages/CTimeLinePage.h"

#include <memory>

#include "Common/Theme/CGlobalColors.h"
#include "Common/Theme/CMemDC.h"
#include "Common/Utility/CUtility.h"
#include "Platform/AFX/AfxModuleState.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchUtility/App/AppStrings.h"
#include "TamberSearchUtility/App/CTamberSearchUtilityApp.h"
#include "TamberSearchUtility/Dialogs/MessageDetails.h"
#include "TamberSearchUtility/Dialogs/MessageDetailsText.h"
#include "TamberSearchUtility/Dialogs/ResourceText.h"
#include "TamberSearchUtility/Messages/CArchivedMsgActions.h"
#include "TamberSearchUtility/Pages/PageColors.h"
#include "TamberSearchUtility/Ui/CSelect.h"

namespace {

// Stops after LF_FACESIZE - 1 characters, so a longer name is cut and the array's last element is
// left as it was.
void SetFace(LOGFONTW& lf, const char16_t* face) {
  for (int i = 0; face[i] != 0 && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
}

// A colon at index 1 stands for a drive, so "D:\a.db" is absolute, as is anything starting with a
// slash or backslash, network shares included. "sub\a.db" and an empty path are not.
bool IsAbsolute(const CString& path) {
  return !path.IsEmpty() && (path[0] == u'/' || path[0] == u'\\' || path.Find(u':') == 1);
}

}  // namespace

CTimeLinePage::CTimeLinePage(CTamberSearchUtilityApp& app)
    : CTPageDlg(IDD),
      m_app(app),
      m_mails(app.m_GlobalData.GetTimelineListMaxItemsCount()),
      m_prompt(app.m_GlobalData) {}

// The window is destroyed here, while this class and its members are still whole, so that
// OnDestroy can free the rows and close the databases. The image list goes after the button that
// draws from it.
CTimeLinePage::~CTimeLinePage() {
  DestroyWindow();
  if (m_hShowImages != nullptr) ImageList_Destroy(m_hShowImages);
}

BOOL CTimeLinePage::OnInitDialog() {
  CTPageDlg::OnInitDialog();
  CGlobalColors& colors = GetGlobalColors();
  SetBackgroundColor(page_colors::Panel());
  SetTextColor(colors.Get(theme::clrDlgText));
  // OnPaint fills the whole client area itself; a separate erase before it would only flicker.
  SetEraseBackground(FALSE);

  // OnBnClickedButtonShow reads this choice by index and takes 0 as the message date, so the two
  // entries must keep this order.
  SendDlgItemMessageW(m_hWnd, 2282, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Message date"));
  SendDlgItemMessageW(m_hWnd, 2282, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Archiving date"));
  SendDlgItemMessageW(m_hWnd, 2282, CB_SETCURSEL, 1, 0);
  // Checking a button from code sends no click command, so the matching enable methods are called
  // directly below. Keep the checks and those calls in step.
  CheckDlgButton(m_hWnd, 1031, BST_CHECKED);
  CheckDlgButton(m_hWnd, 1006, BST_CHECKED);
  EnableMsgDateItems(TRUE);
  EnableUseDateItems(TRUE);

  m_list.Attach(1024, m_hWnd);
  const int dpi = colors.GetLogPixelsY();
  // The extra height uses whole-number division: in resolution class 2 at 144 dots per inch a row
  // is 73 + 14 = 87 high.
  m_list.SetItemHeight(colors.GetResolutionClass() == 2 ? 73 + dpi / 10 : 73);
  LOGFONTW title;
  title.lfHeight = 16;
  title.lfWeight = 600;
  title.lfItalic = 1;
  title.lfUnderline = 1;
  SetFace(title, u"Arial");
  // Both list fonts are members, not locals, because a font must outlive its use by the control
  // that draws with it.
  m_listFont.CreateFontIndirect(&title);
  m_list.SetFont(static_cast<HFONT>(m_listFont.GetSafeHandle()));
  LOGFONTW detail;
  detail.lfHeight = 14;
  detail.lfWeight = FW_NORMAL;
  SetFace(detail, u"Arial");
  m_detailFont.CreateFontIndirect(&detail);
  m_list.SetDetailFont(static_cast<HFONT>(m_detailFont.GetSafeHandle()));
  m_list.SetImageList(static_cast<HIMAGELIST>(m_app.m_GlobalData.m_hImageList24), 0);
  m_list.SetAppearance(RGB(1, 55, 83), RGB(42, 116, 144), RGB(255, 255, 255), RGB(235, 235, 235),
                       RGB(1, 55, 83), RGB(42, 116, 144), RGB(224, 221, 206), 0, 0, 0, 0, 0, 0, 8,
                       8);

  m_actions.Attach(m_hWnd, TRUE);

  m_btnPrevious.SubclassDlgItem(1034, m_hWnd);
  m_btnNext.SubclassDlgItem(1033, m_hWnd);
  m_btnShow.SubclassDlgItem(1035, m_hWnd);
  for (CBCGButton* button : {&m_btnPrevious, &m_btnNext}) {
    m_app.m_GlobalData.SetBCGButtonStyle(*button, -1, page_colors::Area());
  }
  SetUpCalendar();
  EnableWindow(GetDlgItem(1033), FALSE);
  EnableWindow(GetDlgItem(1034), FALSE);
  EnableButtons();

  // The Show button's three pictures: normal, pressed and hot.
  BITMAP bm;
  // The strip is cut into three equal pictures, so one 240 pixels wide gives three of 80. Without
  // a usable picture the button keeps its text and its template's size.
  if (colors.GetImage(CGlobalColors::BtnSearch).GetSize(&bm) && bm.bmWidth >= 3) {
    m_hShowImages = ImageList_Create(bm.bmWidth / 3, bm.bmHeight, ILC_COLORDDB | ILC_MASK, 1, 1);
    ImageList_Add(m_hShowImages, colors.GetImage(CGlobalColors::BtnSearch).GetBitmap(), nullptr);
    RECT r = GetChildRect(m_btnShow.m_hWnd);
    MoveWindow(m_btnShow.m_hWnd, r.left, r.top, bm.bmWidth / 3, bm.bmHeight, TRUE);
    m_btnShow.SetWindowText(CString());
    m_btnShow.SetImageList(m_hShowImages);
    m_btnShow.SetImagelistOrder(0, 2, 0, 1);
    m_btnShow.SetHandCursor(TRUE);
  }

  // How the controls follow the page when the main dialog changes its size. Anchored last: a
  // control sized above (the calendar, the Show button) keeps that size. The pickers of the
  // message and archiving dates go with the rest of the date choice, or the growing list would
  // run under them.
  static constexpr struct {
    int id;
    SIZE topLeft;
    // NOANCHOR ties the second corner to the first, so the control moves with the page but keeps
    // its size.
    SIZE bottomRight;
  } kAnchors[] = {
      {1024, TOP_LEFT, BOTTOM_RIGHT},  {1010, TOP_LEFT, BOTTOM_RIGHT},
      {1009, TOP_RIGHT, BOTTOM_RIGHT}, {2282, TOP_RIGHT, NOANCHOR},
      {1006, TOP_RIGHT, NOANCHOR},     {1005, TOP_RIGHT, NOANCHOR},
      {1003, TOP_RIGHT, NOANCHOR},     {1028, TOP_RIGHT, NOANCHOR},
      {1026, TOP_RIGHT, NOANCHOR},     {1008, TOP_RIGHT, NOANCHOR},
      {1014, TOP_RIGHT, NOANCHOR},     {1031, TOP_RIGHT, NOANCHOR},
      {1032, TOP_RIGHT, NOANCHOR},     {1025, TOP_RIGHT, NOANCHOR},
      {1029, TOP_RIGHT, NOANCHOR},     {1027, TOP_RIGHT, NOANCHOR},
      {1030, TOP_RIGHT, NOANCHOR},     {1036, TOP_RIGHT, NOANCHOR},
      {1037, TOP_RIGHT, NOANCHOR},     {1035, TOP_RIGHT, NOANCHOR},
      {1012, TOP_RIGHT, NOANCHOR},     {1034, BOTTOM_RIGHT, NOANCHOR},
      {1033, BOTTOM_RIGHT, NOANCHOR},  {1040, BOTTOM_LEFT, NOANCHOR},
      {1041, BOTTOM_LEFT, NOANCHOR},   {1043, BOTTOM_LEFT, NOANCHOR},
  };
  for (const auto& a : kAnchors) AddAnchor(a.id, a.topLeft, a.bottomRight);
  // Set last, because OnSetActive runs a query as soon as this is true, and that needs the list,
  // the buttons and the calendar to be ready.
  m_bCreated = true;
  return TRUE;
}

void CTimeLinePage::SetUpCalendar() {
  HWND calendar = GetDlgItem(1003);
  const CGlobalColors& colors = GetGlobalColors();
  MonthCal_SetColor(calendar, MCSC_BACKGROUND, colors.Get(theme::clrDlgBkSub));
  MonthCal_SetColor(calendar, MCSC_MONTHBK, colors.Get(theme::clrDlgBkSub));
  // In high contrast the title keeps the system's colours, as the page's own areas do: its text
  // would not stay readable on the fixed blue.
  if (!colors.IsHighContrast()) MonthCal_SetColor(calendar, MCSC_TITLEBK, RGB(72, 114, 172));
  RECT minimum{};
  // The smallest size that shows a full month depends on the control's font, so it is asked for at
  // run time. Only the size changes; the top left corner stays, and on failure so does the
  // template's size.
  if (MonthCal_GetMinReqRect(calendar, &minimum)) {
    const RECT r = GetChildRect(calendar);
    MoveWindow(calendar, r.left, r.top, minimum.right - minimum.left, minimum.bottom - minimum.top,
               TRUE);
  }
}

// Exactly one of the two groups is enabled at a time: TRUE gives the first, FALSE the second.
void CTimeLinePage::EnableMsgDateItems(BOOL bEnable) {
  for (int id : {1025, 1029, 1036}) EnableWindow(GetDlgItem(id), bEnable);
  for (int id : {1027, 1030, 1037}) EnableWindow(GetDlgItem(id), !bEnable);
}

// TRUE is the single-day choice, with the calendar on and the range pickers off; FALSE is the
// reverse. This changes only what can be used: the query itself looks at the state of button 1006.
void CTimeLinePage::EnableUseDateItems(BOOL bEnable) {
  EnableWindow(GetDlgItem(1003), bEnable);
  for (int id : {1028, 1026, 1008, 1014}) EnableWindow(GetDlgItem(id), !bEnable);
}

// Every activation runs the query afresh, so the list picks up an archive path changed in the
// meantime, but it also returns to the first page and loses the selection.
BOOL CTimeLinePage::OnSetActive() {
  if (m_bCreated) OnBnClickedButtonShow();
  return TRUE;
}

SYSTEMTIME CTimeLinePage::CalendarDate() const {
  SYSTEMTIME t{};
  if (!MonthCal_GetCurSel(GetDlgItem(1003), &t)) GetLocalTime(&t);
  return t;
}

// A picker that holds no date answers something other than GDT_VALID; today's date is used then.
SYSTEMTIME CTimeLinePage::PickerDate(int nID) const {
  SYSTEMTIME t{};
  if (SendDlgItemMessageW(m_hWnd, nID, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t)) !=
      GDT_VALID) {
    GetLocalTime(&t);
  }
  return t;
}

void CTimeLinePage::OnBnClickedButtonShow() {
  EnableWindow(GetDlgItem(1035), FALSE);
  // Kept in a member because rows and message commands need the root these results came from. With
  // "D:\Arch" and "anna" it is "D:\Arch\anna"; a later change of m_strPath has no effect here
  // until the next Show.
  m_strArchiveRoot = m_app.m_strPath + u"\\" + m_app.m_strUser;
  m_mails.OpenAllDBs(m_strArchiveRoot);
  const BOOL byMessageDate = SendDlgItemMessageW(m_hWnd, 2282, CB_GETCURSEL, 0, 0) == 0;
  const bool oneDay = IsDlgButtonChecked(m_hWnd, 1006) == BST_CHECKED;
  // For a single day both ends are the same date, and the interval runs from the start to the end
  // of that local day.
  const SYSTEMTIME first = oneDay ? CalendarDate() : PickerDate(1028);
  const SYSTEMTIME last = oneDay ? CalendarDate() : PickerDate(1026);
  m_mails.Show(byMessageDate, CTimeLineMails::StartOfLocalDay(first),
               CTimeLineMails::EndOfLocalDay(last));
  EnableWindow(GetDlgItem(1033), m_mails.HasNext());
  // A new query begins at its first page, so there is nothing to go back to.
  EnableWindow(GetDlgItem(1034), FALSE);
  DisplayMails();
  EnableWindow(GetDlgItem(1035), TRUE);
}

void CTimeLinePage::OnBnClickedButtonNext() {
  if (!m_mails.Next()) return;
  EnableWindow(GetDlgItem(1033), m_mails.HasNext());
  // After a successful step forward there is a page behind, so Previous needs no check.
  // OnBnClickedButtonPrevious relies on the mirror image of this.
  EnableWindow(GetDlgItem(1034), TRUE);
  DisplayMails();
}

void CTimeLinePage::OnBnClickedButtonPrevious() {
  if (!m_mails.Previous()) return;
  EnableWindow(GetDlgItem(1034), m_mails.HasPrevious());
  EnableWindow(GetDlgItem(1033), TRUE);
  DisplayMails();
}

// The old rows are freed before the new page is read, and the buttons are set last because they
// depend on the final row count.
void CTimeLinePage::DisplayMails() {
  List_RemoveAllData();
  for (const auto& [date, record] : m_mails.ReadPage()) List_InsertResult(record);
  EnableButtons();
}

void CTimeLinePage::EnableButtons() {
  const BOOL any = m_list.GetSafeHwnd() != nullptr && m_list.GetCount() > 0;
  m_actions.Enable(any);
}

int CTimeLinePage::List_InsertResult(const SEARCH_RESULT& record) {
  const CString detail = CString(u"\nFrom: ") + record.Sender + u"      To: " + record.MailTo +
                         u"\nMessage Date: " + FileTimeText(record.MessageDT) +
                         u"      Archive Date: " + FileTimeText(record.EntryDT);
  SEARCH_RESULT rowRecord = record;
  // The row's copy gets a full path, as the message commands use it on its own: "sub\a.db" becomes
  // the archive root followed by "\sub\a.db". The caller's record is left unchanged.
  if (!IsAbsolute(rowRecord.DBPath)) rowRecord.DBPath = m_strArchiveRoot + u"\\" + record.DBPath;
  // Held by a smart pointer until the insertion is known to have worked, so a failed one frees the
  // record.
  auto row = std::make_unique<ROW_DATA>(MakeRowData(rowRecord));
  IMAGELISTBOX_ITEM item;
  item.nItem = -1;
  item.uMask = ILBIF_TEXT | ILBIF_DETAIL | ILBIF_IMAGE | ILBIF_FLAGS | ILBIF_FORMAT | ILBIF_PARAM;
  item.uFlags = ILBF_ROUND_FRAME;
  item.uFormat = DT_NOPREFIX;
  // The item takes writable text pointers, hence these copies, which must live until InsertItem
  // returns.
  std::u16string title = record.Subject.GetString();
  std::u16string details = detail.GetString();
  item.pszText = title.data();
  item.pszDetail = details.data();
  item.iImage = record.bHasAttachments ? 1 : 0;
  item.lParam = reinterpret_cast<LPARAM>(row.get());
  const int position = m_list.InsertItem(&item);
  if (position >= 0) row.release();  // the list's item owns it; List_RemoveAllData frees it
  return position;
}

// The records must be deleted before ResetContent, since the items hold the only pointers to them.
// Pointers obtained from SelectedRow are invalid afterwards.
void CTimeLinePage::List_RemoveAllData() {
  if (m_list.GetSafeHwnd() == nullptr) return;
  for (int i = 0, n = m_list.GetCount(); i < n; ++i) {
    IMAGELISTBOX_ITEM item;
    item.nItem = i;
    item.uMask = ILBIF_PARAM;
    if (m_list.GetItem(&item)) delete reinterpret_cast<ROW_DATA*>(item.lParam);
  }
  m_list.ResetContent();
  m_actions.Enable(FALSE);
}

// The result is borrowed from the list and lasts until the rows are next removed. With nothing
// selected it is null, and |bTellUser| decides whether the user is told.
const ROW_DATA* CTimeLinePage::SelectedRow(bool bTellUser) {
  IMAGELISTBOX_ITEM item;
  item.nItem = m_list.GetCurSel();
  item.uMask = ILBIF_PARAM;
  if (item.nItem < 0 || !m_list.GetItem(&item) || item.lParam == 0) {
    if (bTellUser) MessageBoxW(m_hWnd, ResourceText(122), kTextAppTitle, MB_OK);
    return nullptr;
  }
  return reinterpret_cast<const ROW_DATA*>(item.lParam);
}

void CTimeLinePage::OnOpenMessage() {
  const ROW_DATA* row = SelectedRow(true);
  if (row == nullptr) return;
  CArchivedMsgActions actions(m_hWnd, AfxGetResourceHandle(), kTextAppTitle, m_app.m_strTempFolder,
                              m_strArchiveRoot, m_prompt);
  // This page words its opening failures itself.
  actions.SetOpenTexts({114, 115, 116, true});
  actions.OpenMsg(row);
}

void CTimeLinePage::OnSaveMessage() {
  const ROW_DATA* row = SelectedRow(true);
  if (row == nullptr) return;
  const auto path = AskSaveMessagePath(m_hWnd);
  // No path means there is nowhere to save to, so the command ends without a message.
  if (!path) return;
  CArchivedMsgActions actions(m_hWnd, AfxGetResourceHandle(), kTextAppTitle, m_app.m_strTempFolder,
                              m_strArchiveRoot, m_prompt);
  actions.SaveMsg(row, *path);
}

void CTimeLinePage::OnMessageDetails() {
  const ROW_DATA* row = SelectedRow(true);
  if (row == nullptr) return;
  // The failure text is prepared up front, as only the row at hand knows its database path.
  CString openFailed;
  openFailed.Format(ResourceText(113).GetString(),
                    platform::FromFsPath(platform::ToFsPath(row->DBPath)).GetString());
  ShowMessageDetails(m_hWnd, *row, openFailed);
}

BOOL CTimeLinePage::OnCommand(int nID, int nCode) {
  switch (nID) {
    case 1035:
      OnBnClickedButtonShow();
      return TRUE;
    case 1034:
      OnBnClickedButtonPrevious();
      return TRUE;
    case 1033:
      OnBnClickedButtonNext();
      return TRUE;
    case 1031:
      EnableMsgDateItems(TRUE);
      return TRUE;
    case 1032:
      EnableMsgDateItems(FALSE);
      return TRUE;
    case 1006:
      EnableUseDateItems(TRUE);
      return TRUE;
    case 1005:
      EnableUseDateItems(FALSE);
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
    case IDOK:
    case IDCANCEL:
      return TRUE;  // a page never ends its parent
    default:
      return CTPageDlg::OnCommand(nID, nCode);
  }
}

BOOL CTimeLinePage::OnNotify(NMHDR* pNMHDR, LRESULT* pResult) {
  if (pNMHDR->hwndFrom == m_list.GetSafeHwnd() && pNMHDR->code == NM_DBLCLK) {
    // The silent check comes first so that a double-click with no row selected does nothing, where
    // OnOpenMessage alone would show a message.
    if (SelectedRow(false) != nullptr) OnOpenMessage();
    *pResult = 1;
    return TRUE;
  }
  return FALSE;
}

void CTimeLinePage::OnPaint(CDC* pDC) {
  CMemDC dc(pDC);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  dc.FillSolidRect(&client, GetGlobalColors().Get(theme::clrDlgBk));
  RECT list = GetChildRect(m_list.GetSafeHwnd());
  InflateRect(&list, 1, 1);
  dc.Rectangle(&list);
  {
    CSelBrush brush(&dc, page_colors::Panel());
    CSelPen pen(&dc, page_colors::Border());
    // The panel frames take their place from the controls 1009 and 1010, so they follow the
    // anchors when the page is resized.
    RECT panel = GetItemRect(1009);
    dc.Rectangle(&panel);
  }
  CSelBrush white(&dc, page_colors::Area());
  CSelPen pen(&dc, page_colors::Border());
  RECT listPanel = GetItemRect(1010);
  dc.Rectangle(&listPanel);
}

void CTimeLinePage::OnDestroy() {
  // The list's window still exists at this point, which reading the records back out of its items
  // requires.
  List_RemoveAllData();
  m_mails.CloseAllDBs();
}
