#include "TamberAddIn/WebSearchServer.h"

#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/Time.h"
#include "TamberAddIn/SystemPrograms.h"

namespace {
constexpr int kLauncherChecks = 6;
constexpr DWORD kLauncherCheckMs = 500;
}  // namespace

BOOL StopWebSearch(const CString& strModulePath) {
  LOGGER::CBWFuncLog log(u"StopWebSearch");
  if (!IsNamedMutexHeld(kTrayProgramMutex)) return FALSE;
  INT_PTR nResult =
      StartSystemProgram(nullptr, TrayProgramPath(strModulePath), u"-stopserver", SW_HIDE);
  if (nResult <= 32) {
    log.LogFormat(u"Closing server failed, returned=%d", static_cast<int>(nResult));
    return FALSE;
  }
  for (int i = 0; i < kLauncherChecks; ++i) {
    if (!IsNamedMutexHeld(kLauncherMutex)) return TRUE;
    Sleep(kLauncherCheckMs);
  }
  return !IsNamedMutexHeld(kLauncherMutex);
}

void StartWebSearch(const CString& strModulePath) {
  LOGGER::CBWFuncLog log(u"StartWebSearch");
  INT_PTR nResult =
      StartSystemProgram(nullptr, TrayProgramPath(strModulePath), u"-startserver", SW_SHOWNORMAL);
  if (nResult <= 32)
    log.LogFormat(u"Starting server failed, returned=%d", static_cast<int>(nResult));
}
