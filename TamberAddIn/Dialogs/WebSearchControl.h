// Stopping the local web search for the time of an operation on the archive's files, through the
// tray program's "-stopserver" and "-startserver" commands. The tray program and the web-server
// launcher are told apart by their instance mutexes: named lock files in the per-user runtime
// folder, held with flock while the program runs.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

// TRUE while a program holds the named mutex |pszName|.
BOOL IsNamedMutexHeld(const char16_t* pszName);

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
  CString m_strTrayProgram;
  HWND m_hOwner = nullptr;
  BOOL m_bStopped = FALSE;
};
