// The add-in's connection and tear-down: OnConnection, the explorer's close, OnDisconnection and
// the other _IDTExtensibility2 calls.
#include <ctime>
#include <functional>
#include <utility>

#include "Common/Utility/CUtility.h"
#include "Common/Utility/ProgramObjectNames.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/CodeModules.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/Hooks.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Synchronization.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Threads.h"
#include "TamberAddIn/AddInLog.h"
#include "TamberAddIn/ComModule.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"

namespace {

constexpr char16_t kProductFolder[] = u"\\Brindlewick\\Tamber Archive for Outlook 2";
constexpr char16_t kAdvancedLogMarker[] = u"\\FBCEA3A6-6BEF-441c-A401-0D178A78D77F";
constexpr int kExplorerSinkId = 13;
constexpr DWORD kStartupQuitRepostMs = 100;

bool FileExists(const CString& path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES;
}

// Runs one tear-down step on its own: a failing step is logged and the next one still runs, so
// that nothing is left advised, open or loaded behind it.
void RunStep(LOGGER::CBWFuncLog& log, const std::function<void()>& step) {
  try {
    step();
  } catch (const _com_error& err) {
    LogComError(log, err);
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", LOGGER::SEVERITY_FAILURE);
  }
}

}  // namespace

HRESULT CConnect::OnConnection(IDispatch* Application, AddInDesignerObjects::ext_ConnectMode,
                               IDispatch*, SAFEARRAY**) {
  // 1-2: the folders and the log file, before the scope logger opens so that its entry is the
  // first line written.
  m_strAppDataFolder = CUtility::GetSpecialFolderPath(CSIDL_APPDATA);
  m_strLogFolder = m_strAppDataFolder + kProductFolder + u"\\Logs";
  CUtility::CreateDir(m_strLogFolder);
  auto& logger = LOGGER::CBWLog::Instance();
  logger.SetFileName(m_strLogFolder + u"\\TamberArchive.log");
  logger.SetAdvancedLog(FileExists(m_strLogFolder + kAdvancedLogMarker));
  logger.StartLogging();
  LOGGER::CBWFuncLog log(u"CConnect::OnConnection");
  // Every failed step answers a failure code: S_FALSE would read as a success to the client.
  HRESULT hr = E_FAIL;
  auto fail = [&](const char16_t* condition, HRESULT result) {
    BWLOG_CONDITION(log, condition, LOGGER::SEVERITY_FAILURE);
    log.LogReturnHResult(result);
    return result;
  };
  try {
    // 3-4: the option files. A file that is missing or does not load marks the first run; the
    // custom options are saved at every connection.
    CString dataFolder = m_strAppDataFolder + kProductFolder + u"\\Data";
    CUtility::CreateDir(dataFolder);
    dataFolder += u"\\";
    m_strUserOptionsPath = dataFolder + u"usroptions.vqx";
    m_strCustomOptionsPath = dataFolder + u"cusoptions.xml";
    LoadOptionFiles();
    // 5-6
    if (!m_Options.IsLoggingEnabled()) {
      log.WriteLog(CString(u"Logging Disabled"));
      logger.StopLogging();
    }
    if (m_Options.IsLastSessionPaused() && !m_Options.IsAlwaysStartAsAuto()) m_nArchivingMode = 0;
    // 7-8: the program folder and the resource library in it.
    if (!CUtility::GetModulePathFromRegistry(m_strModulePath)) {
      BWLOG_CONDITION(log, u"FALSE == CUtility::GetModulePathFromRegistry( m_strModulePath )",
                      LOGGER::SEVERITY_RECOVERABLE);
      char16_t szModuleFile[MAX_PATH] = {};
      if (0 == GetModuleFileNameW(g_hMainInstance, szModuleFile, MAX_PATH)) {
        log.LogFormat(u"GetLastError() = %d", static_cast<int>(GetLastError()));
        return fail(u"0 == GetModuleFileName( g_hMainInstance, szModuleFile, MAX_PATH )", E_FAIL);
      }
      m_strModulePath = szModuleFile;
      int slash = std::max(m_strModulePath.ReverseFind(u'\\'), m_strModulePath.ReverseFind(u'/'));
      m_strModulePath = m_strModulePath.Left(slash < 0 ? 0 : slash);
    }
    char16_t szResourceName[MAX_PATH] = {};
    LoadStringW(g_hMainInstance, 101, szResourceName, MAX_PATH);
    m_hResourceModule = LoadLibraryW(m_strModulePath + u"\\" + szResourceName);
    if (m_hResourceModule == nullptr) return fail(u"NULL == m_hResourceModule", E_FAIL);
    _Module.SetResourceInstance(m_hResourceModule);
    // 9-11: the mail client's objects.
    if (Application == nullptr) return fail(u"NULL == pApplication", E_FAIL);
    IDispatch* pDispatch = nullptr;
    Application->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&pDispatch));
    m_pApplication = platform::ComPtr<IDispatch>(pDispatch);
    if (!m_pApplication) return fail(u"NULL == m_pApplication", E_FAIL);
    IDispatch* pApp = nullptr;
    Application->QueryInterface(platform::outlook::IID__Application,
                                reinterpret_cast<void**>(&pApp));
    if (pApp == nullptr) return fail(u"! spApp", E_FAIL);
    m_spApplication = platform::ComPtr<platform::outlook::Application>(
        static_cast<platform::outlook::Application*>(pApp));
    m_spExplorer = m_spApplication->ActiveExplorer();
    if (!m_spExplorer) return fail(u"! m_spExplorer", E_FAIL);
    m_spExplorer->GetWindow(&m_hWndOutlook);
    m_pMapi = m_spApplication->GetNamespace(u"MAPI");
    if (!m_pMapi) return fail(u"NULL == m_pMapi", E_FAIL);
    if (platform::ComPtr<IUnknown> mapiObject = m_pMapi->GetMAPIOBJECT()) {
      hr = mapiObject->QueryInterface(IID_IMAPISession,
                                      reinterpret_cast<void**>(m_pMapiSession.Out()));
      if (FAILED(hr)) return fail(u"FAILED( hr ) - m_pMapiSession", hr);
    }
    // 12: the special-folder sets. An object-model error while filling one leaves that set as
    // far as it got and the connection goes on.
    for (void (CConnect::*fill)() :
         {&CConnect::FillJunkFoldersList, &CConnect::FillDeletedItemsFoldersList,
          &CConnect::FillOutboxFoldersList}) {
      RunStep(log, [&] { (this->*fill)(); });
    }
    // 13-15
    InstallCbtHook();
    hr = AddToolbar();
    if (FAILED(hr)) return fail(u"FAILED( hr ) - AddToolbar", hr);
    StartSinkMessageStores();
    // 16-17: the archive-updated event is opened by processes of the same user only (the named
    // object's mode); the transaction event is signalled while no transaction is open.
    m_hEvent = CreateEventW(nullptr, FALSE, FALSE, kArchiveUpdatedEventName);
    if (m_hEvent == nullptr) {
      BWLOG_CONDITION(log, u"CreateEvent(m_hEvent) WINAPI failed", LOGGER::SEVERITY_FAILURE);
      log.LogFormat(u"GetLastError() = %d", static_cast<int>(GetLastError()));
    }
    m_hSQLTransactionRunningEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    if (m_hSQLTransactionRunningEvent == nullptr) {
      BWLOG_CONDITION(log, u"CreateEvent() m_hSQLTransactionRunningEvent WINAPI failed",
                      LOGGER::SEVERITY_FAILURE);
      log.LogFormat(u"GetLastError() = %d", static_cast<int>(GetLastError()));
    }
    // 18: the start-up thread; its handle is kept so that disconnection can wait for it.
    m_hStartupThread = CreateStartupThread();
    if (m_hStartupThread == nullptr) {
      BWLOG_CONDITION(log, u"NULL == hStartupThread", LOGGER::SEVERITY_FAILURE);
      log.LogFormat(u"GetLastError() = %d", static_cast<int>(GetLastError()));
    }
  } catch (const _com_error& err) {
    LogComError(log, err);
    hr = E_FAIL;
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", LOGGER::SEVERITY_FAILURE);
    hr = E_FAIL;
  }
  log.LogReturnHResult(hr);
  return hr;
}

