#include "TamberSearchDealer/CSearchManager.h"

#include <chrono>
#include <thread>

#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/WebServer/LeftoverServer.h"
#include "Platform/Win32/ChildProcesses.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/ShellOpen.h"
#include "TamberSearchDealer/PortProbe.h"

namespace {

constexpr DWORD kExitWaitMs = 5000;  // how long an ended server may take to go

// One argument of a command line as the program's runtime splits it back: quoted, with quotes
// and the backslashes before them escaped.
CString QuoteArgument(const CString& text) {
  CString quoted(u"\"");
  int backslashes = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    char16_t c = text[i];
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    quoted += CString(std::u16string(c == u'"' ? 2 * backslashes + 1 : backslashes, u'\\'));
    backslashes = 0;
    quoted += c;
  }
  quoted += CString(std::u16string(2 * backslashes, u'\\'));
  quoted += u'"';
  return quoted;
}

// A directive whose value is a path: the path quoted for the server, so that blanks in it do not
// split the directive.
CString PathDirective(const char16_t* pszName, const CString& strPath, const char16_t* pszTail) {
  CString directive;
  directive.Format(u"%s \"%s\"%s", pszName, strPath.GetString(), pszTail);
  return directive;
}

ULONGLONG GetLogFileSize(const CString& strPath) {
  LOGGER::CBWFuncLog log(u"GetLogFileSize");
  if (GetFileAttributesW(strPath) != INVALID_FILE_ATTRIBUTES &&
      (GetFileAttributesW(strPath) & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    BWLOG_CONDITION(log, u"if( ::PathIsDirectory( pszErrorLogPath ) )", LOGGER::SEVERITY_FAILURE);
    return 0;
  }
  return CUtility::GetFileSize64(strPath);
}

}  // namespace

