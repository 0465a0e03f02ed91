/*
 * Serves the options and the wizard form of one page with the same functions, told apart by a
 * record of control identifiers. Settings go from the page's option set to the controls at
 * WM_INITDIALOG and back when the page is left. The junk-folder names take another path: their
 * dialog edits the page's set directly, and after OK they are copied to the live set at once.
 */
#include "TamberAddIn/Dialogs/JunkPage.h"

#include "Common/Options/COptions.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Prsht.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/JunkFoldersDlg.h"
#include "TamberAddIn/Dialogs/PageSupport.h"

namespace {

// The two templates number the same controls differently. bWizard also selects which sheet context
// is used and whether wizard navigation is handled.
struct JUNK_FORM {
  int idMovedToDeleted, idMovedToJunk, idPgpAll, idPgpEncrypted, idPgpBoth, idJunkFolders;
  bool bWizard;
};
constexpr JUNK_FORM kOptionsForm{1181, 1182, 1188, 1189, 1190, 1216, false};
constexpr JUNK_FORM kWizardForm{1183, 1184, 1187, 1043, 1186, 1205, true};

BOOL OnInitDialog(HWND hPage, LPARAM lParam, const JUNK_FORM& f) {
  COptions* pOptions = KeepPageOptions(hPage, lParam);
  if (pOptions == nullptr) return TRUE;
  CheckDlgButton(hPage, f.idMovedToDeleted,
                 pOptions->IsDeleteMovedToDeletedFolder() ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hPage, f.idMovedToJunk,
                 pOptions->IsDeleteMovedToJunkFolder() ? BST_CHECKED : BST_UNCHECKED);
  // The array index is the stored handling value: 0 all, 1 encrypted, 2 both. On the options form
  // a value of 1 therefore checks button 1189. A value outside 0 to 2 checks none of them.
  const int ids[] = {f.idPgpAll, f.idPgpEncrypted, f.idPgpBoth};
  LONG lHandling = pOptions->GetPGPHandling();
  if (lHandling >= 0 && lHandling <= 2) CheckDlgButton(hPage, ids[lHandling], BST_CHECKED);
  return TRUE;
}

void EditJunkFolders(HWND hPage, const JUNK_FORM& f) {
  SHEET_CONTEXT& context = f.bWizard ? SetupWizardContext() : OptionsSheetContext();
  COptions* pOptions = PageOptions(hPage);
  if (pOptions == nullptr) return;
  JunkFoldersDlg dlg;
  if (dlg.DoModal(hPage, context.hResource, pOptions) != IDOK) return;
  // Only the names are copied here; the page's other settings stay in its own set. They reach the
  // live set without waiting for the sheet's OK, so cancelling the options sheet afterwards does
  // not take them back.
  if (context.pLiveOptions != nullptr) {
    context.pLiveOptions->SetAdditionalJunks(*pOptions->GetAdditionalJunks());
  }
  if (context.pConnect != nullptr) context.pConnect->FillJunkFoldersList();
}

void Store(HWND hPage, const JUNK_FORM& f) {
  COptions* pOptions = PageOptions(hPage);
  if (pOptions == nullptr) return;
  pOptions->SetDeleteMovedToDeletedFolder(IsDlgButtonChecked(hPage, f.idMovedToDeleted) ==
                                          BST_CHECKED);
  pOptions->SetDeleteMovedToJunkFolder(IsDlgButtonChecked(hPage, f.idMovedToJunk) == BST_CHECKED);
  // 2 is the fallback, so the third button needs no test of its own, and a page with no button
  // checked also stores 2.
  LONG lHandling = 2;
  if (IsDlgButtonChecked(hPage, f.idPgpAll) == BST_CHECKED) {
    lHandling = 0;
  } else if (IsDlgButtonChecked(hPage, f.idPgpEncrypted) == BST_CHECKED) {
    lHandling = 1;
  }
  pOptions->SetPGPHandling(lHandling);
}

INT_PTR JunkPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam, const JUNK_FORM& f) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return OnInitDialog(hPage, lParam, f);
    case WM_COMMAND:
      if (LOWORD(wParam) == f.idJunkFolders) EditJunkFolders(hPage, f);
      return TRUE;
    case WM_NOTIFY: {
      UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
      INT_PTR result = FALSE;
      // The wizard's junk page leaves the buttons as the page before set them.
      if (f.bWizard && HandleWizardNavigation(hPage, code, 0, &result)) return result;
      // Storing when the page loses activation keeps the page's set current for the other pages
      // and for the final OK.
      if (code == PSN_KILLACTIVE) {
        Store(hPage, f);
        return AcceptPage(hPage);
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR OptionsJunkPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return JunkPageProc(hPage, uMsg, wParam, lParam, kOptionsForm);
}

INT_PTR WizardJunkPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return JunkPageProc(hPage, uMsg, wParam, lParam, kWizardForm);
}