void CConnect::OnCloseExplorer() {
  LOGGER::CBWFuncLog log(u"CConnect::OnCloseExplorer");
  m_bExplorerClosed = TRUE;
  if (m_bActiveAutoRun || m_bActiveManualRun) {
    m_bStopAutoRun = TRUE;
    m_bStopManualRun = TRUE;
    m_bHoldAutoRun = TRUE;
  }
  m_bRunning = FALSE;
  RunStep(log, [&] {
    if (!m_spNewCmdBar) return;
    tag_TOOLBARPOSITION seen;
    seen.bValidData = true;
    seen.bVisible = m_spNewCmdBar->GetVisible() != VARIANT_FALSE;
    seen.nTop = m_spNewCmdBar->GetTop();
    seen.nLeft = m_spNewCmdBar->GetLeft();
    seen.nRowIndex = m_spNewCmdBar->GetRowIndex();
    seen.nPosition = static_cast<int>(m_spNewCmdBar->GetPosition());
    if (m_Options.GetToolbarPosition() == seen) return;
    m_Options.SetToolbarPosition(seen);
    m_Options.SaveUserOptions(m_strUserOptionsPath);
  });
  RunStep(log, [&] {
    if (!m_bToolbarAdded) return;
    RemoveToolbar();
    m_bToolbarAdded = FALSE;
  });
  RunStep(log, [&] { StopSinkMessageStores(); });
  RunStep(log, [&] { ReleaseExplorer(); });
}

void CConnect::ReleaseExplorer() {
  if (!m_spExplorer) return;
  DispEventUnadvise(kExplorerSinkId, m_spExplorer.get());
  m_spExplorer.Reset();
}

