/*
 * Edits the archive location and its passcode on an options page and a wizard page, both backed by
 * the option set passed in at WM_INITDIALOG. The options page validates and stores when it is
 * left, and does the work that touches the archive on apply, using the change flag kept in the
 * connect object. The wizard page validates on Next and stores separately when left. Both test a
 * passcode against the key of an archive that already exists at the location. The confirm dialog
 * stands between a held passcode and its replacement.
 */
#include "TamberAddIn/Dialogs/LocationPage.h"

#include "Common/Utility/CUtility.h"
#include "Platform/Ui/CommonDialogs.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Prsht.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"
#include "TamberAddIn/Dialogs/PageSupport.h"

namespace {

// Options form.
constexpr int IDC_LOCATION_TEXT = 1017;
constexpr int IDC_SECURE = 1018;
constexpr int IDC_PASSCODE_LABEL = 1019;
constexpr int IDC_PASSCODE = 1020;
constexpr int IDC_CHANGE_LOCATION = 1021;
constexpr int IDC_PASSCODE_AGAIN = 1023;
constexpr int IDC_PASSCODE_AGAIN_LABEL = 1025;
// Wizard form.
constexpr int IDC_WIZ_LOCATION = 1005;
constexpr int IDC_WIZ_SECURE = 1007;
constexpr int IDC_WIZ_PASSCODE = 1008;
constexpr int IDC_WIZ_PASSCODE_LABEL = 1009;
constexpr int IDC_WIZ_BROWSE = 1016;
constexpr int IDC_WIZ_PASSCODE_AGAIN = 1046;
constexpr int IDC_WIZ_PASSCODE_AGAIN_LABEL = 1047;
// Confirm-passcode dialog.
constexpr int IDD_CONFIRM_PASSCODE = 161;
constexpr int IDC_CONFIRM_PASSCODE = 1174;

constexpr UINT IDS_NO_LOCATION = 103;
constexpr UINT IDS_WIZ_PASSCODE_EMPTY = 105;
constexpr UINT IDS_BROWSE_TITLE = 107;
constexpr UINT IDS_PASSCODE_EMPTY = 113;
constexpr UINT IDS_NOT_ENOUGH_SPACE = 179;
constexpr UINT IDS_PASSWORD_EMPTY = 195;
constexpr UINT IDS_PASSWORD_WRONG = 196;
constexpr UINT IDS_SPACE_MAY_BE_SHORT = 217;
constexpr UINT IDS_REKEY_FAILED = 296;
constexpr UINT IDS_PASSCODE_DOES_NOT_OPEN = 297;
constexpr UINT IDS_ROOT_FOLDER = 301;
constexpr UINT IDS_RELATIVE_PATH = 303;

// Both codes are accepted wherever they are compared here: with no database or no stored key there
// is nothing the passcode could contradict.
constexpr int kNoConfigDatabase = -52;
constexpr int kNoKeyStored = -53;

// The dialog's one creation parameter carries the option set, so the module that holds its message
// texts travels here. It is set before each showing.
HINSTANCE g_hConfirmRes = nullptr;

BOOL HasConfigDatabase(const CString& strLocation) {
  // Tests only that the path exists; nothing is opened or read.
  return PathFileExistsW(strLocation + u"\\Data\\conf");
}

// The typed passcode opens the archive key already stored at |strLocation|, or there is none.
BOOL PasscodeOpensArchive(const CString& strLocation, const CString& strPasscode) {
  BOOL bTested = FALSE;
  int nResult = CConnect::IsThisTheCorrectEncryptionKey(strLocation, strPasscode, &bTested);
  // A result of 1 counts only together with bTested, so 1 with bTested still FALSE is refused, as
  // is any other code.
  return nResult == kNoKeyStored || nResult == kNoConfigDatabase || (nResult == 1 && bTested);
}

// ---- options form

void EnableOptionsPasscode(HWND hPage, BOOL bEnable) {
  EnableItems(hPage,
              {IDC_PASSCODE, IDC_PASSCODE_LABEL, IDC_PASSCODE_AGAIN, IDC_PASSCODE_AGAIN_LABEL},
              bEnable);
}

BOOL OptionsLocationPage_OnInitDialog(HWND hPage, LPARAM lParam) {
  COptions* pOptions = KeepPageOptions(hPage, lParam);
  if (pOptions == nullptr) return TRUE;
  SetDlgItemTextW(hPage, IDC_LOCATION_TEXT, pOptions->GetArchiveLocation());
  CheckDlgButton(hPage, IDC_SECURE, pOptions->IsSecure() ? BST_CHECKED : BST_UNCHECKED);
  EnableOptionsPasscode(hPage, pOptions->IsSecure());
  CString strPasscode = pOptions->GetPasscode();
  // With no passcode held, both boxes are left as the template made them. Otherwise both get the
  // same text, so an untouched page passes the pair check.
  if (!strPasscode.IsEmpty()) {
    SetDlgItemTextW(hPage, IDC_PASSCODE, strPasscode);
    SetDlgItemTextW(hPage, IDC_PASSCODE_AGAIN, strPasscode);
  }
  return TRUE;
}

void OptionsLocationPage_OnCommand(HWND hPage, int id) {
  switch (id) {
    case IDC_SECURE:
      EnableOptionsPasscode(hPage, IsDlgButtonChecked(hPage, IDC_SECURE) == BST_CHECKED);
      return;
    case IDC_CHANGE_LOCATION: {
      SHEET_CONTEXT& context = OptionsSheetContext();
      COptions* pOptions = PageOptions(hPage);
      if (context.pLiveOptions == nullptr || pOptions == nullptr) return;
      // The dialog works on the live set, so its outcome must be copied into the page's set.
      // Without that, the assignment of the working copy on the sheet's OK would put the former
      // location back.
      if (ShowChangeArchiveLocationDlg(context.hResource, hPage, context.pLiveOptions) == 1) {
        pOptions->SetArchiveLocation(context.pLiveOptions->GetArchiveLocation());
        pOptions->SetDataDeleted(context.pLiveOptions->IsDataDeleted());
        SetDlgItemTextW(hPage, IDC_LOCATION_TEXT, pOptions->GetArchiveLocation());
        // Makes the apply step compare the free space at the new location with what the selected
        // folders need.
        context.bCheckSpace = TRUE;
      }
      return;
    }
    default:
      return;
  }
}

INT_PTR OptionsLocationPage_OnKillActive(HWND hPage) {
  COptions* pOptions = PageOptions(hPage);
  if (pOptions == nullptr) return AcceptPage(hPage);
  CString strPasscode = GetItemText(hPage, IDC_PASSCODE);
  CString strAgain = GetItemText(hPage, IDC_PASSCODE_AGAIN);
  BOOL bSecure = IsDlgButtonChecked(hPage, IDC_SECURE) == BST_CHECKED;
  // With the box clear the passcode boxes are not looked at, and the set keeps the passcode it
  // held.
  if (bSecure) {
    if (!CheckSecretPair(hPage, {IDC_PASSCODE, IDC_PASSCODE_AGAIN, IDS_PASSCODE_EMPTY, false},
                         strPasscode, strAgain)) {
      return RefusePage(hPage);
    }
    // The comparison is with the page's own set, so one change is confirmed once. With "a" held
    // and "b" typed the dialog asks; "b" is then stored, and leaving the page again with "b" does
    // not ask.
    CString strHeld = pOptions->GetPasscode();
    if (!strHeld.IsEmpty() && strHeld != strPasscode &&
        ShowConfirmPasscodeDlg(hPage, pOptions) != IDOK) {
      return RefusePage(hPage);
    }
  }
  SHEET_CONTEXT& context = OptionsSheetContext();
  if (context.pConnect != nullptr && context.pLiveOptions != nullptr) {
    // Compared with the live passcode, because the page's set may already hold the new one from an
    // earlier visit. The flag is worked out afresh at each leaving, so typing the live passcode
    // back clears it.
    context.pConnect->m_bPasscodeChanged =
        bSecure && strPasscode != context.pLiveOptions->GetPasscode() ? TRUE : FALSE;
  }
  pOptions->SetSecure(bSecure);
  if (bSecure) pOptions->SetPasscode(strPasscode);
  return AcceptPage(hPage);
}

// OK: every check first, the re-keying last, so that nothing refuses after the archive's key
// has been stored for the new passcode.
INT_PTR OptionsLocationPage_OnApply(HWND hPage) {
  SHEET_CONTEXT& context = OptionsSheetContext();
  COptions* pOptions = PageOptions(hPage);
  if (pOptions == nullptr || context.pLiveOptions == nullptr) return AcceptPage(hPage);
  COptions& live = *context.pLiveOptions;
  // TRUE only with a connect object present, which is why the re-keying below uses the pointer
  // without testing it again.
  BOOL bPasscodeChanged = context.pConnect != nullptr && context.pConnect->m_bPasscodeChanged;
  CString strLivePasscode = live.GetPasscode();
  CString strNewPasscode = pOptions->GetPasscode();
  CString strLocation = pOptions->GetArchiveLocation();
  // With no live passcode there is no old one to re-key from. If a database already exists at the
  // location, the new passcode has to fit its key as it stands, so it is tested and the re-keying
  // is skipped.
  BOOL bFirstPasscodeOnArchive =
      bPasscodeChanged && strLivePasscode.IsEmpty() && HasConfigDatabase(strLocation);
  if (bFirstPasscodeOnArchive && !PasscodeOpensArchive(strLocation, strNewPasscode)) {
    // The live passcode is empty in this branch, so this takes the rejected one out of the page's
    // set. The next try is then not asked to confirm a passcode that was never accepted.
    pOptions->SetPasscode(strLivePasscode);
    PageMessage(hPage, IDS_PASSCODE_DOES_NOT_OPEN, MB_OK | MB_ICONSTOP);
    SetFocus(GetDlgItem(hPage, IDC_PASSCODE));
    return RefusePage(hPage, PSNRET_INVALID);
  }
  if (context.bCheckSpace) {
    ULONGLONG ullFree = CUtility::GetDeviceFreeSpace(live.GetArchiveLocation());
    BOOL bAll = pOptions->IsAllFolders();
    ULONGLONG ullNeeded = NeededArchiveBytes(*pOptions->GetSelectedFolders(), bAll);
    // A shortage refuses OK only when all folders are to be archived. For a selection of folders
    // it is a warning, and the apply goes on.
    if (IsSpaceShort(ullNeeded, ullFree)) {
      if (bAll) {
        PageMessage(hPage, IDS_NOT_ENOUGH_SPACE, MB_OK | MB_ICONSTOP);
        return RefusePage(hPage, PSNRET_INVALID);
      }
      PageMessage(hPage, IDS_SPACE_MAY_BE_SHORT, MB_OK | MB_ICONEXCLAMATION);
    }
  }
  if (bPasscodeChanged && !bFirstPasscodeOnArchive) {
    int nResult = context.pConnect->UpdateUserPasscode(strLivePasscode, strNewPasscode);
    // 1 and the two codes for nothing to re-key let the sheet close; any other result keeps it
    // open.
    if (nResult != 1 && nResult != kNoKeyStored && nResult != kNoConfigDatabase) {
      PageMessage(hPage, IDS_REKEY_FAILED, MB_OK | MB_ICONSTOP);
      return RefusePage(hPage, PSNRET_INVALID);
    }
    // Re-keyed: pressing OK again after a later refusal must not re-key twice.
    context.pConnect->m_bPasscodeChanged = FALSE;
  }
  return AcceptPage(hPage);
}

// ---- wizard form

void EnableWizardPasscode(HWND hPage, BOOL bEnable) {
  EnableItems(hPage,
              {IDC_WIZ_PASSCODE, IDC_WIZ_PASSCODE_LABEL, IDC_WIZ_PASSCODE_AGAIN,
               IDC_WIZ_PASSCODE_AGAIN_LABEL},
              bEnable);
}

BOOL WizardLocationPage_OnInitDialog(HWND hPage, LPARAM lParam) {
  COptions* pOptions = KeepPageOptions(hPage, lParam);
  if (pOptions == nullptr) return TRUE;
  SetDlgItemTextW(hPage, IDC_WIZ_LOCATION, pOptions->GetArchiveLocation());
  CheckDlgButton(hPage, IDC_WIZ_SECURE, pOptions->IsSecure() ? BST_CHECKED : BST_UNCHECKED);
  EnableWizardPasscode(hPage, pOptions->IsSecure());
  CString strPasscode = pOptions->GetPasscode();
  if (!strPasscode.IsEmpty()) {
    SetDlgItemTextW(hPage, IDC_WIZ_PASSCODE, strPasscode);
    SetDlgItemTextW(hPage, IDC_WIZ_PASSCODE_AGAIN, strPasscode);
  }
  return TRUE;
}

void BrowseForLocation(HWND hPage) {
  CString strTitle = LoadResString(SetupWizardContext().hResource, IDS_BROWSE_TITLE);
  // The shell writes the chosen folder's display name here and expects room for MAX_PATH
  // characters. The path itself is fetched separately from the returned list.
  char16_t szName[MAX_PATH] = {};
  BROWSEINFOW info;
  info.hwndOwner = hPage;
  info.pszDisplayName = szName;
  info.lpszTitle = strTitle;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE pList = SHBrowseForFolderW(&info);
  if (pList == nullptr) return;
  char16_t szPath[MAX_PATH] = {};
  if (SHGetPathFromIDListW(pList, szPath)) SetDlgItemTextW(hPage, IDC_WIZ_LOCATION, szPath);
  // The caller owns the list the shell returns, so it is freed even when it has no file-system
  // path and the location box stays as it was.
  ILFree(pList);
}

// Reads the controls and not the option set, so the result does not depend on whether the page has
// been stored yet. It changes no option; each failed check shows its message and keeps the wizard
// on this page.
INT_PTR WizardLocationPage_OnWizNext(HWND hPage) {
  CString strLocation = GetItemText(hPage, IDC_WIZ_LOCATION);
  if (strLocation.IsEmpty()) {
    PageMessage(hPage, IDS_NO_LOCATION);
    return RefusePage(hPage, -1);
  }
  // Must come before the relative check: "C:" counts as relative too, and this order gives it the
  // message about root folders.
  if (IsRootFolderPath(strLocation)) {
    PageMessage(hPage, IDS_ROOT_FOLDER);
    return RefusePage(hPage, -1);
  }
  if (IsRelativeFolderPath(strLocation)) {
    PageMessage(hPage, IDS_RELATIVE_PATH);
    return RefusePage(hPage, -1);
  }
  // Without a passcode the location alone decides, and an archive already there is not tested.
  if (IsDlgButtonChecked(hPage, IDC_WIZ_SECURE) != BST_CHECKED) return AcceptPage(hPage);
  CString strPasscode = GetItemText(hPage, IDC_WIZ_PASSCODE);
  CString strAgain = GetItemText(hPage, IDC_WIZ_PASSCODE_AGAIN);
  if (!CheckSecretPair(hPage,
                       {IDC_WIZ_PASSCODE, IDC_WIZ_PASSCODE_AGAIN, IDS_WIZ_PASSCODE_EMPTY, true},
                       strPasscode, strAgain)) {
    return RefusePage(hPage, -1);
  }
  if (HasConfigDatabase(strLocation) && !PasscodeOpensArchive(strLocation, strPasscode)) {
    PageMessage(hPage, IDS_PASSCODE_DOES_NOT_OPEN, MB_OK | MB_ICONSTOP);
    SetFocus(GetDlgItem(hPage, IDC_WIZ_PASSCODE));
    return RefusePage(hPage, -1);
  }
  return AcceptPage(hPage);
}

// Stores what is typed without judging it, so leaving by Back keeps an unfinished entry. The
// passcode is stored only while the box is checked.
INT_PTR WizardLocationPage_OnKillActive(HWND hPage) {
  COptions* pOptions = PageOptions(hPage);
  if (pOptions == nullptr) return AcceptPage(hPage);
  pOptions->SetArchiveLocation(GetItemText(hPage, IDC_WIZ_LOCATION));
  BOOL bSecure = IsDlgButtonChecked(hPage, IDC_WIZ_SECURE) == BST_CHECKED;
  pOptions->SetSecure(bSecure);
  if (bSecure) pOptions->SetPasscode(GetItemText(hPage, IDC_WIZ_PASSCODE));
  return AcceptPage(hPage);
}

}  // namespace

