// The add-in's hidden top-level window: the target of the timer and of every message that another
// thread or a hook posts to the add-in. It is created by CConnect::FinalConstruct on the mail
// client's user-interface thread, never shown, and destroyed by CConnect::FinalRelease. Its
// message map handles WM_TIMER (idle check), WM_POWERBROADCAST (logged), WM_NEW_RICHEDIT20W (a new
// search box to subclass), WM_OUTLOOK_REQUEST (a pipe request), WM_RUN_STATUS and
// WM_ERROR_NOTICE (from the archiving thread), and WM_STARTUP_STATE (from the start-up thread);
// everything else goes to the default window procedure.
#pragma once

#include "Platform/Win32/WinUser.h"

class CConnect;

// Private messages posted to the hidden window.
inline constexpr UINT WM_NEW_RICHEDIT20W = 0x0A68;  // wParam: the new rich-edit window
inline constexpr UINT WM_OUTLOOK_REQUEST = 0x0A69;  // wParam: heap copy of a request text
inline constexpr UINT WM_RUN_STATUS = 0x0A6A;       // wParam: CConnect::RunStatus to show
inline constexpr UINT WM_ERROR_NOTICE = 0x0A6B;     // wParam: heap CString, lParam: show a box
inline constexpr UINT WM_STARTUP_STATE = 0x0A6C;  // wParam: start-up is over (enable the controls)

class CWinHidden {
 public:
  explicit CWinHidden(CConnect* pConnectCtrl) : m_pConnectCtrl(pConnectCtrl) {}
  virtual ~CWinHidden();
  CWinHidden(const CWinHidden&) = delete;
  CWinHidden& operator=(const CWinHidden&) = delete;

  // Creates the window (top-level, no parent, title or style bits) on the calling thread; null on
  // failure. A second call while the window exists returns it.
  HWND Create();
  // Destroys the window when it exists.
  void DestroyWindow();
  // Removes the window class (the library is being unloaded).
  static void UnregisterWindowClass();
  HWND GetHwnd() const { return m_hWnd; }

  // The message map: TRUE for the handled messages (lResult set), FALSE otherwise. Only map
  // identifier 0 is handled.
  virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                    LRESULT& lResult, DWORD dwMsgMapID = 0);

  // ---- handlers (group per concern; add declarations inside your own group only)
  // [timer]
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // [power]
  LRESULT OnPowerBroadcast(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // [search box]
  LRESULT OnNewRICHEDIT20W(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // [requests]
  LRESULT OnOutlookRequest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // [run status]
  // Shows the run state that the archiving thread posted (WM_RUN_STATUS).
  LRESULT OnRunStatus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // [error notices]
  // Shows an error notice that the archiving thread posted (WM_ERROR_NOTICE); owns the text.
  LRESULT OnErrorNotice(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // [start-up state]
  // Shows the toolbar's state that the start-up thread posted (WM_STARTUP_STATE).
  LRESULT OnStartupState(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // [end of handlers]

  CConnect* m_pConnectCtrl = nullptr;

 private:
  static LRESULT WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd = nullptr;
};
