/*
 * Wraps window handles and, for subclassed controls, puts SubclassProc in front of the window's
 * own procedure. The Wrappers map leads from a handle to its object, whose virtual WindowProc sees
 * the message first; Default then passes it to the saved procedure. Detach undoes this on
 * destruction, on WM_DESTROY or before the wrapper subclasses another control.
 */
#include "Platform/AFX/CWnd.h"

#include <map>

#include "Platform/AFX/CDC.h"
#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"

namespace {

// Subclassed windows and their wrappers; the user-interface thread only.
std::map<HWND, CWnd*>& Wrappers() {
  static std::map<HWND, CWnd*> wrappers;
  return wrappers;
}

}  // namespace

CWnd::~CWnd() { Detach(); }

BOOL CWnd::Attach(HWND hwnd) {
  if (hwnd == nullptr) return FALSE;
  m_hWnd = hwnd;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  // Attach saves no procedure, so a wrapper that was only attached leaves the window's procedure
  // alone here.
  if (m_oldProc != nullptr && IsWindow(hwnd)) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldProc));
  }
  if (hwnd != nullptr) {
    auto it = Wrappers().find(hwnd);
    // Another wrapper may be the one subclassing this window; its entry must stay, or its messages
    // would stop reaching it.
    if (it != Wrappers().end() && it->second == this) Wrappers().erase(it);
  }
  m_oldProc = nullptr;
  m_hWnd = nullptr;
  return hwnd;
}

BOOL CWnd::SubclassDlgItem(UINT id, HWND hParent) {
  HWND hwnd = ::GetDlgItem(hParent, static_cast<int>(id));
  if (hwnd == nullptr) return FALSE;
  Detach();
  m_hWnd = hwnd;
  // Entered before the procedure is swapped, so SubclassProc finds the wrapper from the first
  // message on.
  Wrappers()[hwnd] = this;
  m_oldProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
  return TRUE;
}

LRESULT CWnd::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto it = Wrappers().find(hwnd);
  if (it == Wrappers().end()) return DefWindowProcW(hwnd, message, wParam, lParam);
  CWnd* self = it->second;
  // Only noted for GetFont; the message still goes on to the control. A font set before
  // subclassing is not known here.
  if (message == WM_SETFONT) self->m_hFont = reinterpret_cast<HFONT>(wParam);
  if (message == WM_DESTROY) {
    // The control handles its destruction first, because Detach clears the handle and procedure
    // that Default needs. The wrapper is used again afterwards, so WindowProc must not delete it.
    LRESULT result = self->WindowProc(message, wParam, lParam);
    self->Detach();
    return result;
  }
  return self->WindowProc(message, wParam, lParam);
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  auto it = Wrappers().find(hwnd);
  return it != Wrappers().end() ? it->second : nullptr;
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(message, wParam, lParam);
}

LRESULT CWnd::Default(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_oldProc != nullptr) return CallWindowProcW(m_oldProc, m_hWnd, message, wParam, lParam);
  return DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::PaintClient(const std::function<void(CDC& dc, const RECT& client)>& paint) {
  PAINTSTRUCT ps;
  CDC dc;
  // BeginPaint also validates the update region; without it WM_PAINT would keep coming.
  dc.Attach(BeginPaint(m_hWnd, &ps));
  RECT client;
  GetClientRect(&client);
  paint(dc, client);
  EndPaint(m_hWnd, &ps);
  return 0;
}

void CWnd::SetWindowText(const CString& text) { ::SetWindowTextW(m_hWnd, text.GetString()); }

CString CWnd::GetWindowText() const { return platform::ui::WindowText(m_hWnd); }

BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
BOOL CWnd::MoveWindow(const RECT& r, BOOL repaint) {
  // The system call takes a width and height, not corners: {10, 20, 110, 50} becomes 100 by 30.
  return ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, repaint);
}
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return SendMessageW(m_hWnd, message, wParam, lParam);
}
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