CSearchManager::CSearchManager(const CString& strInstallPath, const CString& strWorkPath,
                               const CString& strConfPath)
    : m_strInstallPath(strInstallPath),
      m_strWorkPath(strWorkPath),
      m_strConfPath(strConfPath),
      m_sleep([](DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {}

CSearchManager::~CSearchManager() { ExitServer(); }

BOOL CSearchManager::StartSearch(BOOL bJustServer) {
  LOGGER::CBWFuncLog log(u"CSearchManager::StartSearch");
  for (;;) {
    if (m_bExiting) return FALSE;
    int nState = m_nServerState;
    if (nState == SERVER_STARTING) {
      // A start is bounded (attempts times polls), so this wait is too.
      m_sleep(kPollMs);
      continue;
    }
    if (nState == SERVER_STOPPED) {
      int expected = SERVER_STOPPED;
      if (!m_nServerState.compare_exchange_strong(expected, SERVER_STARTING)) continue;
      return StartServer(!bJustServer);
    }
    return bJustServer ? FALSE : StartSearchBrowser();
  }
}

BOOL CSearchManager::StartServer(BOOL bOpenBrowser) {
  LOGGER::CBWFuncLog log(u"CSearchManager::StartServer");
  m_nServerState = SERVER_STARTING;
  BOOL bReady = FALSE;
  int nFirstPort = kFirstPort;
  for (int nAttempt = 1; nAttempt <= kStartAttempts && !bReady && !m_bExiting; ++nAttempt) {
    bReady = StartOneServer(nFirstPort);
    if (!bReady) {
      log.LogFormat(u"Web server not ready, attempt %d of %d", nAttempt, kStartAttempts);
      // Another program may have taken the port between the probe and the server's bind: the
      // next attempt looks beyond it.
      nFirstPort = m_nPort + 1;
    }
  }
  if (!bReady) {
    BWLOG_CONDITION(log, u"Web server could not be started", LOGGER::SEVERITY_FAILURE);
    m_bStartFailed = true;
    m_nServerState = SERVER_STOPPED;
    // The launcher runs hidden: without a word the user would only see that no page came.
    if (!m_bExiting && m_startFailedHandler) m_startFailedHandler();
    log.LogReturn(0);
    return FALSE;
  }
  m_bStartFailed = false;
  m_nServerState = SERVER_RUNNING;
  m_bServerStarted = true;
  BOOL bResult = bOpenBrowser ? StartSearchBrowser() : TRUE;

  HANDLE hProcess;
  {
    std::lock_guard lock(m_processMutex);
    hProcess = m_hServerProcess;
  }
  WaitForSingleObject(hProcess, INFINITE);
  m_nServerState = SERVER_STOPPED;
  CloseServerProcess();
  log.WriteLog(u"Web server ended");
  log.LogReturn(bResult);
  return bResult;
}

BOOL CSearchManager::PrepareWorkFolder() const {
  LOGGER::CBWFuncLog log(u"CSearchManager::PrepareWorkFolder");
  // The server's logs name every page asked for: the folder is the user's alone, as is every
  // file the server writes there (its wrapper runs it with umask 077).
  if (!platform::EnsurePrivateFolder(platform::ToFsPath(m_strWorkPath.str()))) {
    BWLOG_CONDITION(log, u"work folder not private", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"m_strWorkPath = %s", m_strWorkPath.GetString());
    return FALSE;
  }
  // A server whose launcher was killed before the server was tied to it still holds its pid file
  // here: it is ended before another one starts, so that there is never a second server.
  const auto leftover = platform::webserver::EndLeftoverServer(
      platform::ToFsPath((m_strWorkPath + u"\\httpd.pid").str()), static_cast<int>(kExitWaitMs));
  if (leftover == platform::webserver::LeftoverServer::kEnded) {
    log.WriteLog(u"left-over web server ended");
  } else if (leftover == platform::webserver::LeftoverServer::kStillRuns) {
    BWLOG_CONDITION(log, u"left-over web server still runs", LOGGER::SEVERITY_FAILURE);
    return FALSE;
  }
  DeleteWorkFiles();
  return TRUE;
}

BOOL CSearchManager::StartOneServer(int nFirstPort) {
  LOGGER::CBWFuncLog log(u"CSearchManager::StartOneServer");
  if (!PrepareWorkFolder()) return FALSE;
  int nPort = nFirstPort;
  while (nPort <= 65535 && IsPortInUse(nPort)) ++nPort;
  if (nPort > 65535) {
    BWLOG_CONDITION(log, u"no free port", LOGGER::SEVERITY_FAILURE);
    return FALSE;
  }
  m_nPort = nPort;
  CString strCommandLine = BuildCommandLine(nPort);
  if (strCommandLine.IsEmpty()) return FALSE;
  std::u16string commandLine(strCommandLine.GetString());
  STARTUPINFOW startupInfo;
  startupInfo.dwFlags = STARTF_USESHOWWINDOW;
  startupInfo.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION processInfo;
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      m_strWorkPath, &startupInfo, &processInfo)) {
    BWLOG_CONDITION(log, u"CreateProcess failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetLastError( ) = %d", static_cast<int>(GetLastError()));
    return FALSE;
  }
  CloseHandle(processInfo.hThread);
  {
    std::lock_guard lock(m_processMutex);
    m_hServerProcess = processInfo.hProcess;
    // An exit that came while the process was being made found no process to end.
    if (m_bExiting) TerminateProcess(processInfo.hProcess, static_cast<UINT>(-1));
  }
  if (WaitUntilReady(processInfo.hProcess, nPort)) return TRUE;
  TerminateProcess(processInfo.hProcess, static_cast<UINT>(-1));
  WaitForSingleObject(processInfo.hProcess, kExitWaitMs);
  CloseServerProcess();
  return FALSE;
}

BOOL CSearchManager::WaitUntilReady(HANDLE hProcess, int nPort) {
  LOGGER::CBWFuncLog log(u"CSearchManager::WaitUntilReady");
  CString strErrorLog = m_strWorkPath + u"\\error.log";
  CString strPidFile = m_strWorkPath + u"\\httpd.pid";
  for (int nPoll = 0;; ++nPoll) {
    DWORD dwExitCode = 0;
    if (!GetExitCodeProcess(hProcess, &dwExitCode) || dwExitCode != STILL_ACTIVE) {
      BWLOG_CONDITION(log, u"Error in Web Server", LOGGER::SEVERITY_FAILURE);
      return FALSE;
    }
    // The log alone is written before the server listens (and also when it fails to): the pid
    // file comes once it holds its port, and the port must answer.
    if (GetLogFileSize(strErrorLog) != 0 && PathFileExistsW(strPidFile) && IsPortInUse(nPort)) {
      return TRUE;
    }
    if (nPoll >= kReadyPolls) {
      BWLOG_CONDITION(log, u"Web server not ready in time", LOGGER::SEVERITY_FAILURE);
      return FALSE;
    }
    m_sleep(kPollMs);
  }
}

