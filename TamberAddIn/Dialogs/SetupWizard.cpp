/*
 * Runs the first-time set-up as a modal seven-page wizard over a private copy of the options.
 * ShowSetupWizard fills the shared context, builds the page records from a table and hands each
 * page the same working copy, so later pages see what earlier ones stored. The live options change
 * in a single assignment after the wizard ends with a positive result. The context and the bitmaps
 * are released by guards when the function returns, which must not happen before PropertySheetW is
 * done with them.
 */
#include "TamberAddIn/Dialogs/SetupWizard.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>

#include "Platform/Gdi/WindowPainting.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Prsht.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/Dialogs/DatesPage.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"
#include "TamberAddIn/Dialogs/FoldersPage.h"
#include "TamberAddIn/Dialogs/JunkPage.h"
#include "TamberAddIn/Dialogs/LocationPage.h"
#include "TamberAddIn/Dialogs/PageSupport.h"
#include "TamberAddIn/Dialogs/SecurityPage.h"

namespace {

constexpr UINT IDS_WIZARD_TITLE = 108;
constexpr int IDB_WATERMARK = 101;
constexpr int IDB_HEADER = 106;

struct WIZARD_PAGE {
  int idd;
  UINT headerTitleId;  // 0: the header is hidden
  UINT headerSubtitleId;
  DLGPROC proc;
};

// The table's order is the order in which the user meets the pages. The page and title arrays
// below take their size from it, so a new page needs only a row and a higher count.
constexpr std::array<WIZARD_PAGE, 7> kPages = {{
    {117, 0, 0, WizardWelcomePageProc},
    {111, 115, 118, WizardLocationPageProc},
    {116, 121, 124, WizardFoldersPageProc},
    {119, 126, 128, WizardDatesPageProc},
    {1196, 274, 275, WizardJunkPageProc},
    {133, 155, 156, WizardAccessPasswordPageProc},
    {9, 0, 0, WizardFinishPageProc},
}};

// Resets the context on every way out, so that no handle or pointer of a closed wizard remains for
// PageSupport to pick up.
struct ContextGuard {
  ~ContextGuard() { SetupWizardContext() = SHEET_CONTEXT{}; }
};

struct BitmapGuard {
  HBITMAP hBitmap;
  ~BitmapGuard() {
    if (hBitmap != nullptr) DeleteObject(hBitmap);
  }
};

// The heading of the welcome and finish pages: Verdana 18 bold, at the screen's resolution. The
// control keeps the font; the page deletes it when it goes.
void SetHeadingFont(HWND hPage, int nID) {
  HDC hdc = GetDC(hPage);
  const int dpi = GetDeviceCaps(hdc, LOGPIXELSY);
  ReleaseDC(hPage, hdc);
  LOGFONTW lf;
  // Scales 18 pixels at 96 dpi to the screen, adding 48 to round to the nearest: 120 dpi gives
  // 2208 / 96 = 23, and 96 dpi gives 18.
  lf.lfHeight = (18 * dpi + 48) / 96;
  lf.lfWeight = FW_BOLD;
  const char16_t face[] = u"Verdana";
  // The range includes the terminating zero, which lfFaceName needs.
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  SendDlgItemMessageW(hPage, nID, WM_SETFONT, reinterpret_cast<WPARAM>(CreateFontIndirectW(&lf)),
                      TRUE);
}

void DeleteHeadingFont(HWND hPage, int nID) {
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendDlgItemMessageW(hPage, nID, WM_GETFONT, 0, 0));
  // The control must let go of the font before it is deleted, or it could still draw with a dead
  // handle.
  SendDlgItemMessageW(hPage, nID, WM_SETFONT, 0, FALSE);
  if (font != nullptr) DeleteObject(font);
}

constexpr int IDC_WELCOME_HEADING = 1004;
constexpr int IDC_FINISH_HEADING = 1014;

INT_PTR ShowOrFinishPageNotify(HWND hPage, LPARAM lParam, DWORD dwButtons) {
  INT_PTR result = FALSE;
  HandleWizardNavigation(hPage, reinterpret_cast<const NMHDR*>(lParam)->code, dwButtons, &result);
  return result;
}

}  // namespace

