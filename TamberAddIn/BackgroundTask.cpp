/*
 * Runs a function on its own thread and passes its int result through m_nResult, which the join
 * makes visible to the caller.
 */
#include "TamberAddIn/BackgroundTask.h"

#include <system_error>
#include <utility>

#include "Platform/Win32/Threads.h"

CBackgroundTask::~CBackgroundTask() {
  if (m_thread.joinable()) m_thread.join();
}

void CBackgroundTask::Start(std::function<int()> work) {
  // Assigning to a joinable std::thread would terminate the process, and a running task still uses
  // m_work.
  if (m_thread.joinable()) m_thread.join();
  m_bResultWaiting = false;
  m_work = std::move(work);
  const int nPriority = GetThreadPriority(GetCurrentThread());
  try {
    m_thread = std::thread([this, nPriority] {
      SetThreadPriority(GetCurrentThread(), nPriority);
      m_nResult = m_work();
    });
  } catch (const std::system_error&) {
    // No thread to be had: the work is done now, the result kept for Wait.
    m_nResult = m_work();
    m_bResultWaiting = true;
  }
}

int CBackgroundTask::Wait(int nIdle) {
  if (m_thread.joinable()) {
    m_thread.join();
  } else if (!m_bResultWaiting) {
    return nIdle;
  }
  m_bResultWaiting = false;
  // Lets go of whatever the work captured.
  m_work = nullptr;
  return m_nResult;
}
