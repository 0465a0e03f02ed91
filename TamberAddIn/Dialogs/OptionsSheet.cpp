/*
 * Shows the options property sheet over a working copy of the live options, so the edits its pages
 * store there take effect together on OK. A password query comes first when one is in use. The
 * sheet context then hands the pages the live set, the stores tree and the connect object, and is
 * cleared again on return. The result is 0 without options, 1 after OK and 2 otherwise.
 */
#include "TamberAddIn/Dialogs/OptionsSheet.h"

#include <array>
#include <memory>

#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/Prsht.h"
#include "TamberAddIn/Dialogs/DatesPage.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"
#include "TamberAddIn/Dialogs/FoldersPage.h"
#include "TamberAddIn/Dialogs/JunkPage.h"
#include "TamberAddIn/Dialogs/LocationPage.h"
#include "TamberAddIn/Dialogs/PageSupport.h"
#include "TamberAddIn/Dialogs/QueryPasswordDlg.h"
#include "TamberAddIn/Dialogs/SecurityPage.h"

namespace {

constexpr UINT IDS_OPTIONS_CAPTION = 144;

struct PAGE_ENTRY {
  int idd;
  UINT titleId;
  DLGPROC proc;
};

// Each row gives the template, the title string and the procedure of a page; the row order is the
// tab order.
constexpr std::array<PAGE_ENTRY, 5> kPages = {{
    {122, 136, OptionsLocationPageProc},
    {129, 139, OptionsFoldersPageProc},
    {125, 141, OptionsDatesPageProc},
    {1195, 273, OptionsJunkPageProc},
    {131, 154, OptionsSecurityPageProc},
}};

// Clears the sheet's context on every way out.
struct ContextGuard {
  ~ContextGuard() { OptionsSheetContext() = SHEET_CONTEXT{}; }
};

}  // namespace

int ShowOptionsSheet(HWND hParent, HINSTANCE hResource, COptions* pLiveOptions,
                     const CFolderTree& storesTree, CConnect* pConnect) {
  LOGGER::CBWFuncLog log(u"ShowOptionsSheet");
  if (pLiveOptions == nullptr) return 0;
  // Asked before the context is filled, so a refusal returns with nothing set up.
  if (pLiveOptions->IsUsingAccessPassword() &&
      ShowQueryPasswordDlg(hResource, hParent, pLiveOptions) != IDOK) {
    return 2;
  }
  SHEET_CONTEXT& context = OptionsSheetContext();
  ContextGuard guard;
  context.hResource = hResource;
  context.pLiveOptions = pLiveOptions;
  context.pStoresTree = &storesTree;
  context.pConnect = pConnect;
  context.bCheckSpace = FALSE;

  // Every page gets this same copy through its lParam, so what one page stores the others can
  // read.
  auto working = std::make_unique<COptions>(pLiveOptions->Snapshot());
  // The page records keep only pointers to the title text, so the strings must live until
  // PropertySheetW returns.
  std::array<CString, kPages.size()> titles;
  std::array<PROPSHEETPAGEW, kPages.size()> pages{};
  for (size_t i = 0; i < kPages.size(); ++i) {
    titles[i] = LoadResString(hResource, kPages[i].titleId);
    pages[i].dwFlags = PSP_USETITLE;
    pages[i].hInstance = hResource;
    pages[i].pszTemplate = MAKEINTRESOURCEW(kPages[i].idd);
    pages[i].pszTitle = titles[i];
    pages[i].pfnDlgProc = kPages[i].proc;
    pages[i].lParam = reinterpret_cast<LPARAM>(working.get());
  }
  CString strCaption = LoadResString(hResource, IDS_OPTIONS_CAPTION);
  PROPSHEETHEADERW header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP;
  header.hwndParent = hParent;
  header.hInstance = hResource;
  header.pszCaption = strCaption;
  header.nPages = static_cast<UINT>(pages.size());
  header.nStartPage = 0;
  header.ppsp = pages.data();
  // Cancel gives 0 and a failure to show the sheet -1; both leave the live options unassigned and
  // return 2.
  if (PropertySheetW(&header) > 0) {
    // One assignment under the live set's lock: a run sees the old or the new options.
    *pLiveOptions = *working;
    return 1;
  }
  return 2;
}
