// The program's module state and the per-thread current state.
#include "Platform/AFX/AfxModuleState.h"

#include "Platform/AFX/CWinApp.h"
#include "Platform/Win32/ModuleFiles.h"

namespace {
// Null means this thread has not switched, and AfxGetModuleState then answers with the program's
// state.
thread_local AFX_MODULE_STATE* t_currentState = nullptr;
}  // namespace

// Built on the first call, so other static initialisers may use it. Only the instance handle is
// filled in here; the application object and resource handle stay null until someone sets them.
AFX_MODULE_STATE* AfxGetAppModuleState() {
  static AFX_MODULE_STATE state = [] {
    AFX_MODULE_STATE program(false);
    program.m_hCurrentInstanceHandle = platform::ModuleOfAddress(nullptr);
    return program;
  }();
  return &state;
}

AFX_MODULE_STATE* AfxGetModuleState() {
  return t_currentState != nullptr ? t_currentState : AfxGetAppModuleState();
}

AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state) {
  // This is the effective state, not the raw pointer: a thread that never switched gets the
  // program's state back, so restoring it gives the same look-ups as before.
  AFX_MODULE_STATE* previous = AfxGetModuleState();
  t_currentState = state;
  return previous;
}

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }

HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

void AfxSetResourceHandle(HINSTANCE resource) {
  AfxGetModuleState()->m_hCurrentResourceHandle = resource;
}
