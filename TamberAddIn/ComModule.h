// The add-in's COM module: its instance handle, the lock count that DllCanUnloadNow answers from
// (one lock per live object and per LockServer), the threads that still run the library's code,
// and whether module initialisation failed. Thread-safe.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "Platform/Win32/WinTypes.h"

class CComModule {
 public:
  void SetInstance(HINSTANCE hInstance) { m_hInst = hInstance; }
  HINSTANCE GetModuleInstance() const { return m_hInst; }
  // The resource library every dialog, string and bitmap of the add-in comes from, once loaded.
  void SetResourceInstance(HINSTANCE hResource) { m_hInstResource = hResource; }
  HINSTANCE GetResourceInstance() const { return m_hInstResource; }
  LONG Lock() { return ++m_nLockCnt; }
  LONG Unlock() { return --m_nLockCnt; }
  LONG GetLockCount() const { return m_nLockCnt; }
  // Takes over the handle of a thread that runs the library's code and was left to end by
  // itself (a run that outlasted the disconnection): the library stays loaded until it has ended.
  void KeepLoadedUntilEnded(HANDLE hThread);
  // True when nothing holds a lock and every thread handed over has ended (its handle closed
  // then): what DllCanUnloadNow answers S_OK for. A thread's handle is signalled only once its
  // procedure has returned, so no code of the library is left on its stack.
  bool CanUnloadNow();
  // Objects of the add-in's class alive now (one is allowed per process).
  std::atomic<LONG> m_nObjects{0};
  bool m_bInitFailed = false;

 private:
  std::atomic<HINSTANCE> m_hInst{nullptr};
  std::atomic<HINSTANCE> m_hInstResource{nullptr};
  std::atomic<LONG> m_nLockCnt{0};
  std::mutex m_runningThreadsMutex;  // guards m_runningThreads
  std::vector<HANDLE> m_runningThreads;
};

extern CComModule _Module;
// The module's instance handle, recorded by DllMain.
extern HINSTANCE g_hMainInstance;
