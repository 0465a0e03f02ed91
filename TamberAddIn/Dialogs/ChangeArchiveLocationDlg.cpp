#include "TamberAddIn/Dialogs/ChangeArchiveLocationDlg.h"

#include <filesystem>

#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/CommonDialogs.h"
#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Time.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/ArchiveMoveSteps.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"
#include "TamberAddIn/WebSearchServer.h"

namespace {

constexpr int IDD_CHANGE_LOCATION = 137;
constexpr int IDC_NEW_FOLDER = 1062;
constexpr int IDC_BROWSE = 1069;
enum : UINT {
  IDS_TYPE_FOLDER = 110,
  IDS_CHOOSE_FOLDER = 134,
  IDS_SAME_FOLDER = 162,
  IDS_FOLDER_NOT_EMPTY = 183,
  IDS_STOP_MANUAL_RUN = 211,
  IDS_RELATIVE_FOLDER = 299,
  IDS_DRIVE_ROOT = 301,
  IDS_LOCATION_NOT_USABLE = 370,
  IDS_MOVE_FAILED = 371,
  IDS_MOVE_FAILED_SPLIT = 372,
  IDS_MOVE_UNFINISHED = 376,
};
constexpr UINT IDS_INDEX_NOT_OPENED = 203;
constexpr DWORD kRunEndCheckMs = 100;

HINSTANCE g_hLocationResource = nullptr;
// Set while OK moves the archive: the wait below runs the thread's messages, and a second OK
// among them must not start a second move over the first.
bool g_bMoving = false;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }
bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// The same folder, whichever separators and letter case were typed.
bool SameFolder(const CString& a, const CString& b) {
  if (a.GetLength() != b.GetLength()) return false;
  CString left = a, right = b;
  left.Replace(u'/', u'\\');
  right.Replace(u'/', u'\\');
  return left.CompareNoCase(right) == 0;
}

bool FolderExistsAndIsNotEmpty(const CString& strFolder) {
  std::error_code ec;
  std::filesystem::path folder = platform::ToFsPath(std::u16string(strFolder));
  if (!std::filesystem::is_directory(folder, ec)) return false;
  return !std::filesystem::is_empty(folder, ec) || ec;
}

// Runs the user-interface thread's messages while the runs end: a run that needs this thread
// (the mail client's objects live here) must be able to finish for the wait to end. FALSE when
// a run is still busy after the connection's limit (a run finishes its message and its batch well
// within it; one still busy keeps the archive where it is), or the thread was asked to quit (the
// request is passed on to the loop outside).
BOOL WaitForRunsToEnd(CConnect& connect) {
  for (DWORD dwWaited = 0; connect.m_bActiveAutoRun || connect.m_bActiveManualRun;
       dwWaited += kRunEndCheckMs) {
    if (dwWaited >= connect.m_dwMoveRunStopLimitMs) return FALSE;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return FALSE;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(kRunEndCheckMs);
  }
  return TRUE;
}

// A new index writer on |strFolder|. One that cannot be opened is not kept: the next batch opens
// the index again (CConnect::OpenIndexWriter), and the user is told now.
void OpenIndexWriter(HWND hDlg, CConnect& connect, const CString& strFolder) {
  auto index = std::make_unique<CIndex>();
  const int nRet = index->Init(platform::Utf16ToUtf8(std::u16string(strFolder)).c_str(), FALSE);
  if (nRet == TAMBER_SUCCESS) {
    connect.m_pIndex = std::move(index);
    return;
  }
  LOGGER::CBWFuncLog log(u"ChangeArchiveLocationDlg_OpenIndexWriter");
  BWLOG_CONDITION(log, u"m_pIndex->Init failed", LOGGER::SEVERITY_FAILURE);
  log.LogFormat(u"m_pIndex->Init returned : %d", nRet);
  connect.m_pIndex.reset();
  CString strText;
  strText.Format(LoadResString(g_hLocationResource, IDS_INDEX_NOT_OPENED),
                 PathAsShown(strFolder).GetString());
  ShowTextMessageBox(hDlg, g_hLocationResource, strText, MB_OK | MB_ICONERROR);
}

// The new location everywhere the add-in keeps it: the option sets (saved at once and put on the
// disk, so that the options never point at a folder the archive has left), the add-in and the
// registry. FALSE when the custom options, which hold the location, could not be saved.
BOOL AdoptNewLocation(CConnect& connect, COptions* pLiveOptions, const CString& strNew) {
  if (pLiveOptions != nullptr) pLiveOptions->SetArchiveLocation(strNew);
  connect.m_Options.SetArchiveLocation(strNew);
  connect.m_strArchiveLocation = strNew;
  BOOL bSaved = connect.m_Options.SaveCustomOptions(connect.m_strCustomOptionsPath) &&
                SyncSavedFile(connect.m_strCustomOptionsPath);
  if (!connect.m_strUserOptionsPath.IsEmpty())
    connect.m_Options.SaveUserOptions(connect.m_strUserOptionsPath);
  return bSaved;
}

