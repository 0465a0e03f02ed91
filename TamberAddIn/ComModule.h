// The add-in's COM module: its instance handle, the lock count that DllCanUnloadNow answers from
// (one lock per live object and per LockServer), and whether module initialisation failed.
// Thread-safe.
#pragma once

#include <atomic>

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
  // Objects of the add-in's class alive now (one is allowed per process).
  std::atomic<LONG> m_nObjects{0};
  bool m_bInitFailed = false;

 private:
  std::atomic<HINSTANCE> m_hInst{nullptr};
  std::atomic<HINSTANCE> m_hInstResource{nullptr};
  std::atomic<LONG> m_nLockCnt{0};
};

extern CComModule _Module;
// The module's instance handle, recorded by DllMain.
extern HINSTANCE g_hMainInstance;
