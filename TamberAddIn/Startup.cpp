// The continuation of start-up on the start-up thread (what may need the user or take long), the
// toolbar's state it leaves (made on the user-interface thread), and the database upgrade that
// the wait dialog's thread runs.
#include <vector>

#include "Common/Options/CArchive1Options.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/FindFile.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Synchronization.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Threads.h"
#include "Platform/Win32/UserNames.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/AddInLog.h"
#include "TamberAddIn/ArchiveMoveRecovery.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"
#include "TamberAddIn/Dialogs/PauseWarningDlg.h"
#include "TamberAddIn/Dialogs/SetupWizard.h"
#include "TamberAddIn/WaitDlg.h"
#include "TamberAddIn/WinHidden.h"

namespace {

constexpr UINT IDS_MESSAGE_CAPTION = 284;
constexpr UINT IDS_CONVERT_EARLIER_ARCHIVE = 300;
constexpr UINT IDS_CUT_MOVE_UNDONE = 373;
constexpr UINT IDS_CUT_MOVE_FINISHED = 374;
constexpr UINT IDS_CUT_MOVE_SPLIT = 375;
constexpr UINT IDS_MOVE_RECORD_UNREADABLE = 377;
constexpr UINT IDS_MOVE_RECORD_NOT_THERE = 378;
constexpr UINT IDS_CUT_MOVE_FILES_MISSING = 379;
constexpr char16_t kVersion1DataFolder[] = u"\\Brindlewick\\TamberArchive_Outlook\\Data";
constexpr char16_t kVersionToUpgrade[] = u"2.00";

bool IsNonEmptyFolder(const CString& path) {
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(path + u"\\*", &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do {
    std::u16string name = data.cFileName;
    any = name != u"." && name != u"..";
  } while (!any && FindNextFileW(find, &data));
  FindClose(find);
  return any;
}

// True when one of the archive's numbered databases still carries version "2.00" (exactly).
bool AnyDatabaseToUpgrade(const CString& strArchiveLocation) {
  std::vector<CString> files;
  CUtility::GetArchiveDataFiles(strArchiveLocation, files);
  for (const CString& file : files) {
    CSQL sql;
    if (!sql.OpenDBForRead(file)) continue;
    VERSIONING_INFO info;
    sql.GetVersioningInfo(&info);
    sql.CloseReadDB();
    if (info.Version == kVersionToUpgrade) return true;
  }
  return false;
}

}  // namespace

DWORD StartupThread(LPVOID pVoid) {
  if (pVoid == nullptr) return 0;
  // The reference CreateStartupThread took for this thread; let go as the thread's last act, so
  // that a disconnection that stopped waiting leaves everything start-up uses until here.
  platform::ComPtr<CConnect> connect(static_cast<CConnect*>(pVoid));
  connect->CompleteStartup();
  return 0;
}

HANDLE CConnect::CreateStartupThread() {
  AddRef();  // the thread's own, let go by StartupThread
  HANDLE hThread = CreateThread(nullptr, 0, &StartupThread, this, 0, &m_dwStartupThreadId);
  if (hThread == nullptr) {
    const DWORD error = GetLastError();
    Release();
    SetLastError(error);
  }
  return hThread;
}

void CConnect::CompleteStartup() {
  LOGGER::CBWFuncLog log(u"CConnect::CompleteStartup");
  try {
    // Before anything reads the location: a move cut off last time is finished or undone first.
    FinishArchiveMove();
    m_Options.SaveArchiveLocationInRegistry();
    m_bFirstRun = IsFirstRun();
    BOOL bSetUpFinished = FALSE;
    if (m_bFirstRun) {
      log.WriteLog(CString(u"m_bFirstRun"));
      CFolderTree tree;
      FillPSTsList(&tree);
      // A cancelled wizard leaves the first-run flag set: it comes again at the next start.
      if (RunSetupWizard(tree)) {
        bSetUpFinished = TRUE;
        SetAsFirstRun(FALSE);
        m_Options.SaveUserOptions(m_strUserOptionsPath);
        m_Options.SaveCustomOptions(m_strCustomOptionsPath);
        OfferConversion();
        CheckArchiveDatabases();
      }
    }
    // The client is closing: what follows would serve a session that is ending.
    if (m_bDisconnecting) return;

    // The location is known from here on (a cut-off move, the wizard and the conversion may each
    // have changed it), and not before: only now may store sinks and requests act on it. A close
    // or disconnection that came meanwhile wins: each sets its flag before it clears m_bRunning,
    // and both flags are looked at after m_bRunning is set.
    m_strArchiveLocation = m_Options.GetArchiveLocation();
    m_bRunning = TRUE;
    if (m_bExplorerClosed || m_bDisconnecting) m_bRunning = FALSE;
    StartListeningThread();

    // Options that replaced an unreadable file are not trusted to archive until the user has
    // seen them: set-up finished just now, or told and held here.
    const BOOL bHeldForOptions = !bSetUpFinished && HoldForUnreadableOptions();
    // While held, a location that may be a default stand-in gets no folder and no index.
    if (!bHeldForOptions) OpenArchiveIndex();
    // Opening the index may have waited long for another writer.
    if (m_bDisconnecting) return;

    if (!bHeldForOptions && m_nArchivingMode == 0 && !m_Options.IsDontShowPausedWarning()) {
      BOOL bDontShowAgain = FALSE;
      INT_PTR answer = ShowPauseWarningDlg(m_hResourceModule, m_hWndOutlook, &bDontShowAgain);
      m_Options.SetDontShowPausedWarning(bDontShowAgain);
      if (answer == IDYES) {
        if (bDontShowAgain) m_Options.SetAlwaysStartAsAuto(TRUE);
        m_Options.SetLastSessionPaused(FALSE);
        m_nArchivingMode = 1;
      }
      m_Options.SaveCustomOptions(m_strCustomOptionsPath);
    }
    // The warning ends on disconnection's quit as well.
    if (m_bDisconnecting) return;
    // The state goes first: the Status button of an automatic run that starts once the hold is
    // off is posted after it, and is not covered by it.
    PostStartupState(TRUE);
    if (m_nArchivingMode != 0) m_bHoldAutoRun = FALSE;
  } catch (const _com_error& err) {
    LogComError(log, err);
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", LOGGER::SEVERITY_FAILURE);
  }
}

void CConnect::PostStartupState(BOOL bStartupOver) {
  const HWND hWndHidden = m_hWndHidden;
  if (hWndHidden == nullptr || !PostMessageW(hWndHidden, WM_STARTUP_STATE, bStartupOver, 0)) {
    LOGGER::CBWFuncLog log(u"CConnect::PostStartupState");
    BWLOG_CONDITION(log, u"no hidden window to show the start-up state", LOGGER::SEVERITY_FAILURE);
  }
}

void CConnect::ShowStartupState(BOOL bStartupOver) {
  // A closed explorer took the toolbar with it: the members are empty and nothing is shown.
  const int nMode = m_nArchivingMode;
  ShowArchivingMode(nMode);
  ShowModeStatus(nMode);
  if (!bStartupOver) return;
  for (Office::CommandBarControl* control :
       {static_cast<Office::CommandBarControl*>(m_spStatus.get()),
        static_cast<Office::CommandBarControl*>(m_spArchivingPopup.get()),
        static_cast<Office::CommandBarControl*>(m_spOptions.get()),
        static_cast<Office::CommandBarControl*>(m_spSearchBox.get()),
        static_cast<Office::CommandBarControl*>(m_spSearch.get()),
        static_cast<Office::CommandBarControl*>(m_spTimeline.get())}) {
    if (control) control->PutEnabled(VARIANT_TRUE);
  }
}

LRESULT CWinHidden::OnStartupState(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  if (!m_pConnectCtrl) return 0;
  try {
    m_pConnectCtrl->ShowStartupState(static_cast<BOOL>(wParam));
  } catch (const _com_error& err) {
    LOGGER::CBWFuncLog log(u"CWinHidden::OnStartupState");
    LogComError(log, err);
  }
  return 0;
}

BOOL CConnect::FinishArchiveMove() {
  using Outcome = ARCHIVE_MOVE_RECOVERY::Outcome;
  const ARCHIVE_MOVE_RECOVERY recovery = FinishCutOffArchiveMove(m_strCustomOptionsPath, m_Options);
  if (recovery.outcome == Outcome::None) return TRUE;
  if (recovery.outcome == Outcome::Failed || recovery.outcome == Outcome::Incomplete)
    m_bArchiveSplit = TRUE;
  const CString strOld = PathAsShown(recovery.strOldFolder);
  const CString strNew = PathAsShown(recovery.strNewFolder);
  const CString strJournal = PathAsShown(recovery.strJournalPath);
  const CString strLocation = PathAsShown(m_Options.GetArchiveLocation());
  CString strText;
  switch (recovery.outcome) {
    case Outcome::Undone:
      strText.Format(LoadResString(m_hResourceModule, IDS_CUT_MOVE_UNDONE), strOld.GetString(),
                     strNew.GetString(), strOld.GetString());
      break;
    case Outcome::Finished:
      strText.Format(LoadResString(m_hResourceModule, IDS_CUT_MOVE_FINISHED), strOld.GetString(),
                     strNew.GetString(), strNew.GetString());
      break;
    case Outcome::Incomplete: {
      CString strMissing;
      for (const CString& strFile : recovery.vecMissing) {
        strMissing += u"\n";
        strMissing += PathAsShown(strFile);
      }
      strText.Format(LoadResString(m_hResourceModule, IDS_CUT_MOVE_FILES_MISSING),
                     strOld.GetString(), strNew.GetString(), strMissing.GetString(),
                     strJournal.GetString(), strLocation.GetString());
      break;
    }
    case Outcome::SetAside:
      if (recovery.dwError != 0) {
        strText.Format(LoadResString(m_hResourceModule, IDS_MOVE_RECORD_UNREADABLE),
                       strJournal.GetString(), SystemErrorText(recovery.dwError).GetString(),
                       PathAsShown(recovery.strSetAsidePath).GetString(), strLocation.GetString());
      } else {
        strText.Format(LoadResString(m_hResourceModule, IDS_MOVE_RECORD_NOT_THERE),
                       strJournal.GetString(), strOld.GetString(), strNew.GetString(),
                       PathAsShown(recovery.strSetAsidePath).GetString(), strLocation.GetString());
      }
      break;
    default:
      strText.Format(LoadResString(m_hResourceModule, IDS_CUT_MOVE_SPLIT), strOld.GetString(),
                     strNew.GetString(), SystemErrorText(recovery.dwError).GetString());
      break;
  }
  const BOOL bWhole =
      recovery.outcome != Outcome::Failed && recovery.outcome != Outcome::Incomplete;
  MessageBoxW(m_hWndOutlook, strText, LoadResString(m_hResourceModule, IDS_MESSAGE_CAPTION),
              MB_OK | (bWhole ? MB_ICONINFORMATION : MB_ICONERROR));
  return bWhole;
}

// The set-up wizard comes with the options sheet; until then the user is taken to have cancelled
// it, so no option file is saved and neither the conversion offer nor the database check runs.
// TRUE once the user finished the wizard; it edits a copy of the options and hands it back whole.
BOOL CConnect::RunSetupWizard(const CFolderTree& tree) {
  return ShowSetupWizard(m_hWndOutlook, m_hResourceModule, &m_Options, tree, this) == 1;
}

void CConnect::OpenArchiveIndex() {
  // Part of a split archive gets no index: a new one would take the place of the real one.
  if (m_bArchiveSplit) return;
  CUtility::CreateDir(m_strArchiveLocation);
  // A new, empty index only where none exists or the archived data were deleted and nothing was
  // archived since: an existing index is never emptied just because the set-up was not finished
  // yet, nor because a flag outlived the deletion.
  std::vector<CString> indexFiles;
  CUtility::GetIndexFilesInFolder(m_strArchiveLocation, indexFiles);
  const BOOL bAfterDeletion = IsNewIndexDue();
  BOOL bCreateIndex = indexFiles.empty() || bAfterDeletion;
  auto index = std::make_unique<CIndex>();
  if (index->Init(platform::Utf16ToUtf8(m_strArchiveLocation.GetString()).c_str(), bCreateIndex) ==
      1) {
    m_pIndex = std::move(index);
    if (bAfterDeletion) EndDataDeletion();
  } else {
    m_pIndex.reset();
  }
}

void CConnect::OfferConversion() {
  LOGGER::CBWFuncLog log(u"CConnect::OfferConversion");
  CString strVersion1Data = m_strAppDataFolder + kVersion1DataFolder;
  CArchive1Options version1;
  if (!version1.LoadCustomOptions(strVersion1Data + u"\\cusoptions.xml")) return;
  version1.LoadUserOptions(strVersion1Data + u"\\usroptions.vqx");
  ULONG size = 0;
  GetUserNameExW(NameSamCompatible, nullptr, &size);
  std::u16string userName(size, u'\0');
  if (size == 0 || !GetUserNameExW(NameSamCompatible, userName.data(), &size)) return;
  userName.resize(size);
  CString strVersion1Archive = version1.GetArchiveLocation() + u"\\" + userName.c_str();
  if (!IsNonEmptyFolder(strVersion1Archive)) return;
  int answer = MessageBoxW(
      m_hWndOutlook, LoadResString(m_hResourceModule, IDS_CONVERT_EARLIER_ARCHIVE),
      LoadResString(m_hResourceModule, IDS_MESSAGE_CAPTION), MB_YESNO | MB_ICONQUESTION);
  if (answer != IDYES) return;
  ExecuteTamberConverter();
  // The converter may have chosen the archive location: read the options it wrote.
  m_Options.LoadCustomOptions(m_strCustomOptionsPath);
}

void CConnect::CheckArchiveDatabases() {
  LOGGER::CBWFuncLog log(u"CConnect::CheckArchiveDatabases");
  CString strData = m_Options.GetArchiveLocation() + u"\\Data";
  if (!IsNonEmptyFolder(strData) || !AnyDatabaseToUpgrade(m_Options.GetArchiveLocation())) return;
  CUpdatingDialogWait dialog(this);
  // Like the wizard before it, the dialog belongs to the explorer: this thread has no active
  // window of its own to centre it over.
  dialog.DoModal(m_hWndOutlook);
}

void CConnect::UpdateArchivedData() {
  LOGGER::CBWFuncLog log(u"CConnect::UpdateArchivedData");
  std::vector<CString> files;
  CUtility::GetArchiveDataFiles(m_Options.GetArchiveLocation(), files);
  for (const CString& file : files) {
    // The client is closing: a database left for now is brought up to date when a run opens it.
    if (m_bDisconnecting) break;
    CSQL sql;
    if (sql.OpenDB(file) == 1) sql.CloseDB();
  }
}
