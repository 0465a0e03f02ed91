// The hidden window: creation on the user-interface thread and its message map.
#include "TamberAddIn/WinHidden.h"

#include "TamberAddIn/Connect.h"

CWinHidden::~CWinHidden() = default;

HWND CWinHidden::Create() { return m_hWnd; }

void CWinHidden::DestroyWindow() { m_hWnd = nullptr; }

BOOL CWinHidden::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }

LRESULT CWinHidden::WindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

LRESULT CWinHidden::OnTimer(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

LRESULT CWinHidden::OnPowerBroadcast(UINT, WPARAM, LPARAM, BOOL&) { return TRUE; }