INT_PTR ShowSetupWizard(HWND hParent, HINSTANCE hResource, COptions* pLiveOptions,
                        const CFolderTree& storesTree, CConnect* pConnect) {
  LOGGER::CBWFuncLog log(u"ShowSetupWizard");
  // Tested before the guard exists, so this return leaves the context untouched.
  if (pLiveOptions == nullptr) return 0;
  SHEET_CONTEXT& context = SetupWizardContext();
  ContextGuard guard;
  context.hResource = hResource;
  context.pLiveOptions = pLiveOptions;
  context.pStoresTree = &storesTree;
  context.pConnect = pConnect;

  auto working = std::make_unique<COptions>(pLiveOptions->Snapshot());
  CString strTitle = LoadResString(hResource, IDS_WIZARD_TITLE);
  // The page records hold pointers into these strings and strTitle, so all of them must live until
  // PropertySheetW returns.
  std::array<CString, kPages.size()> headerTitles;
  std::array<CString, kPages.size()> headerSubtitles;
  std::array<PROPSHEETPAGEW, kPages.size()> pages{};
  for (size_t i = 0; i < kPages.size(); ++i) {
    const WIZARD_PAGE& page = kPages[i];
    pages[i].dwFlags = PSP_USETITLE | PSP_USEHEADERTITLE | PSP_USEHEADERSUBTITLE;
    if (page.headerTitleId == 0) pages[i].dwFlags |= PSP_HIDEHEADER;
    // A text id of 0 is not looked up; the string stays empty, and the header is hidden for that
    // page.
    headerTitles[i] = page.headerTitleId ? LoadResString(hResource, page.headerTitleId) : CString();
    headerSubtitles[i] =
        page.headerSubtitleId ? LoadResString(hResource, page.headerSubtitleId) : CString();
    pages[i].hInstance = hResource;
    pages[i].pszTemplate = MAKEINTRESOURCEW(page.idd);
    pages[i].pszTitle = strTitle;
    pages[i].pszHeaderTitle = headerTitles[i];
    pages[i].pszHeaderSubTitle = headerSubtitles[i];
    pages[i].pfnDlgProc = page.proc;
    // Reaches each page inside its record at WM_INITDIALOG, where KeepPageOptions takes it out.
    // The pages borrow the copy; this function owns it.
    pages[i].lParam = reinterpret_cast<LPARAM>(working.get());
  }
  BitmapGuard watermark{LoadBitmapW(hResource, MAKEINTRESOURCEW(IDB_WATERMARK))};
  BitmapGuard headerBitmap{LoadBitmapW(hResource, MAKEINTRESOURCEW(IDB_HEADER))};
  PROPSHEETHEADERW header;
  // The two USEHBM flags make the sheet take bitmap handles instead of resource ids, and
  // PSH_PROPSHEETPAGE makes it read ppsp as an array of records.
  header.dwFlags = PSH_WIZARD97 | PSH_WATERMARK | PSH_USEHBMWATERMARK | PSH_HEADER |
                   PSH_USEHBMHEADER | PSH_WIZARDHASFINISH | PSH_PROPSHEETPAGE | PSH_PROPTITLE;
  header.hwndParent = hParent;
  header.hInstance = hResource;
  header.pszCaption = strTitle;
  header.nPages = static_cast<UINT>(pages.size());
  header.nStartPage = 0;
  header.ppsp = pages.data();
  header.hbmWatermark = watermark.hBitmap;
  header.hbmHeader = headerBitmap.hBitmap;
  INT_PTR nResult = PropertySheetW(&header);
  // With 0 or -1 the working copy is dropped and the live options stay as they were.
  if (nResult > 0) *pLiveOptions = *working;
  log.LogReturn(static_cast<int>(nResult));
  return nResult;
}

INT_PTR WizardWelcomePageProc(HWND hPage, UINT uMsg, WPARAM, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG: {
      KeepPageOptions(hPage, lParam);
      // No way out but Finish: no Cancel button, no close box.
      HWND hSheet = GetParent(hPage);
      // The button and the close box belong to the sheet, not to the page, hence the parent
      // window. Escape can still ask to cancel, which the PSN_QUERYCANCEL refusal covers.
      ShowWindow(GetDlgItem(hSheet, IDCANCEL), SW_HIDE);
      LONG_PTR style = GetWindowLongPtrW(hSheet, GWL_STYLE);
      SetWindowLongPtrW(hSheet, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_SYSMENU));
      SetHeadingFont(hPage, IDC_WELCOME_HEADING);
      return TRUE;
    }
    case WM_DESTROY:
      DeleteHeadingFont(hPage, IDC_WELCOME_HEADING);
      // FALSE lets the default handling of the message go on after the font is freed.
      return FALSE;
    case WM_NOTIFY:
      return ShowOrFinishPageNotify(hPage, lParam, PSWIZB_NEXT | PSWIZB_DISABLEDFINISH);
    default:
      return FALSE;
  }
}

INT_PTR WizardFinishPageProc(HWND hPage, UINT uMsg, WPARAM, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      KeepPageOptions(hPage, lParam);
      SetHeadingFont(hPage, IDC_FINISH_HEADING);
      return TRUE;
    case WM_DESTROY:
      DeleteHeadingFont(hPage, IDC_FINISH_HEADING);
      return FALSE;
    case WM_NOTIFY:
      // Only this page enables Finish, so the wizard cannot be completed before the last page is
      // reached.
      return ShowOrFinishPageNotify(hPage, lParam, PSWIZB_BACK | PSWIZB_FINISH);
    default:
      return FALSE;
  }
}
