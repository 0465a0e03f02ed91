#include "TamberSearchUtility/Pages/CTamberSearchUtilityDlg.h"

#include <algorithm>

#include "Common/Theme/CGlobalColors.h"
#include "Common/Theme/CMemDC.h"
#include "Platform/AFX/AfxModuleState.h"
#include "Platform/AFX/ResourceImages.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Menus.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/NamedMutex.h"
#include "Platform/Win32/SystemMetrics.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchUtility/App/AppStrings.h"
#include "TamberSearchUtility/App/CTamberSearchUtilityApp.h"
#include "TamberSearchUtility/Dialogs/CAboutDlg.h"
#include "TamberSearchUtility/Dialogs/CChangeSearchLocationDlg.h"
#include "TamberSearchUtility/Dialogs/ResourceText.h"
#include "TamberSearchUtility/Pages/CSearchPage.h"
#include "TamberSearchUtility/Pages/CTimeLinePage.h"

namespace {

constexpr UINT kShowNormal = 1;
constexpr UINT kShowMaximized = 3;
constexpr UINT kVkS = 'S';
constexpr UINT kVkT = 'T';
// The header's right part is widened with slices of its picture from x = 643, 10 pixels wide
// (at 96 dots per inch, as the picture is drawn).
constexpr int kTileFrom = 643;
constexpr int kTileWidth = 10;
// The size the dialog opens at when the screen has room for it.
constexpr int kOpenWidth = 800;
constexpr int kOpenHeight = 600;

}  // namespace

CTamberSearchUtilityDlg::CTamberSearchUtilityDlg(CTamberSearchUtilityApp& app, HWND hParent)
    : CResizableDialog(IDD, hParent), m_app(app) {
  const bool large = GetGlobalColors().GetResolutionClass() == 2;
  SetMinTrackSize(large ? SIZE{800, 645} : SIZE{790, 570});
  m_hIcon = AfxLoadResourceImage(IDR_MAINFRAME);
}

CTamberSearchUtilityDlg::~CTamberSearchUtilityDlg() {
  DestroyWindow();  // before the icon the window shows
  if (m_hIcon != nullptr) DestroyIcon(m_hIcon);
  if (m_hCopyDataMutex != nullptr) CloseHandle(m_hCopyDataMutex);
  if (m_hMenu != nullptr) DestroyMenu(m_hMenu);
  if (m_hSearchImages != nullptr) ImageList_Destroy(m_hSearchImages);
  if (m_hTimeLineImages != nullptr) ImageList_Destroy(m_hTimeLineImages);
}

BOOL CTamberSearchUtilityDlg::OnInitDialog() {
  CResizableDialog::OnInitDialog();
  m_app.SetFirstWindow(m_hWnd);
  // The library may word the about item itself; the program's own text otherwise.
  CString strAbout = ResourceText(kIdsAbout);
  if (strAbout.IsEmpty()) strAbout = kTextAbout;
  // The File and Help menus.
  m_hMenu = LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDD));
  if (m_hMenu != nullptr) SetMenu(m_hWnd, m_hMenu);
  if (HMENU hSysMenu = GetSystemMenu(m_hWnd, FALSE)) {
    AppendMenuW(hSysMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(hSysMenu, MF_STRING, IDM_ABOUTBOX, strAbout);
  }
  SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  SetBackgroundColor(RGB(255, 255, 255));
  AddAnchor(1018, TOP_LEFT, BOTTOM_RIGHT);
  m_btnSearchPage.SubclassDlgItem(1019, m_hWnd);
  m_btnTimeLinePage.SubclassDlgItem(1020, m_hWnd);
  SetPageButton(m_btnSearchPage, CGlobalColors::SearchTab, m_hSearchImages);
  SetPageButton(m_btnTimeLinePage, CGlobalColors::TimeLineTab, m_hTimeLineImages);
  CreateTPages();
  SizeAndCentre();
  LoadWindowPos();
  ++m_app.m_GlobalData.m_RegistryData.m_dwRunNumber;  // saved at the program's end
  return TRUE;
}