HRESULT CConnect::OnDisconnection(AddInDesignerObjects::ext_DisconnectMode, SAFEARRAY**) {
  LOGGER::CBWFuncLog log(u"CConnect::OnDisconnection");
  // In this order: start-up, which sets m_bRunning once it knows the location, looks at this
  // flag after setting it.
  m_bDisconnecting = true;
  m_bRunning = FALSE;
  // The start-up thread works on this object: it should be done before anything goes. It may sit
  // in a dialog (the set-up wizard, the conversion question) that nobody answers any more: a
  // quit posted to it ends those as a cancel would, and it is posted again until the thread has
  // ended, so that a dialog opened just after the first post ends too. Meanwhile what it sends
  // to this thread's windows (a dialog ending gives its owner back) is answered, or both would
  // wait for each other. A step that no quit ends (finishing a cut-off move of the archive,
  // waiting for another writer of the index) is waited for as long as a run is; after that the
  // thread is left to end by itself, as a busy run thread is (below): it holds its own reference
  // on this object, starts nothing more, and the library stays loaded until it has ended.
  RunStep(log, [&] {
    if (m_hStartupThread == nullptr) return;
    DWORD wait = WAIT_TIMEOUT;
    for (DWORD dwWaitedMs = 0; dwWaitedMs < m_dwRunEndWaitMs; dwWaitedMs += kStartupQuitRepostMs) {
      wait = WaitForSingleObject(m_hStartupThread, kStartupQuitRepostMs);
      if (wait != WAIT_TIMEOUT) break;
      PostThreadMessageW(m_dwStartupThreadId, WM_QUIT, 0, 0);
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
    if (wait != WAIT_OBJECT_0) {
      m_bRunObjectsLeftToRun = true;
      log.WriteLog(CString(u"the start-up thread is still busy: it is left to end by itself"));
      _Module.KeepLoadedUntilEnded(std::exchange(m_hStartupThread, nullptr));
      return;
    }
    CloseHandle(m_hStartupThread);
    m_hStartupThread = nullptr;
  });
  RunStep(log, [&] { StopListeningThread(); });
  // The archiving thread was asked to stop (m_bRunning) and ends at its next message, or once
  // the batch in hand is finished. One that is still busy after the wait is not killed (a thread
  // cannot be, and one cut off would leave its transaction and its batch half-done): it keeps
  // its reference on this object and everything it works with, the module stays loaded until
  // it has ended, and the client goes on closing without it.
  RunStep(log, [&] {
    if (m_hThread == nullptr) return;
    log.WriteLog(CString(u"OnDisconnection - Before wait"));
    DWORD wait = WaitForSingleObject(m_hThread, m_dwRunEndWaitMs);
    log.LogFormat(u"OnDisconnection - wait returned: %d", static_cast<int>(wait));
    if (wait != WAIT_OBJECT_0) {
      m_bRunObjectsLeftToRun = true;
      log.WriteLog(CString(u"the archiving thread is still ending: it is left to end by itself"));
      _Module.KeepLoadedUntilEnded(std::exchange(m_hThread, nullptr));
      return;
    }
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  });
  RunStep(log, [&] {
    if (m_hCbtHook) UnhookWindowsHookEx(m_hCbtHook);
    m_hCbtHook = nullptr;
  });
  RunStep(log, [&] {
    if (!m_bExplorerClosed) StopSinkMessageStores();
  });
  RunStep(log, [&] { ReleaseExplorer(); });
  RunStep(log, [&] {
    // Each picture owns its bitmap: the handles are only forgotten.
    for (auto& picture : m_spToolbarPictures) picture.Reset();
    m_hToolbarBitmaps.fill(nullptr);
  });
  RunStep(log, [&] {
    if (!m_bToolbarAdded || m_bExplorerClosed) return;
    m_bToolbarAdded = FALSE;
    RemoveToolbar();
  });
  if (!m_bRunObjectsLeftToRun) RunStep(log, [&] { ReleaseRunObjects(); });
  // The hidden window and its timer belong to this thread: gone now, not at the last release,
  // which may come on a run thread that outlasted the wait.
  RunStep(log, [&] { FinalRelease(); });
  log.LogReturnHResult(S_OK);
  return S_OK;
}

void CConnect::ReleaseRunObjects() {
  m_pIndex.reset();
  m_pMapiSession.Reset();
  for (HANDLE* event : {&m_hEvent, &m_hSQLTransactionRunningEvent}) {
    if (*event) CloseHandle(*event);
    *event = nullptr;
  }
  m_spApplication.Reset();
  m_pMapi.Reset();
  m_pApplication.Reset();
  if (m_hResourceModule) FreeLibrary(m_hResourceModule);
  m_hResourceModule = nullptr;
}

HRESULT CConnect::OnAddInsUpdate(SAFEARRAY**) {
  LOGGER::CBWFuncLog log(u"CConnect::OnAddInsUpdate");
  return S_OK;
}

HRESULT CConnect::OnStartupComplete(SAFEARRAY**) {
  LOGGER::CBWFuncLog log(u"CConnect::OnStartupComplete");
  return S_OK;
}

HRESULT CConnect::OnBeginShutdown(SAFEARRAY**) {
  LOGGER::CBWFuncLog log(u"CConnect::OnBeginShutdown");
  return S_OK;
}
