// Stopping and restarting the local web search around work that needs the archive's files to
// itself, through the tray program's verbs "-stopserver" and "-startserver".
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

// When the tray program runs: asks it to stop the web server and waits until the launcher is
// gone (six checks, 500 ms apart). TRUE when the web search ran and has stopped; FALSE when it
// did not run, could not be asked, or is still there.
BOOL StopWebSearch(const CString& strModulePath);
// Asks the tray program to start the web server again; a failure is only logged.
void StartWebSearch(const CString& strModulePath);
