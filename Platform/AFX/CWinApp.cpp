// The application object joins the module state it was made in.
#include "Platform/AFX/CWinApp.h"

CWinApp::CWinApp(const char16_t* appName)
    : m_strAppName(appName), m_moduleState(AfxGetModuleState()) {
  m_pszAppName = m_strAppName.IsEmpty() ? nullptr : m_strAppName.GetString();
  m_moduleState->m_pCurrentWinApp = this;
  m_moduleState->m_lpszCurrentAppName = m_pszAppName;
  m_hInstance = m_moduleState->m_hCurrentInstanceHandle;
}

CWinApp::~CWinApp() {
  if (m_moduleState->m_pCurrentWinApp == this) {
    m_moduleState->m_pCurrentWinApp = nullptr;
    m_moduleState->m_lpszCurrentAppName = nullptr;
  }
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }
