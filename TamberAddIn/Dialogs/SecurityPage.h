// The access password, logging and archived data page: options form (template 131) and the
// wizard's access-password page (133). The access password is kept only as the Base64 text of
// its signature.
//
// Deleting the archived data stops the web search and any run first; the wait for the run is
// bounded and keeps the stop flags raised, the web search is started again on every way out
// once it was stopped, and every numbered archive file goes, gaps in the numbering or not.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

class CConnect;

INT_PTR OptionsSecurityPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR WizardAccessPasswordPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Deletes the index files of |pszLocation|, every numbered archive file of its folder "Data" and
// "GUID.dat" ("conf" stays): 1 when all went (or there was nothing), 0 when one could not be
// deleted, -1 when the user aborted.
int DeleteArchiveData(HWND hOwner, const char16_t* pszLocation);

// The stored form of an access password: the Base64 text of its 32-byte signature.
CString AccessPasswordSignatureText(const char16_t* pszPassword);

// Waits, in 100 ms steps up to |dwLimitMs|, until no run of |connect| is active, raising the stop
// flags of the active ones at each step. TRUE when no run is active any more.
BOOL WaitForRunsToStop(CConnect& connect, DWORD dwLimitMs);
