// Stands in for MFC's application object CWinApp: one per module, registered in the module state
// that is current when it is constructed (a library makes its own state current first). The
// program's start-up calls InitInstance; Run and the message pump belong to the programs' own
// dialogs here. Every message a modal dialog's loop on the thread that made the application is
// about to handle is offered to the current application's PreTranslateMessage first (through
// the thread's message filter). Not provided: document templates, profile settings, idle
// processing.
#pragma once

#include "Platform/AFX/AfxModuleState.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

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
  // TRUE when |pMsg| was handled and must not be dispatched. The base offers it to the dialogs
  // from the message's window up to its top-level window (CTPageDlgBase::PreTranslateMessage),
  // the innermost first, until one takes it.
  virtual BOOL PreTranslateMessage(MSG* pMsg);

  CString m_strAppName;
  const char16_t* m_pszAppName = nullptr;
  HINSTANCE m_hInstance = nullptr;

 private:
  AFX_MODULE_STATE* m_moduleState;
  HHOOK m_hMsgFilter = nullptr;
};
