// The tray program's control over the web-server launcher: whether it runs (its named mutex is
// held), starting it hidden from the install folder, asking it for a search page (start event)
// or to stop (exit event), and rewriting Search.xml for a timeline request. One object per
// request, on the tray program's user-interface thread; the events belong to the application.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CTamberServer {
 public:
  CTamberServer(HANDLE hStartEvent, HANDLE hExitEvent)
      : m_hStartEvent(hStartEvent), m_hExitEvent(hExitEvent) {}

  // TRUE when the launcher ran ("already started") or was started now; FALSE when the install
  // folder is unknown or the start failed.
  BOOL StartServer();
  // Asks a running launcher to stop its server and end; TRUE always.
  BOOL StopServer();
  // For a timeline, rewrites Search.xml first. Then signals a running launcher (FALSE), or starts
  // it and signals it at once so that it opens the page once its server is ready (TRUE); FALSE
  // when that start failed (no signal then).
  BOOL StartNewSearch(BOOL bTimeline);

  // Whether the launcher runs (its mutex is held).
  static BOOL IsLauncherRunning();

 private:
  // Starts the launcher hidden; FALSE (logged) when the install folder is unknown or the start
  // failed.
  BOOL LaunchDealer();

  HANDLE m_hStartEvent;
  HANDLE m_hExitEvent;
};