// Slashes are unified first, so "C:\" and "C:/" compare alike. "/", "C:" and "C:\" are roots;
// "C:\Mail" has more than three characters and is not. Null and empty text give FALSE, and the
// character before the colon is not checked.
BOOL IsRootFolderPath(const char16_t* pszPath) {
  std::u16string path(pszPath != nullptr ? pszPath : u"");
  for (char16_t& c : path) {
    if (c == u'\\') c = u'/';
  }
  if (path == u"/") return TRUE;
  bool bDrive = path.size() >= 2 && path[1] == u':';
  return bDrive && (path.size() == 2 || (path.size() == 3 && path[2] == u'/')) ? TRUE : FALSE;
}

// A leading slash of either kind counts as rooted, which lets network paths such as
// "\\server\share" through. A drive needs a slash after its colon: "C:\Mail" is rooted, but
// "C:Mail" is relative because its third character is "M". Null and empty text count as relative.
BOOL IsRelativeFolderPath(const char16_t* pszPath) {
  std::u16string_view path(pszPath != nullptr ? pszPath : u"");
  if (path.empty()) return TRUE;
  if (path[0] == u'/' || path[0] == u'\\') return FALSE;
  bool bDriveRooted = path.size() >= 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
  return bDriveRooted ? FALSE : TRUE;
}

