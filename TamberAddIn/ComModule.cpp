// The module's globals, and the threads that keep the library loaded.
#include "TamberAddIn/ComModule.h"

#include <algorithm>

#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/Synchronization.h"

CComModule _Module;
HINSTANCE g_hMainInstance = nullptr;

void CComModule::KeepLoadedUntilEnded(HANDLE hThread) {
  // A null handle would never leave the list, since waiting on it fails, and would block unloading
  // for good.
  if (hThread == nullptr) return;
  std::lock_guard lock(m_runningThreadsMutex);
  m_runningThreads.push_back(hThread);
}

bool CComModule::CanUnloadNow() {
  std::lock_guard lock(m_runningThreadsMutex);
  std::erase_if(m_runningThreads, [](HANDLE hThread) {
    // Zero timeout polls without blocking; a failed wait counts as still running, which keeps the
    // library loaded.
    if (WaitForSingleObject(hThread, 0) != WAIT_OBJECT_0) return false;
    CloseHandle(hThread);
    return true;
  });
  return m_runningThreads.empty() && GetLockCount() == 0;
}
