// Starting the other programs of the system that the add-in starts (the tray program of the web
// search with its verbs) from the program folder, and the named objects by which it tells whether
// the web search runs.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

// The tray program's instance mutex and the launcher's mutex.
inline constexpr char16_t kTrayProgramMutex[] = u"{74946822-1922-4429-99D9-DDE6B21AC397}";
inline constexpr char16_t kLauncherMutex[] = u"{0F8BFAD4-350A-41bb-91C6-1D5644A5410D}";

// "<program folder>\TamberSearchforArchive.exe".
CString TrayProgramPath(const CString& strModulePath);
// Starts |strProgram| with |pszParameters| as its own process (never through a command shell) and
// does not wait for it. The shell's launch code: above 32 when it started, 32 or less (a missing
// program: SE_ERR_FNF) when not.
INT_PTR StartSystemProgram(HWND hOwner, const CString& strProgram, const char16_t* pszParameters,
                           int nShow);
// TRUE when some process holds the named mutex |pszName| now.
BOOL IsNamedMutexHeld(const char16_t* pszName);
