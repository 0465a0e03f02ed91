/*
 * Ties the web search's stop and restart to one object's lifetime, keeping the folder for the
 * restart.
 */
#include "TamberAddIn/Dialogs/WebSearchControl.h"

#include "TamberAddIn/WebSearchServer.h"

CWebSearchPause::CWebSearchPause(const CString& strProgramFolder, HWND)
    : m_strProgramFolder(strProgramFolder), m_bStopped(StopWebSearch(strProgramFolder)) {}

CWebSearchPause::~CWebSearchPause() {
  if (m_bStopped) StartWebSearch(m_strProgramFolder);
}
