#include "TamberSearchDealer/CDealerThreads.h"

#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/NamedMutex.h"
#include "TamberSearchDealer/CSearchManager.h"

CDealerThreads::CDealerThreads(CSearchManager& manager, HWND hMainWnd)
    : m_manager(manager), m_hMainWnd(hMainWnd) {}

CDealerThreads::~CDealerThreads() { Stop(); }

void CDealerThreads::StartExitThread(HANDLE hExitEvent) {
  m_bExitThreadRunning = true;
  std::lock_guard lock(m_threadsMutex);
  m_threads.emplace_back([this, hExitEvent] { ExitThread(hExitEvent); });
}

void CDealerThreads::StartStartThread(HANDLE hStartEvent) {
  m_bStartThreadRunning = true;
  std::lock_guard lock(m_threadsMutex);
  m_threads.emplace_back([this, hStartEvent] { StartThread(hStartEvent); });
}

void CDealerThreads::Stop() {
  m_bExitThreadRunning = false;
  m_bStartThreadRunning = false;
  // Request threads may still be added while the start thread notices the flag: join until none
  // is left.
  for (;;) {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(m_threadsMutex);
      threads.swap(m_threads);
    }
    if (threads.empty()) return;
    for (std::thread& thread : threads) thread.join();
  }
}

void CDealerThreads::ExitThread(HANDLE hExitEvent) {
  LOGGER::CBWFuncLog log(u"ExitThread");
  while (m_bExitThreadRunning) {
    DWORD dwWait = WaitForSingleObject(hExitEvent, kEventPollMs);
    if (dwWait != WAIT_OBJECT_0) continue;
    log.WriteLog(u"Stop event");
    if (m_bExitThreadRunning) {
      m_manager.ExitServer();
      PostMessageW(m_hMainWnd, WM_CLOSE, 0, 0);
    }
    break;
  }
  log.LogReturn(1);
}

void CDealerThreads::StartThread(HANDLE hStartEvent) {
  LOGGER::CBWFuncLog log(u"StartThread");
  LaunchRequest(TRUE);
  while (m_bStartThreadRunning) {
    if (WaitForSingleObject(hStartEvent, kEventPollMs) != WAIT_OBJECT_0) continue;
    log.WriteLog(u"Start event");
    LaunchRequest(FALSE);
  }
}

void CDealerThreads::LaunchRequest(BOOL bJustServer) {
  std::lock_guard lock(m_threadsMutex);
  m_threads.emplace_back([this, bJustServer] { StartSearchThread(bJustServer); });
}

void CDealerThreads::StartSearchThread(BOOL bJustServer) {
  LOGGER::CBWFuncLog log(u"StartSearchThread");
  log.LogFormat(u"Just Server = %d", bJustServer);
  // A page is asked for only once a server has been ready, or once the first start has failed
  // for good: the request then tries a start of its own instead of waiting forever.
  while (!bJustServer && !m_manager.HasServerStarted() && !m_manager.HasStartFailed() &&
         m_bStartThreadRunning) {
    std::this_thread::sleep_for(std::chrono::milliseconds(CSearchManager::kPollMs));
  }
  if (m_bStartThreadRunning) m_manager.StartSearch(bJustServer);
}
