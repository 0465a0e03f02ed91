// The launcher's own window: shown with the show state the launcher was started with (the tray
// program starts it hidden), it carries the program's icons (107 large, 108 small), its menu bar
// (File, Exit; Help, About), the about box and the keys Alt+? and Alt+/ for it, and runs the
// program's message loop. Its title, class name, icons, menu, keys and about box come from the
// launcher's resource data "TamberSearchDealerRes" beside it; without them the window still runs
// the loop, with the built-in title, no icon and no menu.
// The main thread only.
#pragma once

#include "Platform/Ui/Menus.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

class CDealerWindow {
 public:
  enum {
    IDS_APP_TITLE = 103,
    IDC_TAMBERSEARCHDEALER = 109,
    IDM_ABOUT = 104,
    IDM_EXIT = 105,
    IDD_ABOUTBOX = 103,
    IDI_TAMBERSEARCHDEALER = 107,
    IDI_SMALL = 108,
    IDS_START_FAILED = 110,
    IDS_START_FAILED_CAPTION = 111
  };

  CDealerWindow();
  // Destroys the window when it still exists and releases the resources.
  ~CDealerWindow();
  CDealerWindow(const CDealerWindow&) = delete;
  CDealerWindow& operator=(const CDealerWindow&) = delete;

  // Registers the class (its icons 107 and 108) and creates the window with the show state
  // |nCmdShow| (the program passes the one it was started with). FALSE when the window cannot
  // be made.
  BOOL Create(int nCmdShow);
  HWND GetSafeHwnd() const { return m_hWnd; }
  // The message loop with the accelerators, until WM_QUIT; its exit code.
  int Run();
  // Tells the user in a message box that the web search could not be started (texts 110 and
  // 111). Any thread: the box has no owner, and it waits only for the user's answer.
  void ReportStartFailure() const;

 private:
  static LRESULT WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  static INT_PTR AboutProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE m_hResources = nullptr;
  CString m_strClass;
  bool m_bClassRegistered = false;
  HICON m_hIcon = nullptr;
  HICON m_hIconSmall = nullptr;
  HMENU m_hMenu = nullptr;
  HWND m_hWnd = nullptr;
};