void CTamberSearchUtilityDlg::SetPageButton(CBCGButton& button, int nImage, HIMAGELIST& hImages) {
  const CThemeImage& image = GetGlobalColors().GetImage(static_cast<CGlobalColors::Image>(nImage));
  BITMAP bm;
  if (!image.GetSize(&bm) || bm.bmWidth < 2) return;  // the button keeps its text
  hImages = ImageList_Create(bm.bmWidth / 2, bm.bmHeight, ILC_COLORDDB, 1, 1);
  ImageList_Add(hImages, image.GetBitmap(), nullptr);
  RECT r = GetChildRect(button.m_hWnd);
  MoveWindow(button.m_hWnd, r.left, r.top, bm.bmWidth / 2, bm.bmHeight, TRUE);
  button.SetWindowText(CString());
  button.m_nFlatStyle = CBCGButton::BUTTONSTYLE_NOBORDERS;
  button.m_bDrawFocus = FALSE;
  button.SetImageList(hImages);
  button.SetImagelistOrder(0, 0, 1, 0);
  button.SetHandCursor(TRUE);
}

BOOL CTamberSearchUtilityDlg::CreateTPages() {
  LOGGER::CBWFuncLog log(u"CTamberSearchUtilityDlg::CreateTPages");
  const RECT area = GetItemRect(1018);
  if (!m_pages.Create(m_hWnd, area, 6, 65535)) return FALSE;
  m_pages.SetControlColorBg(RGB(200, 200, 200));
  m_pages.SetControlVisible(FALSE);
  ShowWindow(GetDlgItem(1018), SW_HIDE);
  auto* search = m_engine != nullptr ? new CSearchPage(m_app, m_engine) : new CSearchPage(m_app);
  m_pages.InsertPage(IDD_SEARCH, search, 4, 0);
  m_pages.InsertPage(IDD_TIMELINE, new CTimeLinePage(m_app), 4, 0);
  SelectPage(m_nStartPage == 0 ? 0 : 1);
  // The pages' templates grow with the screen's resolution while the dialog's opening and
  // minimum sizes are fixed pixels: the window must leave the page area room for the larger
  // page, or controls that follow the right and bottom edges run into the fixed ones. Still at
  // its template's size here, the window needs that size plus whatever a page lacks in the frame.
  // Dialog units become pixels corner by corner, so the frame, as large as the pages in dialog
  // units, can come out a pixel smaller than a page measured on its own; that pixel is rounding,
  // not room the page lacks (counting it would make 800 by 600 too small at 96 dpi).
  const SIZE pages = m_pages.GetTemplatePagesSize();
  RECT window;
  GetWindowRect(m_hWnd, &window);
  const LONG cxShort = std::max(LONG{0}, pages.cx - 1 - (area.right - area.left));
  const LONG cyShort = std::max(LONG{0}, pages.cy - 1 - (area.bottom - area.top));
  m_sizePagesFit = SIZE{window.right - window.left + cxShort, window.bottom - window.top + cyShort};
  const SIZE minimum = GetMinTrackSize();
  SetMinTrackSize(
      SIZE{std::max(minimum.cx, m_sizePagesFit.cx), std::max(minimum.cy, m_sizePagesFit.cy)});
  return TRUE;
}

void CTamberSearchUtilityDlg::SelectPage(int nIndex) {
  if (!m_pages.SetPage(nIndex)) return;
  EnableWindow(m_btnSearchPage.m_hWnd, nIndex != 0);
  EnableWindow(m_btnTimeLinePage.m_hWnd, nIndex == 0);
}

CSearchPage* CTamberSearchUtilityDlg::GetSearchPage() const {
  return static_cast<CSearchPage*>(m_pages.GetPage(0));
}

CTimeLinePage* CTamberSearchUtilityDlg::GetTimeLinePage() const {
  return static_cast<CTimeLinePage*>(m_pages.GetPage(1));
}

