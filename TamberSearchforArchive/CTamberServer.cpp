/*
 * Turns the tray program's start, stop and search requests into a process start or an event
 * signal. Each request first probes the launcher's named mutex: a running launcher is reached
 * through the events, a missing one is started through the shell where the request calls for it.
 * The event handles are borrowed and may be null, in which case no signal is sent.
 */
#include "TamberSearchforArchive/CTamberServer.h"

#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/NamedMutex.h"
#include "Platform/Win32/ShellOpen.h"
#include "TamberSearchforArchive/ExchangeFiles.h"
#include "TamberSearchforArchive/TrayNames.h"

// Opens the mutex without creating it, so the probe cannot make the launcher look alive. The
// handle is closed at once for the same reason: an open one would keep the name in existence.
BOOL CTamberServer::IsLauncherRunning() {
  HANDLE hMutex = OpenMutexW(READ_CONTROL, TRUE, kLauncherMutexName);
  if (hMutex == nullptr) return FALSE;
  CloseHandle(hMutex);
  return TRUE;
}

BOOL CTamberServer::LaunchDealer() {
  LOGGER::CBWFuncLog log(u"CTamberServer::LaunchDealer");
  CString strInstallPath;
  // Without the install folder the path would name a program at the root of the file system:
  // report it and start nothing.
  if (!CUtility::GetModulePathFromRegistry(strInstallPath) || strInstallPath.IsEmpty()) {
    BWLOG_CONDITION(log, u"install folder unknown: launcher not started", LOGGER::SEVERITY_FAILURE);
    return FALSE;
  }
  CString strDealer = strInstallPath + u"\\" + u"TamberSearchDealer.exe";
  HINSTANCE hResult = ShellExecuteW(nullptr, u"open", strDealer, nullptr, nullptr, SW_HIDE);
  // ShellExecuteW reports success by a value above 32; smaller values are error codes, and that
  // value is the number logged below.
  if (reinterpret_cast<INT_PTR>(hResult) > 32) {
    log.WriteLog(u"Execute succeeded");
    return TRUE;
  }
  log.WriteLog(CString(u"Execute failed"), LOGGER::SEVERITY_FAILURE, "TamberServer", __LINE__);
  log.LogFormat(u"GetLastError( ) = %d", static_cast<int>(reinterpret_cast<INT_PTR>(hResult)));
  return FALSE;
}

BOOL CTamberServer::StartServer() {
  LOGGER::CBWFuncLog log(u"CTamberServer::StartServer");
  if (IsLauncherRunning()) {
    log.WriteLog(u"already started");
    return TRUE;
  }
  return LaunchDealer();
}

BOOL CTamberServer::StopServer() {
  // Signalled only for a running launcher: otherwise the signal would stay set and could stop the
  // next one to start.
  if (IsLauncherRunning() && m_hExitEvent != nullptr) SetEvent(m_hExitEvent);
  return TRUE;
}

BOOL CTamberServer::StartNewSearch(BOOL bTimeline) {
  LOGGER::CBWFuncLog log(u"CTamberServer::StartNewSearch");
  if (bTimeline) {
    BWLOG_CONDITION(log, u"if( bTimeline )", LOGGER::SEVERITY_TRACE);
    // Written before any signal or start, so that the file is in place when the page opens.
    WriteTimelineSearchFile();
  }
  if (IsLauncherRunning()) {
    if (m_hStartEvent != nullptr) SetEvent(m_hStartEvent);
    return FALSE;
  }
  if (!LaunchDealer()) return FALSE;
  // The event stays signalled until the launcher waits on it, so the page opens once its server
  // is ready.
  if (m_hStartEvent != nullptr) SetEvent(m_hStartEvent);
  return TRUE;
}
