// The window manager's books: registered window classes and live windows with their class
// name, text, rectangle, parent, styles, identifier, window procedure, user data, extra bytes,
// owning thread, big and small icons and an attached state object. Window values (HWND) are
// serial numbers, never pointers: a closed or made-up HWND finds nothing. Internal to the
// window-manager stand-in; callers use Windows.h.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Win32/WinUser.h"

namespace platform {

// State a window class keeps for one window (a control's items, a dialog's modal state). Goes
// with the window.
class WindowObject {
 public:
  virtual ~WindowObject() = default;
};

struct WindowClass {
  std::u16string name;
  ATOM atom = 0;
  WNDPROC proc = nullptr;
  int windowExtra = 0;
  HINSTANCE instance = nullptr;
  // Not owned: the caption shows them for a window that was given no icon of its own.
  HICON iconBig = nullptr;
  HICON iconSmall = nullptr;
};

struct WindowRecord {
  HWND handle = nullptr;
  std::u16string className;
  std::u16string text;
  RECT rect;
  HWND parent = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<std::byte> extra;
  DWORD threadId = 0;
  std::shared_ptr<WindowObject> object;
  // Not owned: whoever sets an icon keeps it and destroys it after the window.
  HICON iconBig = nullptr;
  HICON iconSmall = nullptr;
  bool destroying = false;
};

class WindowTable {
 public:
  static WindowTable& Instance();

  // 0 (ERROR_CLASS_ALREADY_EXISTS) when the name is taken; names compare ignoring ASCII case.
  ATOM RegisterClass(const WNDCLASSEXW& wc);
  bool UnregisterClass(const char16_t* name);
  // By name, or by atom when |name| is an integer resource value.
  std::optional<WindowClass> FindClass(const char16_t* name) const;

  HWND Insert(WindowRecord record);
  void Remove(HWND hwnd);
  bool Exists(HWND hwnd) const;

  // Runs |fn| on the record under the table's lock; false when there is no such window. |fn|
  // must not call back into the window manager.
  template <typename Fn>
  bool With(HWND hwnd, Fn&& fn) {
    std::lock_guard lock(m_mutex);
    auto it = m_windows.find(hwnd);
    if (it == m_windows.end()) return false;
    fn(it->second);
    return true;
  }

  // Direct children in creation order.
  std::vector<HWND> Children(HWND parent) const;
  std::vector<HWND> WindowsOfThread(DWORD threadId) const;

 private:
  mutable std::mutex m_mutex;  // guards every member below
  std::unordered_map<HWND, WindowRecord> m_windows;
  std::unordered_map<HWND, ULONG_PTR> m_order;  // creation serial of each window
  std::vector<WindowClass> m_classes;
  ULONG_PTR m_serial = 0;
  ATOM m_nextAtom = 0xC000;
};

// Overwrites a text's storage before it is dropped: window texts may hold a typed password.
void WipeText(std::u16string& text);

}  // namespace platform
