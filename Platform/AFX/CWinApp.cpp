// The application object joins the module state it was made in, and filters the messages of
// its thread's modal loops.
#include "Platform/AFX/CWinApp.h"

#include "Platform/AFX/CTPageDlgBase.h"
#include "Platform/Win32/Hooks.h"
#include "Platform/Win32/ThreadId.h"
#include "Platform/Win32/Windows.h"

namespace {

// Only the newest filter of a thread runs (it does not pass messages on), so applications made
// on one thread never see a message twice; the current module's application takes it.
LRESULT MessageFilter(int code, WPARAM, LPARAM lParam) {
  CWinApp* app = AfxGetApp();
  if (code < 0 || app == nullptr) return 0;
  return app->PreTranslateMessage(reinterpret_cast<MSG*>(lParam)) ? 1 : 0;
}

}  // namespace

CWinApp::CWinApp(const char16_t* appName)
    : m_strAppName(appName), m_moduleState(AfxGetModuleState()) {
  m_pszAppName = m_strAppName.IsEmpty() ? nullptr : m_strAppName.GetString();
  m_moduleState->m_pCurrentWinApp = this;
  m_moduleState->m_lpszCurrentAppName = m_pszAppName;
  m_hInstance = m_moduleState->m_hCurrentInstanceHandle;
  m_hMsgFilter = SetWindowsHookExW(WH_MSGFILTER, MessageFilter, nullptr, GetCurrentThreadId());
}

CWinApp::~CWinApp() {
  if (m_hMsgFilter != nullptr) UnhookWindowsHookEx(m_hMsgFilter);
  if (m_moduleState->m_pCurrentWinApp == this) {
    m_moduleState->m_pCurrentWinApp = nullptr;
    m_moduleState->m_lpszCurrentAppName = nullptr;
  }
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
  if (pMsg == nullptr) return FALSE;
  for (HWND hwnd = pMsg->hwnd; hwnd != nullptr && IsWindow(hwnd); hwnd = GetParent(hwnd)) {
    if (CTPageDlgBase* dialog = CTPageDlgBase::FromHandlePermanent(hwnd)) {
      if (dialog->PreTranslateMessage(pMsg)) return TRUE;
    }
  }
  return FALSE;
}
