// The hidden window: its window class, creation on the user-interface thread and its message map.
#include "TamberAddIn/WinHidden.h"

#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/ComModule.h"
#include "TamberAddIn/Connect.h"

namespace {
constexpr char16_t kHiddenWindowClass[] = u"TamberAddInHiddenWindow";
}  // namespace

// The window keeps a raw pointer to this object, so it has to go first: a later message would
// otherwise be handled through a dangling pointer.
CWinHidden::~CWinHidden() { DestroyWindow(); }

HWND CWinHidden::Create() {
  if (m_hWnd != nullptr) return m_hWnd;
  // Registered by each window's creation (a second registration fails harmlessly) and removed
  // when the library is unloaded, so that the class never outlives its window procedure.
  WNDCLASSEXW wc;
  wc.lpfnWndProc = &CWinHidden::WindowProc;
  wc.hInstance = g_hMainInstance;
  wc.lpszClassName = kHiddenWindowClass;
  RegisterClassExW(&wc);
  // The last argument carries this object to WindowProc, which gets it with WM_NCCREATE. A
  // message-only window would not do here, as it receives no broadcasts such as WM_POWERBROADCAST.
  m_hWnd = CreateWindowExW(0, kHiddenWindowClass, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr,
                           g_hMainInstance, this);
  return m_hWnd;
}

// Windows refuses to remove a class that still has windows, so DestroyWindow must have run before.
void CWinHidden::UnregisterWindowClass() { UnregisterClassW(kHiddenWindowClass, g_hMainInstance); }

// Must be called on the thread that ran Create, because Windows lets only the creating thread
// destroy a window. Clearing the handle makes a second call, such as the destructor's, do nothing
// and lets Create build a new window.
void CWinHidden::DestroyWindow() {
  if (m_hWnd == nullptr) return;
  ::DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
}

LRESULT CWinHidden::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive before this one find no stored pointer and get the default handling.
  // WM_NCCREATE itself also goes on to DefWindowProcW, whose nonzero result lets the creation
  // continue.
  if (uMsg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<CWinHidden*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  LRESULT lResult = 0;
  if (self != nullptr && self->ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, 0))
    return lResult;
  return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

BOOL CWinHidden::ProcessWindowMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                      LRESULT& lResult, DWORD dwMsgMapID) {
  if (dwMsgMapID != 0) return FALSE;
  // Each listed message counts as handled whatever its handler leaves in bHandled, so it never
  // reaches DefWindowProcW.
  BOOL bHandled = TRUE;
  switch (uMsg) {
    case WM_TIMER:
      lResult = OnTimer(uMsg, wParam, lParam, bHandled);
      return TRUE;
    case WM_POWERBROADCAST:
      lResult = OnPowerBroadcast(uMsg, wParam, lParam, bHandled);
      return TRUE;
    case WM_NEW_RICHEDIT20W:
      lResult = OnNewRICHEDIT20W(uMsg, wParam, lParam, bHandled);
      return TRUE;
    case WM_OUTLOOK_REQUEST:
      lResult = OnOutlookRequest(uMsg, wParam, lParam, bHandled);
      return TRUE;
    case WM_RUN_STATUS:
      lResult = OnRunStatus(uMsg, wParam, lParam, bHandled);
      return TRUE;
    case WM_ERROR_NOTICE:
      lResult = OnErrorNotice(uMsg, wParam, lParam, bHandled);
      return TRUE;
    case WM_STARTUP_STATE:
      lResult = OnStartupState(uMsg, wParam, lParam, bHandled);
      return TRUE;
    default:
      return FALSE;
  }
}

// No scope logger on every tick: only a failure is logged.
LRESULT CWinHidden::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
  // An exception must not leave a window procedure and unwind through the system code that called
  // it. After a failed tick the timer keeps running, so the next tick checks again.
  try {
    if (m_pConnectCtrl) m_pConnectCtrl->CheckIdleAndStartArchiving(uMsg, wParam, lParam);
  } catch (...) {
    LOGGER::CBWFuncLog log(u"CWinHidden::OnTimer");
    BWLOG_CONDITION(log, u"catch...", LOGGER::SEVERITY_FAILURE);
  }
  return 0;
}

LRESULT CWinHidden::OnPowerBroadcast(UINT, WPARAM wParam, LPARAM, BOOL&) {
  LOGGER::CBWFuncLog log(u"CWinHidden::OnPowerBroadcast");
  log.LogFormat(u"%d", static_cast<int>(wParam));
  // TRUE is the reply Windows expects from a window that has processed this message.
  return TRUE;
}
