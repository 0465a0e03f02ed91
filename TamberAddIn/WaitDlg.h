// CUpdatingDialogWait: the dialog (template 320) shown while start-up brings archive databases of
// version "2.00" up to date. Its thread runs CConnect::UpdateArchivedData and ends the dialog.
// It comes to the foreground centred over the window it belongs to (over the screen without
// one), whole on the screen, and its bar runs a marquee while the update runs.
// DoModal returns once that thread has ended, so that nothing touches the databases while the
// update still runs. Only a dialog ended by a quit of its thread (the mail client is closing)
// waits a bounded while: the update stops at its next database when the add-in disconnects, and
// one still busy after the bound (a database held by another program) is left to end by itself,
// with its own reference on the add-in object and the module kept loaded meanwhile. When the
// thread cannot be started the update runs on the caller's thread instead and the dialog ends.
#pragma once

#include <memory>

#include "Platform/Win32/WinUser.h"

class CConnect;
struct UPDATE_SHARED;

class CUpdatingDialogWait {
 public:
  enum { IDD = 320 };

  explicit CUpdatingDialogWait(CConnect* pConnect) : m_pConnect(pConnect) {}
  ~CUpdatingDialogWait();
  CUpdatingDialogWait(const CUpdatingDialogWait&) = delete;
  CUpdatingDialogWait& operator=(const CUpdatingDialogWait&) = delete;

  // Shows the dialog modally over |hWndParent| from the add-in's resource library; the dialog's
  // result (1 once the update ended; -1 when the template cannot be shown, after the update ran;
  // the cancel result after a quit).
  INT_PTR DoModal(HWND hWndParent);

  LRESULT OnInitDialog(HWND hWnd);

  CConnect* m_pConnect;
  HWND m_hWnd = nullptr;
  // How long a dialog ended by a quit waits for the update; shortened by tests.
  DWORD m_dwQuitWaitMs = 5000;

 private:
  static INT_PTR DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

  HANDLE m_hThread = nullptr;
  bool m_bUpdated = false;
  // What the update's thread works with: it outlives this object when the thread is left to end.
  std::shared_ptr<UPDATE_SHARED> m_pShared;
};

// The dialog's thread: runs the update for the UPDATE_SHARED given as |pVoid| (a heap-held
// shared pointer that the thread lets go) and ends the dialog with 1.
DWORD UpdatingArchivedDataThread(LPVOID pVoid);