BOOL CTamberSearchUtilityDlg::ProcessShortcutKey(UINT nKey, BOOL bAltDown) {
  if (nKey == VK_ESCAPE) return TRUE;  // Escape never closes the dialog
  if (!bAltDown) return FALSE;
  switch (nKey) {
    case kVkS:
      if (GetCurrentPageId() != IDD_TIMELINE) {
        if (CTPageDlg* page = m_pages.GetCurrentPage()) {
          PostMessageW(page->m_hWnd, WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED), 0);
        }
      } else {
        PostMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(1019, BN_CLICKED), 0);
      }
      return TRUE;
    case kVkT:
      if (GetCurrentPageId() != IDD_SEARCH) return FALSE;
      PostMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(1020, BN_CLICKED), 0);
      return TRUE;
    case VK_F4:
      SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CTamberSearchUtilityDlg::OnCommand(int nID, int nCode) {
  switch (nID) {
    case 1019:
      SelectPage(0);
      return TRUE;
    case 1020:
      SelectPage(1);
      return TRUE;
    case ID_FILE_CHANGE_LOCATION:
      OnMenuFileChangeLocation();
      return TRUE;
    case ID_FILE_EXIT:
      EndDialog(IDCANCEL);
      return TRUE;
    case ID_HELP_HELP:
      m_app.m_GlobalData.ShowHelp(u"");
      return TRUE;
    case ID_HELP_ABOUT:
      OnMenuHelpAbout();
      return TRUE;
    default:
      return CResizableDialog::OnCommand(nID, nCode);
  }
}

void CTamberSearchUtilityDlg::OnMenuFileChangeLocation() {
  CChangeSearchLocationDlg dlg(m_app.m_strPath);
  dlg.DoModal();
  // Unchanged unless the dialog's checks passed; not stored beyond this run.
  m_app.m_strPath = dlg.GetSearchLocation();
}

void CTamberSearchUtilityDlg::OnMenuHelpAbout() {
  CAboutDlg about(m_app.m_GlobalData, m_hWnd);
  about.DoModal();
}

BOOL CTamberSearchUtilityDlg::OnSysCommand(UINT nID) {
  if ((nID & 0xFFF0) != IDM_ABOUTBOX) return FALSE;
  OnMenuHelpAbout();
  return TRUE;
}

BOOL CTamberSearchUtilityDlg::OnCopyData(const COPYDATASTRUCT*) {
  LOGGER::CBWFuncLog log(u"CTamberSearchUtilityDlg::OnCopyData");
  if (m_hCopyDataMutex == nullptr) {
    m_hCopyDataMutex = CreateMutexW(nullptr, FALSE, u"KLV7_CopyDataMutex");
  }
  const bool bLocked = m_hCopyDataMutex != nullptr &&
                       WaitForSingleObject(m_hCopyDataMutex, INFINITE) == WAIT_OBJECT_0;
  SetForegroundWindow(m_hWnd);
  SetFocus(m_hWnd);
  if (bLocked) ReleaseMutex(m_hCopyDataMutex);
  return TRUE;
}

BOOL CTamberSearchUtilityDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                        LRESULT* pResult) {
  switch (message) {
    case WM_CLOSE:
      EndDialog(IDCANCEL);
      *pResult = 0;
      return TRUE;
    case WM_SYSCOMMAND:
      *pResult = 0;
      return OnSysCommand(static_cast<UINT>(wParam));
    case WM_COPYDATA:
      *pResult = OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      return TRUE;
    case WM_QUERYDRAGICON:
      *pResult = reinterpret_cast<LRESULT>(m_hIcon);
      return TRUE;
    default:
      return FALSE;
  }
}

void CTamberSearchUtilityDlg::OnSize(int cx, int cy) {
  CResizableDialog::OnSize(cx, cy);
  if (m_pages.GetParentHwnd() == nullptr) return;
  RECT client;
  GetClientRect(m_hWnd, &client);
  const RECT area = GetItemRect(1018);
  m_pages.MoveWindow(RECT{area.left, area.top, client.right, client.bottom});
}

