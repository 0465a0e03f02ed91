// Stands in for the window functions of the window manager (winuser.h): window classes, creating
// and destroying windows (with the CBT hook told of each creation), texts, rectangles, parents,
// identifiers, styles, the window-procedure slot (subclassing), user data and extra bytes,
// enabling, showing and the keyboard focus. A window belongs to the thread that created it: its
// procedure runs there only, and only that thread may destroy it. Nothing is drawn; no screen, no
// input devices apart from the cursor position, z-order or window owners apart from the
// parent.
#pragma once

#include <memory>

#include "Platform/Win32/WinUser.h"
#include "Platform/Win32/WindowTable.h"

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

ATOM RegisterClassExW(const WNDCLASSEXW* wc);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

// Null when the class is unknown (ERROR_CANNOT_FIND_WND_CLASS), the CBT hook refuses, or the
// window's WM_NCCREATE or WM_CREATE fails. For a child window |menu| carries its identifier.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
// Sends WM_DESTROY to the window and then to its children, then WM_NCDESTROY; kills its
// timers. FALSE for a window of another thread (ERROR_ACCESS_DENIED) or no window.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
// Direct children first, each followed by its own children, in creation order.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lParam);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
// Characters copied without the terminating zero; 0 on failure.
int GetClassNameW(HWND hwnd, LPWSTR buffer, int maxCount);

// The text through WM_GETTEXT for a window of this thread, else the stored text.
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount);
int GetWindowTextLengthW(HWND hwnd);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);

// A window's rectangle is kept relative to its parent's client area (the screen for a window
// without a parent) and GetWindowRect answers it in screen coordinates, as Windows does; windows
// have no frames, so the client area is the whole window.
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// Maps |count| points from |from|'s client area to |to|'s (null: the screen).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// The process's one cursor. Nothing moves it but SetCursorPos (the scripted user does so before a
// click); posted messages carry its position at the time of posting.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
// Returns whether the window was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// The foreground window when it belongs to the calling thread, else null.
HWND GetActiveWindow();

// GWLP_WNDPROC, GWLP_USERDATA, GWLP_ID, GWLP_HWNDPARENT, GWLP_HINSTANCE, GWL_STYLE,
// GWL_EXSTYLE, or a non-negative offset into the class's extra bytes. Set returns the previous
// value; 0 with ERROR_INVALID_INDEX for an offset beyond the extra bytes.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Texts (WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH), icons (WM_SETICON answers the icon it
// replaces, WM_GETICON the one kept), WM_NCCREATE (TRUE), WM_CLOSE (destroys the window),
// SC_CLOSE (WM_CLOSE) and Alt+F4 (SC_CLOSE); everything else 0.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);

// Focus of the calling thread. SetFocus sends WM_KILLFOCUS and WM_SETFOCUS and returns the
// window that had the focus; null for a window of another thread.
HWND SetFocus(HWND hwnd);
HWND GetFocus();

namespace platform {
// The state object a window class keeps with a window (controls, dialogs).
void AttachWindowObject(HWND hwnd, std::shared_ptr<WindowObject> object);
template <typename T>
std::shared_ptr<T> GetWindowObject(HWND hwnd) {
  std::shared_ptr<WindowObject> object;
  WindowTable::Instance().With(hwnd, [&](WindowRecord& record) { object = record.object; });
  return std::dynamic_pointer_cast<T>(object);
}
// The window's state object, made (default-constructed) and attached on first use.
template <typename T>
std::shared_ptr<T> WindowObjectOf(HWND hwnd) {
  auto object = GetWindowObject<T>(hwnd);
  if (!object) {
    object = std::make_shared<T>();
    AttachWindowObject(hwnd, object);
  }
  return object;
}
// The class name of a window; empty when there is none.
std::u16string WindowClassName(HWND hwnd);
// Calls |hwnd|'s current window procedure directly on this thread.
LRESULT CallCurrentWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
}  // namespace platform
