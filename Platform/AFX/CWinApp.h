// Stands in for MFC's application object CWinApp: one per module, registered in the module state
// that is current when it is constructed (a library makes its own state current first). The
// program's start-up calls InitInstance; Run and the message pump belong to the programs' own
// dialogs here. Not provided: document templates, profile settings, idle processing.
#pragma once

#include "Platform/AFX/AfxModuleState.h"
#include "Platform/Win32/CString.h"

class CWinApp {
 public:
  explicit CWinApp(const char16_t* appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // TRUE to go on; the base does nothing else.
  virtual BOOL InitInstance();
  // The program's exit code; the base returns 0.
  virtual int ExitInstance();

  CString m_strAppName;
  const char16_t* m_pszAppName = nullptr;
  HINSTANCE m_hInstance = nullptr;

 private:
  AFX_MODULE_STATE* m_moduleState;
};
