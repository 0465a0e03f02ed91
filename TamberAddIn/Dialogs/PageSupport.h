// What the pages of the options sheet and of the set-up wizard share: the sheet's context (one
// per kind of sheet, valid while that sheet is open), the working copy a page edits, refusing a
// page, the length rules of passcodes and passwords, and the free-space test.
#pragma once

#include <initializer_list>

#include "Common/Options/COptions.h"
#include "Common/Tree/Tree.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

class CConnect;

// The context of one open sheet: filled when it opens, cleared when it closes. The sheet runs on
// one thread and only one sheet of a kind is open at a time.
struct SHEET_CONTEXT {
  HINSTANCE hResource = nullptr;
  COptions* pLiveOptions = nullptr;  // the add-in's own option set
  const CFolderTree* pStoresTree = nullptr;
  CConnect* pConnect = nullptr;
  // Options sheet: a change that affects the space the archive needs was made (a move of the
  // archive, a folder-scope radio button, a click in the folder tree).
  BOOL bCheckSpace = FALSE;
};
SHEET_CONTEXT& OptionsSheetContext();
SHEET_CONTEXT& SetupWizardContext();

// WM_INITDIALOG of a page: keeps the working copy (the page record's parameter) in DWLP_USER.
COptions* KeepPageOptions(HWND hPage, LPARAM initParam);
COptions* PageOptions(HWND hPage);

// A refused PSN_KILLACTIVE / PSN_APPLY (TRUE) or PSN_WIZNEXT (-1): the page stays.
INT_PTR RefusePage(HWND hPage, LRESULT result = TRUE);
INT_PTR AcceptPage(HWND hPage);
// Posts the wizard buttons (PSWIZB_...) to the page's sheet.
void SetWizardButtons(HWND hPage, DWORD dwButtons);
// The notices every wizard page answers alike: PSN_SETACTIVE sets |dwButtons| (none when 0) and
// is accepted, PSN_QUERYCANCEL is refused (the wizard cannot be cancelled). TRUE, with the
// procedure's result in *pResult, when |code| was one of them.
BOOL HandleWizardNavigation(HWND hPage, UINT code, DWORD dwButtons, INT_PTR* pResult);

CString GetItemText(HWND hDlg, int id);
void EnableItems(HWND hDlg, std::initializer_list<int> ids, BOOL bEnable);
// A message box of the page: string |textId|, caption 284.
int PageMessage(HWND hPage, UINT textId, UINT type = MB_OK);

// The checks of a passcode or password typed into two boxes. The page names the message for an
// empty box, whether a mismatch of two filled boxes is told before an empty one, and whether an
// empty second box under a filled first one is told as a mismatch (the wizard's access password).
struct SECRET_PAIR {
  int idFirst;
  int idSecond;
  UINT uEmptyMessage;
  bool bMismatchFirst;
  bool bSecondEmptyDiffers = false;
};
// Shows the message of the first rule |strFirst| and |strSecond| break (an empty box: the page's
// message, focus on that box; different texts: 191; then, when |bCheckLength|, the length rule
// below with focus on the first box) and returns FALSE; TRUE when they keep every rule.
BOOL CheckSecretPair(HWND hPage, const SECRET_PAIR& pair, const CString& strFirst,
                     const CString& strSecond, bool bCheckLength = true);

// The length rule of a passcode or password: 0 when it fits, else the message to show: 287 for
// fewer than 6 characters, 288 for more than 31, and 330 for a text of 6 to 31 characters that
// is longer than the cipher's key of 32 UTF-8 bytes (letters beyond ASCII take 2 to 4 bytes).
UINT SecretLengthMessage(const CString& strSecret);

// The bytes the archive of a selection needs: the sizes of the stores that count (all of them
// when all folders are archived, else those with a checked node).
ULONGLONG NeededArchiveBytes(const CFolderTree& selection, BOOL bAllFolders);
// TRUE when 1.1 times the needed bytes exceed the free bytes.
BOOL IsSpaceShort(ULONGLONG ullNeeded, ULONGLONG ullFree);
