// The launch of the converter of earlier archives, waited for until it ends or the explorer
// closes.
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/Processes.h"
#include "Platform/Win32/Synchronization.h"
#include "Platform/Win32/Threads.h"
#include "TamberAddIn/Connect.h"

namespace {
constexpr DWORD kConverterPollMs = 100;
}  // namespace

DWORD CConnect::ExecuteTamberConverter() {
  LOGGER::CBWFuncLog log(u"CConnect::ExecuteTamberConverter");
  CString strConverter = m_strModulePath + u"\\Migrator.exe";
  SHELLEXECUTEINFOW info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.hwnd = m_hWndOutlook;
  info.lpVerb = u"open";
  info.lpFile = strConverter;
  info.nShow = SW_SHOWNORMAL;
  DWORD dwResult = 1;
  if (!ShellExecuteExW(&info)) {
    BWLOG_CONDITION(log, u"ShellExecuteEx failed", LOGGER::SEVERITY_FAILURE);
  }
  if (info.hProcess != nullptr) {
    // Waiting on the process itself: a converter whose exit code happens to be 259
    // (STILL_ACTIVE) still ends the wait.
    dwResult = STILL_ACTIVE;
    while (!m_bExplorerClosed && !m_bDisconnecting) {
      if (WaitForSingleObject(info.hProcess, kConverterPollMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(info.hProcess, &dwResult);
        break;
      }
    }
    CloseHandle(info.hProcess);
  }
  log.LogReturn(static_cast<int>(dwResult));
  return dwResult;
}