BOOL CSearchManager::StartSearchBrowser() {
  LOGGER::CBWFuncLog log(u"CSearchManager::StartSearchBrowser");
  CString strAddress = GetSearchAddress();
  HINSTANCE hResult = ShellExecuteW(nullptr, u"open", strAddress, nullptr, nullptr, SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(hResult) > 32) {
    log.WriteLog(u"Execute succeeded");
    return TRUE;
  }
  BWLOG_CONDITION(log, u"Execute failed", LOGGER::SEVERITY_FAILURE);
  log.LogFormat(u"GetLastError( ) = %d", static_cast<int>(reinterpret_cast<INT_PTR>(hResult)));
  return FALSE;
}

void CSearchManager::ExitServer() {
  LOGGER::CBWFuncLog log(u"CSearchManager::ExitServer");
  HANDLE hProcess;
  {
    std::lock_guard lock(m_processMutex);
    m_bExiting = true;
    hProcess = m_hServerProcess;
    if (hProcess == nullptr) return;
    log.WriteLog(u"if( hProcess )");
    // Only the server this launcher started, with its workers: never a process found by name.
    TerminateProcess(hProcess, static_cast<UINT>(-1));
  }
  // The request thread that started it closes the handle once it has seen the end; a wait on a
  // handle closed meanwhile fails at once, which means the same.
  WaitForSingleObject(hProcess, kExitWaitMs);
}

CString CSearchManager::BuildCommandLine(int nPort) const {
  LOGGER::CBWFuncLog log(u"CSearchManager::BuildCommandLine");
  if (m_strWorkPath.Find(u'"') >= 0 || m_strInstallPath.Find(u'"') >= 0) {
    BWLOG_CONDITION(log, u"quotation mark in a folder", LOGGER::SEVERITY_FAILURE);
    return CString();
  }
  CString strServerRoot = m_strInstallPath + u"\\TamberServer\\apache2";
  CString strListen;
  strListen.Format(u"Listen %s:%d", u"127.0.0.1", nPort);
  CString strCommandLine = QuoteArgument(strServerRoot + u"\\bin\\TamberWebServer.exe");
  strCommandLine += u" -d " + QuoteArgument(strServerRoot);
  strCommandLine += u" -f " + QuoteArgument(m_strConfPath);
  strCommandLine +=
      u" -c " + QuoteArgument(PathDirective(u"ErrorLog", m_strWorkPath + u"\\error.log", u""));
  strCommandLine += u" -c " + QuoteArgument(PathDirective(
                                  u"CustomLog", m_strWorkPath + u"\\access.log", u" combined"));
  strCommandLine +=
      u" -c " + QuoteArgument(PathDirective(u"PidFile", m_strWorkPath + u"\\httpd.pid", u""));
  strCommandLine += u" -c " + QuoteArgument(strListen);
  return strCommandLine;
}

CString CSearchManager::GetSearchAddress() const {
  CString strAddress;
  strAddress.Format(u"http://127.0.0.1:%d/tamber/default.php", static_cast<int>(m_nPort));
  return strAddress;
}

void CSearchManager::DeleteWorkFiles() const {
  for (const char16_t* pszName : {u"\\error.log", u"\\access.log", u"\\httpd.pid"}) {
    DeleteFileW(m_strWorkPath + pszName);
  }
}

void CSearchManager::CloseServerProcess() {
  std::lock_guard lock(m_processMutex);
  if (m_hServerProcess != nullptr) CloseHandle(m_hServerProcess);
  m_hServerProcess = nullptr;
}
