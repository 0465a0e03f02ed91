// Stands in for MFC's module state: which module (program or extension library) is running, its
// application object and the module whose resources are searched first. Each module owns one
// AFX_MODULE_STATE; an exported function of a library switches to its library's state for its own
// duration with AFX_MANAGE_STATE and back on return (also when it throws). The current state is
// per thread; a thread that never switched sees the program's state. Not provided: per-module
// thread data, OLE and socket state, the activation-context switch.
#pragma once

#include "Platform/Win32/WinTypes.h"

class CWinApp;

struct AFX_MODULE_STATE {
  explicit AFX_MODULE_STATE(bool dll) : m_bDLL(dll) {}
  CWinApp* m_pCurrentWinApp = nullptr;
  HINSTANCE m_hCurrentInstanceHandle = nullptr;
  HINSTANCE m_hCurrentResourceHandle = nullptr;
  const char16_t* m_lpszCurrentAppName = nullptr;
  const bool m_bDLL;
};

// The state of the running program.
AFX_MODULE_STATE* AfxGetAppModuleState();
// The current thread's state (the program's when the thread never switched).
AFX_MODULE_STATE* AfxGetModuleState();
// Makes |state| current for this thread and returns the one it replaces.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resource);

// Switches to a module state for the life of the object.
class AFX_MAINTAIN_STATE2 {
 public:
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : m_previous(AfxSetModuleState(state)) {}
  ~AFX_MAINTAIN_STATE2() { AfxSetModuleState(m_previous); }
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

 private:
  AFX_MODULE_STATE* m_previous;
};

#define AFX_MANAGE_STATE(state) AFX_MAINTAIN_STATE2 afxManageState_(state)
