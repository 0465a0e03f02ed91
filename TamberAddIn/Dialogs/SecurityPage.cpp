/*
 * Edits the access password and the logging switch in the working copy, and deletes archived data
 * on request. Both page procedures receive the working copy at WM_INITDIALOG and write to it when
 * the page is left (PSN_KILLACTIVE), once the typed pair has passed its checks. Deletion is
 * different: it acts at once on the files and on the live options, whatever button later closes
 * the sheet. It depends on a strict order of confirming, pausing the web search, stopping the
 * runs, dropping the index and only then removing files.
 */
#include "TamberAddIn/Dialogs/SecurityPage.h"

#include <array>
#include <filesystem>
#include <vector>

#include "Common/Options/COptions.h"
#include "Common/Utility/CUtility.h"
#include "Common/Xml/CXMLDocument.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Prsht.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/Processes.h"
#include "Platform/Win32/Time.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/PageSupport.h"
#include "TamberAddIn/Dialogs/WebSearchControl.h"

namespace {

// Options form.
constexpr int IDC_USE_PASSWORD = 1060;
constexpr int IDC_PASSWORD = 1061;
constexpr int IDC_PASSWORD_AGAIN = 1062;
constexpr int IDC_PASSWORD_LABEL = 1063;
constexpr int IDC_PASSWORD_AGAIN_LABEL = 1064;
constexpr int IDC_LOGGING = 1071;
constexpr int IDC_DELETE_DATA = 1059;
constexpr int IDC_LOG_FOLDER = 1173;
// Wizard form.
constexpr int IDC_WIZ_USE_PASSWORD = 1065;
constexpr int IDC_WIZ_PASSWORD = 1066;
constexpr int IDC_WIZ_PASSWORD_AGAIN = 1067;
constexpr int IDC_WIZ_PASSWORD_LABEL = 1068;
constexpr int IDC_WIZ_PASSWORD_AGAIN_LABEL = 1201;

constexpr UINT IDS_CONFIRM_DELETE = 158;
constexpr UINT IDS_PASSWORD_EMPTY = 168;
constexpr UINT IDS_STOP_MANUAL_RUN = 220;
constexpr UINT IDS_DELETE_FAILED = 280;
constexpr UINT IDS_DATA_DELETED = 282;

// Long enough for a run to finish its message and batch; a run that does not stop by then keeps
// its data, and nothing is deleted under it.
constexpr DWORD kRunStopLimitMs = 60000;
constexpr int kSignatureBytes = 32;

void EnableAccessPasswordControls(HWND hPage, BOOL bEnable) {
  EnableItems(hPage,
              {IDC_PASSWORD_LABEL, IDC_PASSWORD_AGAIN_LABEL, IDC_PASSWORD, IDC_PASSWORD_AGAIN},
              bEnable);
}

void EnableWizardPasswordControls(HWND hPage, BOOL bEnable) {
  EnableItems(hPage,
              {IDC_WIZ_PASSWORD_LABEL, IDC_WIZ_PASSWORD_AGAIN_LABEL, IDC_WIZ_PASSWORD,
               IDC_WIZ_PASSWORD_AGAIN},
              bEnable);
}

// Picks out the numbered archive files: "12" passes, while an empty name, "12.tmp" and "GUID.dat"
// do not.
bool IsDecimalName(const CString& strName) {
  if (strName.IsEmpty()) return false;
  for (char16_t c : strName.str()) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

BOOL OptionsSecurityPage_OnInitDialog(HWND hPage, LPARAM lParam) {
  COptions* pOptions = KeepPageOptions(hPage, lParam);
  // Without options the page still opens, but its controls are left as the template has them.
  if (pOptions == nullptr) return TRUE;
  BOOL bUse = pOptions->IsUsingAccessPassword();
  CheckDlgButton(hPage, IDC_USE_PASSWORD, bUse ? BST_CHECKED : BST_UNCHECKED);
  EnableAccessPasswordControls(hPage, bUse);
  CheckDlgButton(hPage, IDC_LOGGING, pOptions->IsLoggingEnabled() ? BST_CHECKED : BST_UNCHECKED);
  // The stored form in both boxes: a page left untouched keeps it.
  CString strStored = pOptions->GetAccessPassword();
  SetDlgItemTextW(hPage, IDC_PASSWORD, strStored);
  SetDlgItemTextW(hPage, IDC_PASSWORD_AGAIN, strStored);
  return TRUE;
}

// The folder comes from the connection in the sheet's context, so the button does nothing when
// there is none.
void OpenLogFolder() {
  CConnect* pConnect = OptionsSheetContext().pConnect;
  if (pConnect == nullptr) return;
  SHELLEXECUTEINFOW info;
  info.lpVerb = u"open";
  info.lpFile = pConnect->m_strLogFolder;
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteExW(&info);
}

// Removes |pszFolder| when nothing is left in it.
void RemoveIfEmpty(const CString& strFolder) { RemoveDirectoryW(strFolder); }

void DeleteArchivedDataCommand(HWND hPage) {
  LOGGER::CBWFuncLog log(u"OptionsSecurityPage::DeleteArchivedData");
  SHEET_CONTEXT& context = OptionsSheetContext();
  COptions* pOptions = PageOptions(hPage);
  if (pOptions == nullptr || context.pConnect == nullptr) return;
  CConnect& connect = *context.pConnect;
  // Asked before anything is paused or stopped, so an answer other than Yes leaves everything
  // running.
  if (PageMessage(hPage, IDS_CONFIRM_DELETE, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  // Started again on every way out below, once stopped.
  CWebSearchPause webSearch(connect.m_strModulePath, hPage);
  // An automatic run is told to stop without a further question; a manual run, which the user
  // started, needs consent first, and without it nothing is deleted.
  if (connect.m_bActiveAutoRun) connect.StopArchiving();
  if (connect.m_bActiveManualRun) {
    if (PageMessage(hPage, IDS_STOP_MANUAL_RUN, MB_YESNO) != IDYES) return;
    connect.StopArchiving();
  }
  // Asking a run to stop does not mean it has stopped, so the files are left alone until both
  // activity flags are down.
  if (!WaitForRunsToStop(connect, kRunStopLimitMs)) {
    BWLOG_CONDITION(log, u"the run did not stop", LOGGER::SEVERITY_FAILURE);
    PageMessage(hPage, IDS_DELETE_FAILED);
    return;
  }
  // Dropped before its files are deleted: an index object kept here could hold them open or go on
  // describing messages that are gone.
  connect.m_pIndex.reset();
  CString strLocation = pOptions->GetArchiveLocation();
  switch (DeleteArchiveData(hPage, strLocation)) {
    case 1:
      // RemoveDirectoryW removes only empty folders, so "Data" has to go before its parent, and a
      // location that still holds other files stays.
      RemoveIfEmpty(strLocation + u"\\Data");
      RemoveIfEmpty(strLocation);
      // Both copies are marked. The live one keeps the mark if the sheet is cancelled, and the
      // working one keeps OK from overwriting it with the old value.
      if (context.pLiveOptions != nullptr) context.pLiveOptions->SetDataDeleted(TRUE);
      pOptions->SetDataDeleted(TRUE);
      PageMessage(hPage, IDS_DATA_DELETED, MB_OK | MB_ICONINFORMATION);
      break;
    case 0:
      PageMessage(hPage, IDS_DELETE_FAILED);
      break;
    default:
      break;
  }
}

// The checks of the options form when the page is left.
INT_PTR OptionsSecurityPage_OnKillActive(HWND hPage) {
  COptions* pOptions = PageOptions(hPage);
  if (pOptions == nullptr) return AcceptPage(hPage);
  CString strPassword = GetItemText(hPage, IDC_PASSWORD);
  CString strAgain = GetItemText(hPage, IDC_PASSWORD_AGAIN);
  if (IsDlgButtonChecked(hPage, IDC_USE_PASSWORD) == BST_CHECKED) {
    // The boxes start with the stored form, which is no password to measure.
    bool bNew = strPassword != pOptions->GetAccessPassword();
    // The length check is skipped for untouched boxes, because the Base64 text of 32 bytes has 44
    // characters and would fail the limit of 31.
    if (!CheckSecretPair(hPage, {IDC_PASSWORD, IDC_PASSWORD_AGAIN, IDS_PASSWORD_EMPTY, true},
                         strPassword, strAgain, bNew)) {
      return RefusePage(hPage);
    }
    // Only a changed text is signed. Signing the stored text again would produce the signature of
    // a signature, and the real password would no longer match.
    if (bNew) pOptions->SetAccessPassword(AccessPasswordSignatureText(strPassword));
    pOptions->SetUsingAccessPassword(TRUE);
  } else {
    // Only the switch is turned off; the stored signature stays and fills the boxes the next time
    // the page opens.
    pOptions->SetUsingAccessPassword(FALSE);
  }
  // Reached only after the password checks, so a refused page leaves the logging option unchanged
  // too.
  pOptions->SetLoggingEnabled(IsDlgButtonChecked(hPage, IDC_LOGGING) == BST_CHECKED);
  return AcceptPage(hPage);
}

INT_PTR WizardAccessPasswordPage_OnKillActive(HWND hPage) {
  COptions* pOptions = PageOptions(hPage);
  if (pOptions == nullptr) return AcceptPage(hPage);
  BOOL bUse = IsDlgButtonChecked(hPage, IDC_WIZ_USE_PASSWORD) == BST_CHECKED;
  if (bUse) {
    CString strPassword = GetItemText(hPage, IDC_WIZ_PASSWORD);
    CString strAgain = GetItemText(hPage, IDC_WIZ_PASSWORD_AGAIN);
    // The last flag makes a filled first box over an empty second one a mismatch (message 191).
    // The length rule applies here without exception, as the boxes are not filled with the stored
    // form.
    if (!CheckSecretPair(
            hPage, {IDC_WIZ_PASSWORD, IDC_WIZ_PASSWORD_AGAIN, IDS_PASSWORD_EMPTY, false, true},
            strPassword, strAgain)) {
      return RefusePage(hPage);
    }
    if (strPassword != pOptions->GetAccessPassword()) {
      pOptions->SetAccessPassword(AccessPasswordSignatureText(strPassword));
    }
  }
  // Written for both states of the box, so going back and unchecking it undoes an earlier choice,
  // though a signature already stored remains.
  pOptions->SetUsingAccessPassword(bUse);
  return AcceptPage(hPage);
}

}  // namespace

CString AccessPasswordSignatureText(const char16_t* pszPassword) {
  std::array<BYTE, kSignatureBytes> signature{};
  CUtility::GetPasswordSignature(pszPassword, signature.data(), kSignatureBytes);
  return CXMLDocument::EncodeBase64(signature.data(), kSignatureBytes);
}

// Counts its own sleeps, not clock time, so the limit is rounded up to whole steps: with 250 ms it
// looks at 0, 100, 200 and 300 ms and gives up at the last. A limit of 0 looks once without
// sleeping or raising a flag.
BOOL WaitForRunsToStop(CConnect& connect, DWORD dwLimitMs) {
  constexpr DWORD kStepMs = 100;
  for (DWORD dwWaited = 0;; dwWaited += kStepMs) {
    // Both flags are read once per step, so the test and the stop requests below act on the same
    // reading.
    BOOL bAuto = connect.m_bActiveAutoRun;
    BOOL bManual = connect.m_bActiveManualRun;
    if (!bAuto && !bManual) return TRUE;
    // Tested after the activity check, so a run that ended during the last sleep still counts as
    // stopped.
    if (dwWaited >= dwLimitMs) return FALSE;
    // A run that began after the stop request is asked too.
    if (bAuto) connect.m_bStopAutoRun = TRUE;
    if (bManual) connect.m_bStopManualRun = TRUE;
    Sleep(kStepMs);
  }
}

// Lists all the files first and deletes them afterwards, in list order. A null or empty location
// counts as nothing to delete and gives 1. The caller must already have stopped the runs and
// released the index, as neither is checked here.
int DeleteArchiveData(HWND, const char16_t* pszLocation) {
  if (pszLocation == nullptr || *pszLocation == 0) return 1;
  CString strLocation(pszLocation);
  CString strData = strLocation + u"\\Data";
  // The journals of batches in flight first: a journal that outlived its archive would be
  // replayed against the next one, naming rows of other messages.
  std::vector<CString> paths;
  for (const std::filesystem::path& journal :
       CBatchJournalFile::JournalFiles(platform::ToFsPath(strData.str())))
    paths.push_back(platform::FromFsPath(journal));
  CUtility::GetIndexFilesInFolder(strLocation, paths);
  // Every numbered file, wherever the numbering has gaps: none may outlive the deletion.
  std::vector<CString> names;
  CUtility::GetFilesInFolder(strData, names);
  for (const CString& strName : names) {
    if (IsDecimalName(strName)) paths.push_back(strData + u"\\" + strName);
  }
  CString strGuid = strData + u"\\GUID.dat";
  if (PathFileExistsW(strGuid)) paths.push_back(strGuid);
  int nResult = 1;
  for (const CString& strPath : paths) {
    // A file that is already gone counts as deleted. One that stays turns the result to 0, but the
    // loop goes on so that the rest are still removed.
    if (!DeleteFileW(strPath) && PathFileExistsW(strPath)) nResult = 0;
  }
  return nResult;
}

INT_PTR OptionsSecurityPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return OptionsSecurityPage_OnInitDialog(hPage, lParam);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_USE_PASSWORD:
          // A click has already changed the box when this arrives, so its current state decides
          // whether the password fields can be used.
          EnableAccessPasswordControls(hPage,
                                       IsDlgButtonChecked(hPage, IDC_USE_PASSWORD) == BST_CHECKED);
          break;
        case IDC_LOG_FOLDER:
          OpenLogFolder();
          break;
        case IDC_DELETE_DATA:
          DeleteArchivedDataCommand(hPage);
          break;
        default:
          break;
      }
      return TRUE;
    case WM_NOTIFY:
      if (reinterpret_cast<const NMHDR*>(lParam)->code == PSN_KILLACTIVE) {
        return OptionsSecurityPage_OnKillActive(hPage);
      }
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR WizardAccessPasswordPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      // Starts unchecked whatever the option set holds: leaving it so switches the password off.
      KeepPageOptions(hPage, lParam);
      CheckDlgButton(hPage, IDC_WIZ_USE_PASSWORD, BST_UNCHECKED);
      // Matches the unchecked box, since setting the check from code sends no click that would do
      // it.
      EnableWizardPasswordControls(hPage, FALSE);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_WIZ_USE_PASSWORD) {
        EnableWizardPasswordControls(
            hPage, IsDlgButtonChecked(hPage, IDC_WIZ_USE_PASSWORD) == BST_CHECKED);
      }
      return TRUE;
    case WM_NOTIFY: {
      UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
      INT_PTR result = FALSE;
      // The shared notices are answered first; of the remaining ones only PSN_KILLACTIVE matters,
      // and that is where the password is checked and stored.
      if (HandleWizardNavigation(hPage, code, PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH,
                                 &result)) {
        return result;
      }
      return code == PSN_KILLACTIVE ? WizardAccessPasswordPage_OnKillActive(hPage) : FALSE;
    }
    default:
      return FALSE;
  }
}