// Tells why the archive did not move: string |uText| with the new folder, the reason and the old
// folder.
void ShowMoveRefused(HWND hDlg, UINT uText, const CString& strNew, DWORD dwError,
                     const CString& strOld) {
  CString strText;
  strText.Format(LoadResString(g_hLocationResource, uText), PathAsShown(strNew).GetString(),
                 SystemErrorText(dwError).GetString(), PathAsShown(strOld).GetString());
  ShowTextMessageBox(hDlg, g_hLocationResource, strText, MB_OK | MB_ICONERROR);
}

// Moves the archive's files from |strOld| to |strNew| and points everything at the new folder,
// through the move journal, so that a process cut off anywhere in between leaves the next start
// what it needs to make the archive whole in one place. TRUE when the archive is in the new folder.
BOOL MoveArchive(HWND hDlg, CConnect& connect, COptions* pOptions, const CString& strOld,
                 const CString& strNew) {
  LOGGER::CBWFuncLog log(u"ChangeArchiveLocationDlg_MoveArchive");
  CArchiveMove move(CArchiveMoveJournal::PathBeside(connect.m_strCustomOptionsPath), strOld,
                    strNew);
  if (!move.Begin()) {
    ShowMoveRefused(hDlg, IDS_MOVE_FAILED, strNew, move.Error(), strOld);
    return FALSE;
  }
  int nMoved = move.MoveFiles(hDlg);
  if (nMoved == 1 && !move.Commit()) nMoved = 0;
  if (nMoved == 1) {
    // Without the options saved the journal stays: the next start saves them again.
    if (AdoptNewLocation(connect, pOptions, strNew)) move.Finish();
    return TRUE;
  }
  log.LogFormat(u"the move ended with %d", nMoved);
  const DWORD dwError = move.Error();
  if (!move.PutBack(hDlg)) {
    // Part of the archive may be in each folder: no run may start on either part.
    connect.m_bArchiveSplit = TRUE;
    ShowMoveRefused(hDlg, IDS_MOVE_FAILED_SPLIT, strNew, move.Error(), strOld);
  } else if (nMoved == 0) {
    ShowMoveRefused(hDlg, IDS_MOVE_FAILED, strNew, dwError, strOld);
  }
  return FALSE;
}

void OnOK(HWND hDlg) {
  LOGGER::CBWFuncLog log(u"ChangeArchiveLocationDlg_OnOK");
  auto* pOptions = reinterpret_cast<COptions*>(GetWindowLongPtrW(hDlg, DWLP_USER));
  if (pOptions == nullptr || g_pConnect == nullptr) return;
  CConnect& connect = *g_pConnect;
  const CString strTyped = platform::ui::DlgItemText(hDlg, IDC_NEW_FOLDER);
  CString strOld = TrimFolderSeparators(pOptions->GetArchiveLocation());
  CString strNew = TrimFolderSeparators(strTyped);
  // Every check comes before anything is stopped: a refused folder leaves everything running.
  if (UINT uMessage = CheckNewArchiveFolder(strTyped, strOld); uMessage != 0) {
    ShowResMessageBox(hDlg, g_hLocationResource, uMessage, MB_OK);
    return;
  }
  if (FolderExistsAndIsNotEmpty(strNew)) {
    ShowResMessageBox(hDlg, g_hLocationResource, IDS_FOLDER_NOT_EMPTY, MB_OK);
    return;
  }
  // The journal of an earlier move that is not finished is all the next start has to make the
  // archive whole: a new move would write over it.
  CArchiveMoveJournal::Record earlier;
  if (CArchiveMoveJournal(CArchiveMoveJournal::PathBeside(connect.m_strCustomOptionsPath))
          .Read(earlier) != 0) {
    ShowResMessageBox(hDlg, g_hLocationResource, IDS_MOVE_UNFINISHED, MB_OK | MB_ICONERROR);
    return;
  }
  if (connect.m_bActiveManualRun) {
    if (ShowResMessageBox(hDlg, g_hLocationResource, IDS_STOP_MANUAL_RUN, MB_YESNOCANCEL) != IDYES)
      return;
  }
  if (!CUtility::CreateDir(strNew)) {
    ShowMoveRefused(hDlg, IDS_LOCATION_NOT_USABLE, strNew, GetLastError(), strOld);
    return;
  }
  BOOL bWebSearchStopped = StopWebSearch(connect.m_strModulePath);
  // No automatic run may start while the files move: the idle timer keeps ticking in the wait.
  BOOL bHeld = connect.m_bHoldAutoRun.exchange(TRUE);
  connect.StopArchiving();
  BOOL bMoved = FALSE;
  if (!WaitForRunsToEnd(connect)) {
    log.WriteLog(CString(u"the runs did not end: nothing moves"));
    ShowMoveRefused(hDlg, IDS_MOVE_FAILED, strNew, ERROR_BUSY, strOld);
  } else {
    connect.m_pIndex.reset();
    bMoved = MoveArchive(hDlg, connect, pOptions, strOld, strNew);
    // A split archive gets no index writer: opening one would make a new, empty index.
    if (!connect.m_bArchiveSplit) OpenIndexWriter(hDlg, connect, bMoved ? strNew : strOld);
  }
  connect.m_bHoldAutoRun = bHeld;
  if (bWebSearchStopped) StartWebSearch(connect.m_strModulePath);
  if (bMoved) EndDialog(hDlg, IDOK);
}

