// Stopping the local web search for the time of an operation on the archive's files (the tray
// program's "-stopserver" and "-startserver", WebSearchServer.h).
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

// Stops the web search when the tray program runs, and starts it again when the object goes, on
// every way out, when (and only when) it was stopped.
class CWebSearchPause {
 public:
  CWebSearchPause(const CString& strProgramFolder, HWND hOwner);
  ~CWebSearchPause();
  CWebSearchPause(const CWebSearchPause&) = delete;
  CWebSearchPause& operator=(const CWebSearchPause&) = delete;

  BOOL WasStopped() const { return m_bStopped; }

 private:
  CString m_strProgramFolder;
  BOOL m_bStopped = FALSE;
};
