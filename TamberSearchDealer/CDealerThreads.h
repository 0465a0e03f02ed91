// The launcher's waiting threads: one waits for the tray program's exit event and ends the
// launcher, one waits for its start event and runs one request thread per signal (the first
// request, at start, starts the server without a page).
//
// Waits on the events are bounded and the loop flags polled between them, so that the launcher
// never has to signal the shared events itself to wake its own threads (a signal it left behind
// would be taken by the next launcher). Every thread is joined by Stop; a request thread that runs
// the server ends once the server has been stopped (CSearchManager::ExitServer).
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Win32/WinTypes.h"

class CSearchManager;

class CDealerThreads {
 public:
  static constexpr DWORD kEventPollMs = 250;

  // |hMainWnd| receives WM_CLOSE when the exit event comes.
  CDealerThreads(CSearchManager& manager, HWND hMainWnd);
  ~CDealerThreads();
  CDealerThreads(const CDealerThreads&) = delete;
  CDealerThreads& operator=(const CDealerThreads&) = delete;

  // Each takes the event handle (it stays owned by the caller and open until Stop returns).
  void StartExitThread(HANDLE hExitEvent);
  void StartStartThread(HANDLE hStartEvent);
  // Clears the loop flags and joins every thread. The caller stops the server first.
  void Stop();

 private:
  void ExitThread(HANDLE hExitEvent);
  void StartThread(HANDLE hStartEvent);
  void StartSearchThread(BOOL bJustServer);
  void LaunchRequest(BOOL bJustServer);

  CSearchManager& m_manager;
  HWND m_hMainWnd;
  std::atomic<bool> m_bExitThreadRunning{false};
  std::atomic<bool> m_bStartThreadRunning{false};
  std::mutex m_threadsMutex;  // guards m_threads
  std::vector<std::thread> m_threads;
};
