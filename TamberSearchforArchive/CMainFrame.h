// The tray program's frame: a window that is never shown. It owns the notification-area icon
// and its menu, takes the posted dispatch of the start mode, the copy-data requests of later
// instances (through the instance channel) and the menu commands. Lives on the program's
// user-interface thread; the copy-data handling is serialised by the named copy-data mutex.
#pragma once

#include <functional>

#include "Platform/TrayIcon/CTrayNotifyIcon.h"
#include "Platform/Win32/WinUser.h"

class CTamberSearchforArchiveApp;

class CMainFrame {
 public:
  explicit CMainFrame(CTamberSearchforArchiveApp& app);
  // Destroys the window when it still exists, without asking the message loop to end: only a
  // window destroyed while the program runs (Shutdown, "E&xit") ends the loop.
  ~CMainFrame();
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Creates the hidden frame window and its icon (OnCreate). FALSE when either fails.
  BOOL Create();
  HWND GetSafeHwnd() const { return m_hWnd; }

  // Test seam: how the icon's retry waits (default: the thread sleeps).
  void SetSleep(std::function<void(DWORD)> sleep) { m_sleep = std::move(sleep); }

 private:
  static LRESULT FrameWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  int OnCreate();
  LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnDispatchMode();
  // What a start mode asks for: start the launcher, a search, a timeline, stop, or shut down.
  void RunMode(int nMode);
  BOOL OnCopyData(const COPYDATASTRUCT* pCopyData);
  void OnCommand(UINT nID);

  CTamberSearchforArchiveApp& m_app;
  HWND m_hWnd = nullptr;
  // The window was made and the object still lives: its destruction then ends the loop.
  bool m_bRunning = false;
  CTrayNotifyIcon m_trayIcon;
  HANDLE m_hCopyDataMutex = nullptr;
  HICON m_hIcon = nullptr;
  std::function<void(DWORD)> m_sleep;
};
