// CUpdatingDialogWait: the dialog (template 320) shown while start-up brings archive databases of
// version "2.00" up to date. Its thread runs CConnect::UpdateArchivedData and ends the dialog.
// It comes to the foreground centred over the window it belongs to (over the screen without
// one), whole on the screen, and its bar runs a marquee while the update runs.
// DoModal returns only after that thread has ended, so that nothing touches the databases while
// the update still runs, however the dialog itself was closed; when the thread cannot be started
// the update runs on the caller's thread instead and the dialog ends.
#pragma once

#include "Platform/Win32/WinUser.h"

class CConnect;

class CUpdatingDialogWait {
 public:
  enum { IDD = 320 };

  explicit CUpdatingDialogWait(CConnect* pConnect) : m_pConnect(pConnect) {}
  ~CUpdatingDialogWait();
  CUpdatingDialogWait(const CUpdatingDialogWait&) = delete;
  CUpdatingDialogWait& operator=(const CUpdatingDialogWait&) = delete;

  // Shows the dialog modally over |hWndParent| from the add-in's resource library; the dialog's
  // result (1 once the update ended; -1 when the template cannot be shown, after the update ran).
  INT_PTR DoModal(HWND hWndParent);

  LRESULT OnInitDialog(HWND hWnd);

  CConnect* m_pConnect;
  HWND m_hWnd = nullptr;

 private:
  static INT_PTR DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
  friend DWORD UpdatingArchivedDataThread(LPVOID pVoid);

  HANDLE m_hThread = nullptr;
  bool m_bUpdated = false;
};

// The dialog's thread: runs the update for the dialog given as |pVoid| and ends the dialog with 1.
DWORD UpdatingArchivedDataThread(LPVOID pVoid);