void CTamberSearchUtilityDlg::OnPaint(CDC* pDC) {
  CMemDC dc(pDC);
  RECT client;
  GetClientRect(m_hWnd, &client);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  // The header right under the menu bar, the page buttons on its lower edge (their template
  // places them so): nothing is left blank above it.
  const CThemeImage& header = GetGlobalColors().GetImage(CGlobalColors::MainTab);
  header.Draw(&dc, client.left, client.top);
  BITMAP bm;
  const int tileFrom = platform::gdi::ScaledToScreen(kTileFrom);
  const int tileWidth = platform::gdi::ScaledToScreen(kTileWidth);
  if (!header.GetSize(&bm) || bm.bmWidth < tileFrom + tileWidth) return;
  CTDGlobalData::TileBitmap(header.GetBitmap(), &dc, tileFrom, client.top, client.right - tileFrom,
                            bm.bmHeight, tileFrom, 0, tileWidth, bm.bmHeight);
}

void CTamberSearchUtilityDlg::SizeAndCentre() {
  const int cxFull = GetSystemMetrics(SM_CXFULLSCREEN);
  const int cyFull = GetSystemMetrics(SM_CYFULLSCREEN);
  RECT r;
  GetWindowRect(m_hWnd, &r);
  int cx = r.right - r.left;
  int cy = r.bottom - r.top;
  if (cxFull >= kOpenWidth && cyFull >= kOpenHeight) {
    cx = kOpenWidth;
    cy = kOpenHeight;
  }
  const SIZE size = HoldingThePages(SIZE{cx, cy});
  cx = size.cx;
  cy = size.cy;
  MoveWindow(m_hWnd, (GetSystemMetrics(SM_CXSCREEN) - cx) / 2,
             (GetSystemMetrics(SM_CYSCREEN) - cy) / 2, cx, cy, TRUE);
}

SIZE CTamberSearchUtilityDlg::HoldingThePages(SIZE size) const {
  const LONG cxFull = GetSystemMetrics(SM_CXFULLSCREEN);
  const LONG cyFull = GetSystemMetrics(SM_CYFULLSCREEN);
  return SIZE{std::max(size.cx, std::min(m_sizePagesFit.cx, cxFull)),
              std::max(size.cy, std::min(m_sizePagesFit.cy, cyFull))};
}

void CTamberSearchUtilityDlg::LoadWindowPos() {
  WINDOWPLACEMENT placement{};
  if (!m_app.m_GlobalData.m_RegistryData.LoadWindowPlacement(&placement)) return;
  // A window never comes back minimised.
  m_nShowCmd = placement.showCmd == kShowMaximized ? kShowMaximized : kShowNormal;
  const RECT& r = placement.rcNormalPosition;
  if (r.right > r.left && r.bottom > r.top) {
    // Left at a size (or a resolution) too small for the pages: it comes back large enough.
    const SIZE size = HoldingThePages(SIZE{r.right - r.left, r.bottom - r.top});
    MoveWindow(m_hWnd, r.left, r.top, size.cx, size.cy, TRUE);
  }
  GetWindowRect(m_hWnd, &m_rcNormal);
  // Maximised: the whole full-screen area; the normal place is kept for the next save.
  if (m_nShowCmd == kShowMaximized) {
    MoveWindow(m_hWnd, 0, 0, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN),
               TRUE);
  }
}

void CTamberSearchUtilityDlg::SaveWindowPos() {
  if (m_app.m_GlobalData.m_RegistryData.m_lWindowPosition == 0) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(WINDOWPLACEMENT);
  placement.showCmd = m_nShowCmd;
  if (m_nShowCmd == kShowMaximized) {
    placement.rcNormalPosition = m_rcNormal;
  } else {
    GetWindowRect(m_hWnd, &placement.rcNormalPosition);
  }
  m_app.m_GlobalData.m_RegistryData.SaveWindowPlacement(&placement);
}

void CTamberSearchUtilityDlg::OnDestroy() {
  SaveWindowPos();
  CResizableDialog::OnDestroy();
}