INT_PTR OptionsLocationPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return OptionsLocationPage_OnInitDialog(hPage, lParam);
    case WM_COMMAND:
      OptionsLocationPage_OnCommand(hPage, LOWORD(wParam));
      return TRUE;
    case WM_NOTIFY:
      switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
        case PSN_KILLACTIVE:
          return OptionsLocationPage_OnKillActive(hPage);
        case PSN_APPLY:
          return OptionsLocationPage_OnApply(hPage);
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

INT_PTR WizardLocationPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return WizardLocationPage_OnInitDialog(hPage, lParam);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_WIZ_SECURE:
          EnableWizardPasscode(hPage, IsDlgButtonChecked(hPage, IDC_WIZ_SECURE) == BST_CHECKED);
          break;
        case IDC_WIZ_BROWSE:
          BrowseForLocation(hPage);
          break;
        default:
          break;
      }
      return TRUE;
    case WM_NOTIFY: {
      UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
      INT_PTR result = FALSE;
      // Codes the helper deals with end here with the result it set; the rest go on to the page's
      // own validation and storing.
      if (HandleWizardNavigation(hPage, code, PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH,
                                 &result)) {
        return result;
      }
      if (code == PSN_WIZNEXT) return WizardLocationPage_OnWizNext(hPage);
      if (code == PSN_KILLACTIVE) return WizardLocationPage_OnKillActive(hPage);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

INT_PTR ShowConfirmPasscodeDlg(HWND hParent, COptions* pOptions) {
  HINSTANCE hResource = OptionsSheetContext().hResource;
  g_hConfirmRes = hResource;
  return DialogBoxParamW(hResource, MAKEINTRESOURCEW(IDD_CONFIRM_PASSCODE), hParent,
                         ConfirmPasscodeDlgProc, reinterpret_cast<LPARAM>(pOptions));
}

INT_PTR ConfirmPasscodeDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      // Only WM_INITDIALOG carries the option set, so it is kept in the dialog's user slot for the
      // later WM_COMMAND.
      SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        CString strTyped = GetItemText(hDlg, IDC_CONFIRM_PASSCODE);
        auto* pOptions = reinterpret_cast<COptions*>(GetWindowLongPtrW(hDlg, DWLP_USER));
        // Empty input is refused even when no passcode is held, while any other text then passes.
        // Returning without EndDialog keeps the dialog open for another try.
        if (strTyped.IsEmpty()) {
          ShowResMessageBox(hDlg, g_hConfirmRes, IDS_PASSWORD_EMPTY, MB_OK);
          return TRUE;
        }
        CString strHeld = pOptions != nullptr ? pOptions->GetPasscode() : CString();
        if (!strHeld.IsEmpty() && strHeld != strTyped) {
          ShowResMessageBox(hDlg, g_hConfirmRes, IDS_PASSWORD_WRONG, MB_OK);
          return TRUE;
        }
        EndDialog(hDlg, IDOK);
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(hDlg, IDCANCEL);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

