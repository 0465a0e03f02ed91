// The archiving thread, the manual start (Archive Now), the promotion of an automatic run to a
// manual one, and the Status button's run state.
#include "Common/Options/COptions.h"
#include "Platform/Com/ComError.h"
#include "Platform/Com/Malloc.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Synchronization.h"
#include "Platform/Win32/Threads.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Resource.h"

namespace {

constexpr UINT kArchivingCaption = 241;

}  // namespace

void CConnect::ShowRunStatus(int nStatus) {
  try {
    if (nStatus == RUN_STATUS_ARCHIVING) {
      SetStatusLook(kArchivingCaption, PICTURE_ARCHIVING, PICTURE_STATUS_MASK);
      return;
    }
    if (nStatus == RUN_STATUS_WAITING) {
      // Another run (another mail profile's) holds the archive: this one starts after it.
      SetStatusLook(IDS_STATUS_WAITING_FOR_ARCHIVE, PICTURE_ARCHIVING, PICTURE_STATUS_MASK);
      return;
    }
    // The end of a run: the mode's buttons (an Archive Now run went back to automatic), and the
    // ready or paused look unless a database or index error is on show until the next run.
    const int nMode = m_nArchivingMode;
    ShowArchivingMode(nMode);
    if (m_strIndexErrorText.IsEmpty() && m_strDBErrorText.IsEmpty() &&
        m_strMailStoreErrorText.IsEmpty())
      ShowModeStatus(nMode);
  } catch (const _com_error& err) {
    LOGGER::CBWFuncLog log(u"CConnect::ShowRunStatus");
    log.LogFormat(u"hResError: 0x%08lx", static_cast<unsigned long>(err.Error()));
  }
}

void CConnect::PostRunStatus(int nStatus) {
  // The command bars belong to the user-interface thread: the hidden window carries the change
  // there. Without a window (no client loop) the state is set directly.
  if (m_hWndHidden == nullptr || !PostMessageW(m_hWndHidden, WM_RUN_STATUS, nStatus, 0)) {
    ShowRunStatus(nStatus);
  }
}

LRESULT CWinHidden::OnRunStatus(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  if (m_pConnectCtrl) m_pConnectCtrl->ShowRunStatus(static_cast<int>(wParam));
  return 0;
}

void CConnect::EndActiveRun() {
  const RunKind ended = m_activeRun.End();
  if (ended == RunKind::Automatic) {
    m_bStopAutoRun = FALSE;
    return;
  }
  m_bStopManualRun = FALSE;
  // Only an Archive Now mode goes back to automatic: a Pause or Auto Archive pressed during the
  // run has set the mode the user wants, and it stays.
  int expected = 2;
  m_nArchivingMode.compare_exchange_strong(expected, 1);
}

DWORD ArchiveThread(LPVOID pVoid) {
  LOGGER::CBWFuncLog log(u"ArchiveThread");
  if (pVoid == nullptr) {
    BWLOG_CONDITION(log, u"NULL == pVoid", LOGGER::SEVERITY_FAILURE);
    log.LogReturn(0);
    return 0;
  }
  // The reference CreateArchiveThread took for this thread; let go as the thread's last act, so
  // that a disconnection that stopped waiting leaves everything the run uses until here.
  platform::ComPtr<CConnect> connect(static_cast<CConnect*>(pVoid));
  CConnect* pConnect = connect.get();
  int nRet = 0;
  try {
    CoInitialize(nullptr);
    pConnect->PostRunStatus(CConnect::RUN_STATUS_ARCHIVING);
    nRet = pConnect->Start();
    log.WriteLog(CString(u"after - nRet = pConnect->Start( );"));
    if (!pConnect->m_bRunning) {
      // The client is closing: the flags stay as they are, so that no new run starts.
      log.LogReturn(2);
      return 2;
    }
    pConnect->EndActiveRun();
    pConnect->PostRunStatus(CConnect::RUN_STATUS_ENDED);
    CoUninitialize();
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", LOGGER::SEVERITY_FAILURE);
    pConnect->EndActiveRun();
  }
  log.LogReturn(nRet);
  return static_cast<DWORD>(nRet);
}

void CConnect::OnClickArchiveNow(IDispatch*, VARIANT_BOOL*) {
  LOGGER::CBWFuncLog log(u"CConnect::OnClickArchiveNow");
  if (m_nArchivingMode.load() == 2) return;  // a manual run is under way or asked for
  // No run starts from options the user did not choose.
  if (!ConfirmReplacedOptions()) return;
  int expected = m_nArchivingMode.load();
  if (expected == 2) return;
  if (!m_nArchivingMode.compare_exchange_strong(expected, 2)) return;
  try {
    if (m_Options.IsLastSessionPaused()) {
      m_Options.SetLastSessionPaused(FALSE);
      m_Options.SaveCustomOptions(m_strCustomOptionsPath);
    }
    m_bHoldAutoRun = FALSE;
    ShowArchivingMode(2);
  } catch (const _com_error& err) {
    BWLOG_CONDITION(log, u"catch( _com_error & err )", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"hResError: 0x%08lx", static_cast<unsigned long>(err.Error()));
  }
  StartArchiving();
}

void CConnect::StartArchiving() {
  LOGGER::CBWFuncLog log(u"CConnect::StartArchiving");
  // The automatic run under way becomes the manual run, in one step that the end of the run
  // cannot half-meet: either it is promoted, or it has ended and a new thread starts.
  if (m_activeRun.Change(RunKind::Automatic, RunKind::Manual)) {
    BWLOG_CONDITION(log, u"if( m_bActiveAutoRun )", LOGGER::SEVERITY_TRACE);
    m_bStopAutoRun = FALSE;
    if (m_hThread) SetThreadPriority(m_hThread, THREAD_PRIORITY_NORMAL);
    return;
  }
  if (m_activeRun.Get() == RunKind::Manual) return;
  // A run that was asked to stop may still be writing its last batch: a second thread beside it
  // would share the database, the batch and the index writer.
  if (m_hThread && WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT) {
    log.WriteLog(CString(u"the previous run is still ending"));
    int expected = 2;
    m_nArchivingMode.compare_exchange_strong(expected, 1);
    return;
  }
  if (!m_activeRun.Change(RunKind::None, RunKind::Manual)) return;
  if (m_hThread) CloseHandle(m_hThread);
  m_hThread = CreateArchiveThread();
  if (m_hThread) {
    BWLOG_CONDITION(log, u"if( m_hThread )", LOGGER::SEVERITY_TRACE);
    return;
  }
  // Not started: the manual mode goes back, so that automatic runs and the next click work.
  m_activeRun.Change(RunKind::Manual, RunKind::None);
  int expected = 2;
  m_nArchivingMode.compare_exchange_strong(expected, 1);
}

HANDLE CConnect::CreateArchiveThread() {
  if (m_bArchiveSplit) {
    // A run on part of the archive would start a second one beside it.
    LOGGER::CBWFuncLog log(u"CConnect::CreateArchiveThread");
    BWLOG_CONDITION(log, u"the archive is split by an unfinished move", LOGGER::SEVERITY_FAILURE);
    SetLastError(ERROR_BUSY);
    return nullptr;
  }
  AddRef();  // the thread's own, let go by ArchiveThread
  HANDLE hThread = CreateThread(nullptr, 0, ArchiveThread, this, 0, nullptr);
  if (hThread == nullptr) {
    const DWORD error = GetLastError();
    Release();
    SetLastError(error);
  }
  return hThread;
}
