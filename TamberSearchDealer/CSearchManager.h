// The launcher's control over the one local web server it runs: it starts the server on the
// loopback address at the first free port from 5401 upward, knows when it is ready (its error log
// written and its port answering), opens the search page at that port, and stops it. The server
// ends by itself when the thread that started it goes, however the launcher ends (the server's
// wrapper ties it to its parent); a server an earlier launcher left anyway is ended before the
// next start.
//
// Threads: StartSearch and StartServer run on the launcher's request threads; ExitServer on its
// exit thread or at the end. The state, the flags and the port are atomics; the server's process
// handle is guarded by m_processMutex. Only one request at a time moves the state from stopped to
// starting, so two requests never start two servers.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CSearchManager {
 public:
  enum ServerState { SERVER_STOPPED = 0, SERVER_RUNNING = 1, SERVER_STARTING = 2 };

  static constexpr int kFirstPort = 5401;
  // A server that ends (or never answers) before it is ready is started again this many times in
  // all, each time on a freshly chosen port beyond the last one tried, before the request fails.
  static constexpr int kStartAttempts = 5;
  // How long one start may take to become ready, in polls of kPollMs.
  static constexpr int kPollMs = 500;
  static constexpr int kReadyPolls = 60;

  CSearchManager(const CString& strInstallPath, const CString& strWorkPath,
                 const CString& strConfPath);
  // Stops a server that still runs.
  ~CSearchManager();
  CSearchManager(const CSearchManager&) = delete;
  CSearchManager& operator=(const CSearchManager&) = delete;

  // A request: waits while a server is starting; starts one when none runs (and opens the page
  // unless bJustServer); opens the page when one runs. When it starts the server it returns only
  // once that server has ended. Non-zero on success.
  BOOL StartSearch(BOOL bJustServer);
  // Starts the server (kStartAttempts tries), opens the page when asked and the server is ready,
  // then waits for the server to end. The caller has set the state to starting.
  BOOL StartServer(BOOL bOpenBrowser);
  // Opens "http://127.0.0.1:<port>/tamber/default.php" in the browser.
  BOOL StartSearchBrowser();
  // Ends the server this launcher started (its whole process group), waits for it to go, and
  // lets no request start another one.
  void ExitServer();

  // The server's command line for |nPort|.
  CString BuildCommandLine(int nPort) const;
  // The search page's address for the current port.
  CString GetSearchAddress() const;

  int GetServerState() const { return m_nServerState; }
  int GetPort() const { return m_nPort; }
  // Set when a server has first become ready; never cleared.
  bool HasServerStarted() const { return m_bServerStarted; }
  // Set when a start has ended in failure (all attempts used); cleared by the next ready server.
  bool HasStartFailed() const { return m_bStartFailed; }

  // Who tells the user that a start has failed for good (all attempts used); called on the
  // request thread once the state is back to stopped, so that a later request may start the
  // server again meanwhile. Not called for a start cut off by the exit. None by default.
  void SetStartFailedHandler(std::function<void()> handler) {
    m_startFailedHandler = std::move(handler);
  }

  // Test seam: how the manager sleeps between polls (default: the thread sleeps).
  void SetSleep(std::function<void(DWORD)> sleep) { m_sleep = std::move(sleep); }

 private:
  // One attempt: chooses the first free port from |nFirstPort|, starts the process and waits
  // until it is ready. The process handle in m_hServerProcess on success; TRUE when ready.
  BOOL StartOneServer(int nFirstPort);
  BOOL WaitUntilReady(HANDLE hProcess, int nPort);
  // Makes the work folder private (0700), ends a server that an earlier launcher left running
  // there (found by its pid file) and removes the old logs. FALSE when the folder cannot be made
  // private or a left-over server will not end.
  BOOL PrepareWorkFolder() const;
  void DeleteWorkFiles() const;
  void CloseServerProcess();

  CString m_strInstallPath;
  CString m_strWorkPath;
  CString m_strConfPath;
  std::atomic<int> m_nServerState{SERVER_STOPPED};
  std::atomic<bool> m_bServerStarted{false};
  std::atomic<bool> m_bStartFailed{false};
  std::atomic<int> m_nPort{0};
  std::atomic<bool> m_bExiting{false};
  std::mutex m_processMutex;  // guards m_hServerProcess
  HANDLE m_hServerProcess = nullptr;
  std::function<void(DWORD)> m_sleep;
  std::function<void()> m_startFailedHandler;
};
