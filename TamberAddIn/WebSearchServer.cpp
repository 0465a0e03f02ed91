/*
 * Two named mutexes stand for the state of other processes: the tray program's tells whether there
 * is anyone to ask, the launcher's whether the web search is still up. Both functions start the
 * tray program with a verb and take a result of 32 or less as a failure.
 */
#include "TamberAddIn/WebSearchServer.h"

#include "Common/Utility/ProgramObjectNames.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/Time.h"
#include "TamberAddIn/SystemPrograms.h"

namespace {
constexpr int kLauncherChecks = 6;
constexpr DWORD kLauncherCheckMs = 500;
}  // namespace

BOOL StopWebSearch(const CString& strModulePath) {
  LOGGER::CBWFuncLog log(u"StopWebSearch");
  if (!IsNamedMutexHeld(kTrayInstanceMutexName)) return FALSE;
  INT_PTR nResult =
      StartSystemProgram(nullptr, TrayProgramPath(strModulePath), u"-stopserver", SW_HIDE);
  if (nResult <= 32) {
    log.LogFormat(u"Closing server failed, returned=%d", static_cast<int>(nResult));
    return FALSE;
  }
  // Six sleeps of 500 ms make the wait at most about 3 seconds. The check after the loop still
  // counts a launcher that went during the last sleep as stopped.
  for (int i = 0; i < kLauncherChecks; ++i) {
    if (!IsNamedMutexHeld(kLauncherMutexName)) return TRUE;
    Sleep(kLauncherCheckMs);
  }
  return !IsNamedMutexHeld(kLauncherMutexName);
}

void StartWebSearch(const CString& strModulePath) {
  LOGGER::CBWFuncLog log(u"StartWebSearch");
  INT_PTR nResult =
      StartSystemProgram(nullptr, TrayProgramPath(strModulePath), u"-startserver", SW_SHOWNORMAL);
  if (nResult <= 32)
    log.LogFormat(u"Starting server failed, returned=%d", static_cast<int>(nResult));
}
