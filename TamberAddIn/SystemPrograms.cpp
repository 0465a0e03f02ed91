/*
 * Builds the tray program's path, starts programs through the shell and probes for named mutexes;
 * the three functions share no state.
 */
#include "TamberAddIn/SystemPrograms.h"

#include "Platform/Win32/NamedMutex.h"
#include "Platform/Win32/Processes.h"

CString TrayProgramPath(const CString& strModulePath) {
  CString strPath = strModulePath;
  strPath += u"\\TamberSearchforArchive.exe";
  return strPath;
}

INT_PTR StartSystemProgram(HWND hOwner, const CString& strProgram, const char16_t* pszParameters,
                           int nShow) {
  SHELLEXECUTEINFOW info;
  info.hwnd = hOwner;
  info.lpVerb = u"open";
  info.lpFile = strProgram;
  info.lpParameters = pszParameters;
  info.nShow = nShow;
  ShellExecuteExW(&info);
  return reinterpret_cast<INT_PTR>(info.hInstApp);
}

BOOL IsNamedMutexHeld(const char16_t* pszName) {
  HANDLE hMutex = OpenMutexW(SYNCHRONIZE, FALSE, pszName);
  if (hMutex == nullptr) return FALSE;
  // The handle is only a probe: left open, it would itself keep the mutex alive for later probes.
  CloseHandle(hMutex);
  return TRUE;
}
