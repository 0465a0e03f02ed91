// Stands in for the shell's ShellExecuteExW: an executable file is started as CreateProcessW starts
// it (ChildProcesses.h: an argument vector, the parameters split as a Windows command line, never
// through a shell); "name.exe" that does not exist is looked for as "name", since programs here
// carry no extension. Anything else ("open" of a document or URL) goes to the desktop's opener,
// as ShellExecuteW's does (ShellOpen.h). With SEE_MASK_NOCLOSEPROCESS the caller gets the process
// as a waitable handle. Not provided: verbs other than "open" and null, working folders, show
// states, ShellExecuteW's 32-bit instance codes beyond the failure ones.
#pragma once

#include "Platform/Win32/ChildProcesses.h"
#include "Platform/Win32/ShellOpen.h"

inline constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;

struct SHELLEXECUTEINFOW {
  DWORD cbSize = sizeof(SHELLEXECUTEINFOW);
  ULONG fMask = 0;
  HWND hwnd = nullptr;
  LPCWSTR lpVerb = nullptr;
  LPCWSTR lpFile = nullptr;
  LPCWSTR lpParameters = nullptr;
  LPCWSTR lpDirectory = nullptr;
  int nShow = 0;
  HINSTANCE hInstApp = nullptr;
  HANDLE hProcess = nullptr;
};

// FALSE with the last error (ERROR_FILE_NOT_FOUND, ERROR_NO_ASSOCIATION) when nothing started.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
