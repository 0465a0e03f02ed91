// TamberSearchDealer: the launcher of the local web search. Started hidden by the tray program,
// it runs the web server on the loopback address, opens the search page on each start signal and
// ends, stopping the server, on the exit signal. One launcher at a time: a second one ends at once.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "Common/Utility/CUtility.h"
#include "Common/Utility/ProgramObjectNames.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/ModuleFiles.h"
#include "Platform/Win32/NamedMutex.h"
#include "Platform/Win32/StartShowState.h"
#include "Platform/Win32/WinError.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchDealer/CDealerThreads.h"
#include "TamberSearchDealer/CDealerWindow.h"
#include "TamberSearchDealer/CSearchManager.h"

namespace {

void StartLogFile() {
  CString strLogFolder = CUtility::GetSpecialFolderPath(CSIDL_APPDATA | CSIDL_FLAG_CREATE) +
                         u"\\Brindlewick\\Tamber Archive for Outlook 2\\Logs";
  CUtility::CreateDir(strLogFolder);
  CString strLogFile = strLogFolder + u"\\TamberSearchDealer.log";
  LOGGER::CBWLog::Instance().SetFileName(strLogFile);
  LOGGER::CBWLog::Instance().StartLogging();
}

// Opens one of the tray program's events; null (logged) when the tray program made none.
HANDLE OpenTrayEvent(LOGGER::CBWFuncLog& log, const char16_t* pszName, const char16_t* pszFailure) {
  HANDLE hEvent = OpenEventW(EVENT_ALL_ACCESS, FALSE, pszName);
  if (hEvent == nullptr) {
    BWLOG_CONDITION(log, pszFailure, LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetLastError() = %d", static_cast<int>(GetLastError()));
  }
  return hEvent;
}

void CloseTrayEvents(HANDLE hExitEvent, HANDLE hStartEvent) {
  if (hExitEvent != nullptr) CloseHandle(hExitEvent);
  if (hStartEvent != nullptr) CloseHandle(hStartEvent);
}

int RunDealer() {
  LOGGER::CBWFuncLog log(u"wWinMain");
  char16_t szModuleFile[MAX_PATH + 1] = {};
  DWORD dwRet = GetModuleFileNameW(nullptr, szModuleFile, MAX_PATH);
  if (dwRet == 0) {
    BWLOG_CONDITION(log, u"if( 0 == dwRet )", LOGGER::SEVERITY_FAILURE);
    return 0;
  }
  CString strInstallPath(szModuleFile);
  int nLastSeparator =
      std::max(strInstallPath.ReverseFind(u'\\'), strInstallPath.ReverseFind(u'/'));
  strInstallPath = strInstallPath.Left(std::max(nLastSeparator, 0));

  // The work folder lies in the user's private temporary folder, never in a shared one.
  CString strTempFolder = CUtility::GetTempFolder();
  if (strTempFolder.IsEmpty()) {
    BWLOG_CONDITION(log, u"no private temporary folder", LOGGER::SEVERITY_FAILURE);
    return 0;
  }
  CString strWorkPath = strTempFolder + u"TamberWebSearch";
  CreateDirectoryW(strWorkPath, nullptr);
  CString strConfPath = strInstallPath + u"\\TamberServer\\apache2\\conf\\httpd.conf";

  // The events are open before the mutex shows that the launcher runs: a tray program that sees
  // the mutex and signals, then ends, cannot take the events away before the launcher holds them.
  HANDLE hExitEvent = OpenTrayEvent(log, kExitEventName, u"OpenEvent(g_hExitEvent) WINAPI failed");
  HANDLE hStartEvent =
      OpenTrayEvent(log, kStartEventName, u"OpenEvent(g_hStopEvent) WINAPI failed");
  // One launcher at a time: a second one, started in the window between the tray program's test
  // and its start, ends at once and leaves the running one alone.
  HANDLE hMutex = CreateMutexW(nullptr, TRUE, kLauncherMutexName);
  if (hMutex == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
    BWLOG_CONDITION(log, u"launcher already running", LOGGER::SEVERITY_RECOVERABLE);
    if (hMutex != nullptr) CloseHandle(hMutex);
    CloseTrayEvents(hExitEvent, hStartEvent);
    return 0;
  }

  auto manager = std::make_unique<CSearchManager>(strInstallPath, strWorkPath, strConfPath);

  // As the start asks: the tray program starts the launcher hidden.
  CDealerWindow window;
  if (!window.Create(platform::StartShowState())) {
    BWLOG_CONDITION(log, u"CreateWindow failed", LOGGER::SEVERITY_FAILURE);
    CloseHandle(hMutex);
    CloseTrayEvents(hExitEvent, hStartEvent);
    return 0;
  }

  manager->SetStartFailedHandler([&window] { window.ReportStartFailure(); });
  CDealerThreads threads(*manager, window.GetSafeHwnd());
  if (hExitEvent != nullptr) threads.StartExitThread(hExitEvent);
  if (hStartEvent != nullptr) threads.StartStartThread(hStartEvent);

  const int nExitCode = window.Run();

  // However the launcher ends, its server ends with it: nobody else could stop it afterwards.
  manager->ExitServer();
  threads.Stop();
  CloseTrayEvents(hExitEvent, hStartEvent);
  CloseHandle(hMutex);
  return nExitCode;
}

}  // namespace

int main(int argc, char** argv) {
  // The tray program starts the launcher without arguments; anything else (a "--help" typed by
  // hand) gets the usage line instead of a launcher that waits, hidden, for the tray's signals.
  if (argc > 1) {
    std::fprintf(stderr,
                 "usage: TamberSearchDealer  (no arguments: started by TamberSearchforArchive)\n"
                 "unknown argument: %s\n",
                 argv[1]);
    return 2;
  }
  // The launcher inherits the answers file of whoever started it (the mail client's, through the
  // tray program); a scripted user of its own window comes in TAMBER_DEALER_ANSWERS only.
  if (const char* answers = getenv("TAMBER_DEALER_ANSWERS"); answers != nullptr && *answers) {
    setenv("TAMBER_UI_ANSWERS", answers, 1);
  } else {
    unsetenv("TAMBER_UI_ANSWERS");
  }
  StartLogFile();
  int nResult = RunDealer();
  LOGGER::CBWLog::Instance().StopLogging();
  return nResult;
}