// OK with the dialog's buttons off and a second OK refused while it works.
void OnOKOnce(HWND hDlg) {
  if (g_bMoving) return;
  g_bMoving = true;
  constexpr int kButtons[] = {IDOK, IDCANCEL, IDC_BROWSE};
  for (int id : kButtons) EnableWindow(GetDlgItem(hDlg, id), FALSE);
  OnOK(hDlg);
  // The dialog may have ended; its buttons come back for a folder that was refused.
  if (IsWindow(hDlg)) {
    for (int id : kButtons) EnableWindow(GetDlgItem(hDlg, id), TRUE);
  }
  g_bMoving = false;
}

void OnBrowse(HWND hDlg) {
  CString strTitle = LoadResString(g_hLocationResource, IDS_CHOOSE_FOLDER);
  BROWSEINFOW info;
  info.hwndOwner = hDlg;
  info.lpszTitle = strTitle;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&info);
  if (pidl == nullptr) return;
  char16_t szPath[MAX_PATH] = {};
  if (SHGetPathFromIDListW(pidl, szPath)) SetDlgItemTextW(hDlg, IDC_NEW_FOLDER, szPath);
  ILFree(pidl);
}

}  // namespace

CString TrimFolderSeparators(const CString& strFolder) {
  CString strTrimmed = strFolder;
  while (!strTrimmed.IsEmpty() && IsSeparator(strTrimmed[strTrimmed.GetLength() - 1]))
    strTrimmed = strTrimmed.Left(strTrimmed.GetLength() - 1);
  return strTrimmed;
}

UINT CheckNewArchiveFolder(const CString& strTyped, const CString& strOld) {
  if (strTyped.IsEmpty()) return IDS_TYPE_FOLDER;
  CString strFolder = TrimFolderSeparators(strTyped);
  bool drive = strFolder.GetLength() >= 2 && IsDriveLetter(strFolder[0]) && strFolder[1] == u':';
  // "D:\", "D:" and "\" name the root of a drive.
  if (strFolder.IsEmpty() || (drive && strFolder.GetLength() == 2)) return IDS_DRIVE_ROOT;
  bool absolute = IsSeparator(strFolder[0]) || (drive && IsSeparator(strFolder[2]));
  if (!absolute) return IDS_RELATIVE_FOLDER;
  if (SameFolder(strFolder, TrimFolderSeparators(strOld))) return IDS_SAME_FOLDER;
  return 0;
}

INT_PTR ShowChangeArchiveLocationDlg(HINSTANCE hResource, HWND hParent, COptions* pLiveOptions) {
  g_hLocationResource = hResource;
  return DialogBoxParamW(hResource, MAKEINTRESOURCEW(IDD_CHANGE_LOCATION), hParent,
                         ChangeArchiveLocationDlgProc, reinterpret_cast<LPARAM>(pLiveOptions));
}

INT_PTR ChangeArchiveLocationDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return ChangeArchiveLocationDlg_OnInitDialog(hDlg, reinterpret_cast<COptions*>(lParam));
    case WM_COMMAND:
      ChangeArchiveLocationDlg_OnCommand(hDlg, LOWORD(wParam), reinterpret_cast<HWND>(lParam),
                                         HIWORD(wParam));
      return FALSE;
    case WM_NOTIFY:
      ChangeArchiveLocationDlg_OnNotify(hDlg, static_cast<int>(wParam),
                                        reinterpret_cast<LPNMHDR>(lParam));
      return FALSE;
    default:
      return FALSE;
  }
}

BOOL ChangeArchiveLocationDlg_OnInitDialog(HWND hDlg, COptions* pOptions) {
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pOptions));
  if (pOptions != nullptr) SetDlgItemTextW(hDlg, IDC_NEW_FOLDER, pOptions->GetArchiveLocation());
  return TRUE;
}

void ChangeArchiveLocationDlg_OnCommand(HWND hDlg, int id, HWND, UINT) {
  switch (id) {
    case IDOK:
      OnOKOnce(hDlg);
      return;
    case IDCANCEL:
      // No Cancel while a move is under way: it ends the dialog when it is done.
      if (!g_bMoving) EndDialog(hDlg, IDCANCEL);
      return;
    case IDC_BROWSE:
      OnBrowse(hDlg);
      return;
    default:
      return;
  }
}

LRESULT ChangeArchiveLocationDlg_OnNotify(HWND, int, LPNMHDR) { return FALSE; }
