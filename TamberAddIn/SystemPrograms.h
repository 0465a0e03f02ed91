// Starting the other programs of the system that the add-in starts (the tray program of the web
// search with its verbs) from the program folder, and telling whether a program holds its named
// mutex (the names are in Common/Utility/ProgramObjectNames.h).
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

// "<program folder>\TamberSearchforArchive.exe".
CString TrayProgramPath(const CString& strModulePath);
// Starts |strProgram| with |pszParameters| as its own process (never through a command shell) and
// does not wait for it. The shell's launch code: above 32 when it started, 32 or less (a missing
// program: SE_ERR_FNF) when not.
INT_PTR StartSystemProgram(HWND hOwner, const CString& strProgram, const char16_t* pszParameters,
                           int nShow);
// TRUE when some process holds the named mutex |pszName| now.
BOOL IsNamedMutexHeld(const char16_t* pszName);
