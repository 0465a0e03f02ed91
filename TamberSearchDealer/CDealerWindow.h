// The launcher's own window: never shown when the tray program starts the launcher (hidden),
// it carries the program's menu bar (File, Exit; Help, About), the about box and the keys Alt+?
// and Alt+/ for it, and runs the program's message loop. Its title, class name, menu, keys and
// about box come from the launcher's resource data "TamberSearchDealerRes" beside it; without
// them the window still runs the loop, with the built-in title and no menu.
// The main thread only.
#pragma once

#include "Platform/Ui/Menus.h"
#include "Platform/Win32/WinUser.h"

class CDealerWindow {
 public:
  enum { IDS_APP_TITLE = 103, IDC_TAMBERSEARCHDEALER = 109, IDM_ABOUT = 104, IDM_EXIT = 105,
         IDD_ABOUTBOX = 103 };

  CDealerWindow();
  // Destroys the window when it still exists and releases the resources.
  ~CDealerWindow();
  CDealerWindow(const CDealerWindow&) = delete;
  CDealerWindow& operator=(const CDealerWindow&) = delete;

  // Registers the class and creates the window with the show state |nCmdShow|. FALSE when the
  // window cannot be made.
  BOOL Create(int nCmdShow);
  HWND GetSafeHwnd() const { return m_hWnd; }
  // The message loop with the accelerators, until WM_QUIT; its exit code.
  int Run();

 private:
  static LRESULT WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  static INT_PTR AboutProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE m_hResources = nullptr;
  HMENU m_hMenu = nullptr;
  HWND m_hWnd = nullptr;
};
