/*
 * Keeps the plumbing that the options sheet's and the set-up wizard's pages rely on. A page stores
 * the shared working copy in its window at WM_INITDIALOG and fetches it from there on later
 * messages, while resources and live objects come from one static context per kind of sheet.
 * Answers to sheet notices go through DWLP_MSGRESULT, because a dialog procedure's own return
 * value only says whether that result counts. The password and free-space tests change no options,
 * so the calling page decides what to store.
 */
#include "TamberAddIn/Dialogs/PageSupport.h"

#include "Common/Utility/CUtility.h"
#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Prsht.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"

namespace {

constexpr int kMinSecretChars = 6;
constexpr int kMaxSecretChars = 31;
constexpr size_t kMaxSecretBytes = 32;  // the cipher's key length
constexpr UINT IDS_TOO_SHORT = 287;
constexpr UINT IDS_TOO_LONG = 288;
constexpr UINT IDS_TOO_MANY_BYTES = 330;

SHEET_CONTEXT g_OptionsSheet;
SHEET_CONTEXT g_SetupWizard;

// The resource library of whichever sheet is open (the wizard and the sheet never are at once).
HINSTANCE PageResource() {
  // The wizard's handle wins while it is set, so the wizard's context must be cleared on closing,
  // or the options sheet would load its texts through a stale handle.
  return g_SetupWizard.hResource != nullptr ? g_SetupWizard.hResource : g_OptionsSheet.hResource;
}

}  // namespace

SHEET_CONTEXT& OptionsSheetContext() { return g_OptionsSheet; }
SHEET_CONTEXT& SetupWizardContext() { return g_SetupWizard; }

COptions* KeepPageOptions(HWND hPage, LPARAM initParam) {
  // A property page receives a pointer to its page record here, not the record's lParam itself. A
  // null record gives null options, which callers must test for.
  const auto* pRecord = reinterpret_cast<const PROPSHEETPAGEW*>(initParam);
  LPARAM options = pRecord != nullptr ? pRecord->lParam : 0;
  SetWindowLongPtrW(hPage, DWLP_USER, options);
  return reinterpret_cast<COptions*>(options);
}

COptions* PageOptions(HWND hPage) {
  return reinterpret_cast<COptions*>(GetWindowLongPtrW(hPage, DWLP_USER));
}

INT_PTR RefusePage(HWND hPage, LRESULT result) {
  // The sheet reads the refusal from this slot only when the dialog procedure returns TRUE, so the
  // two statements belong together.
  SetWindowLongPtrW(hPage, DWLP_MSGRESULT, result);
  return TRUE;
}

INT_PTR AcceptPage(HWND hPage) {
  SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 0);
  return FALSE;
}

void SetWizardButtons(HWND hPage, DWORD dwButtons) {
  PropSheet_SetWizButtons(GetParent(hPage), dwButtons);
}

BOOL HandleWizardNavigation(HWND hPage, UINT code, DWORD dwButtons, INT_PTR* pResult) {
  if (code == PSN_SETACTIVE) {
    if (dwButtons != 0) SetWizardButtons(hPage, dwButtons);
    *pResult = AcceptPage(hPage);
    return TRUE;
  }
  if (code == PSN_QUERYCANCEL) {
    *pResult = RefusePage(hPage);
    return TRUE;
  }
  return FALSE;
}

CString GetItemText(HWND hDlg, int id) { return platform::ui::DlgItemText(hDlg, id); }

void EnableItems(HWND hDlg, std::initializer_list<int> ids, BOOL bEnable) {
  for (int id : ids) EnableWindow(GetDlgItem(hDlg, id), bEnable);
}

int PageMessage(HWND hPage, UINT textId, UINT type) {
  return ShowResMessageBox(hPage, PageResource(), textId, type);
}

UINT SecretLengthMessage(const CString& strSecret) {
  if (strSecret.GetLength() < kMinSecretChars) return IDS_TOO_SHORT;
  if (strSecret.GetLength() > kMaxSecretChars) return IDS_TOO_LONG;
  // Example: 20 letters of 2 bytes each pass both character limits, but take 40 bytes and give
  // 330.
  if (platform::Utf16ToUtf8(strSecret.str()).size() > kMaxSecretBytes) return IDS_TOO_MANY_BYTES;
  return 0;
}

BOOL CheckSecretPair(HWND hPage, const SECRET_PAIR& pair, const CString& strFirst,
                     const CString& strSecond, bool bCheckLength) {
  constexpr UINT IDS_ENTRIES_DIFFER = 191;
  // With "abcdef" and an empty second box, the pair counts as empty unless bSecondEmptyDiffers is
  // set; then it is a mismatch.
  bool bEmpty = strFirst.IsEmpty() || (strSecond.IsEmpty() && !pair.bSecondEmptyDiffers);
  bool bDiffer = !bEmpty && strFirst != strSecond;
  if (bDiffer && pair.bMismatchFirst) {
    PageMessage(hPage, IDS_ENTRIES_DIFFER);
    return FALSE;
  }
  if (bEmpty) {
    PageMessage(hPage, pair.uEmptyMessage);
    SetFocus(GetDlgItem(hPage, strFirst.IsEmpty() ? pair.idFirst : pair.idSecond));
    return FALSE;
  }
  if (bDiffer) {
    PageMessage(hPage, IDS_ENTRIES_DIFFER);
    return FALSE;
  }
  if (UINT uMessage = bCheckLength ? SecretLengthMessage(strFirst) : 0) {
    PageMessage(hPage, uMessage, MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(hPage, pair.idFirst));
    return FALSE;
  }
  return TRUE;
}

ULONGLONG NeededArchiveBytes(const CFolderTree& selection, BOOL bAllFolders) {
  ULONGLONG ullNeeded = 0;
  if (selection.IsEmpty()) return 0;
  // The root's direct children are the stores; one without a store ID adds nothing to the sum.
  for (int i = 0; i < selection.GetChildCount(); ++i) {
    CFolderTree store = selection.GetChild(i);
    if (!bAllFolders && !COptions::IsAnyFolderNeeded(&store)) continue;
    const CString& strStoreID = store.GetData()->strFolderStoreID;
    if (!strStoreID.IsEmpty()) ullNeeded += CUtility::GetPSTSize(strStoreID);
  }
  return ullNeeded;
}

BOOL IsSpaceShort(ULONGLONG ullNeeded, ULONGLONG ullFree) {
  // Example: 1000 bytes needed count as 1100, so 1050 free bytes are short and 1200 are enough.
  return static_cast<double>(ullNeeded) * 1.1 > static_cast<double>(ullFree) ? TRUE : FALSE;
}
