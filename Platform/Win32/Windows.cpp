// Window functions over the window table. Window procedures always run without the table's lock
// and on the window's own thread (SendMessageW carries a call to another thread).
#include "Platform/Win32/Windows.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Platform/Win32/Hooks.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/ThreadId.h"
#include "Platform/Win32/WinError.h"

using platform::WindowRecord;
using platform::WindowTable;

namespace {

// Shared by all threads and kept outside the table's lock. DestroyTree clears it, and
// GetForegroundWindow still checks the handle before returning it.
std::atomic<HWND> g_foreground{nullptr};

// Adds the last-error code to WindowTable::With. The callback runs under the table's lock, which
// is not recursive, so it should only copy or change fields; messages and hooks must wait until
// this returns.
template <typename Fn>
bool WithWindow(HWND hwnd, Fn&& fn) {
  if (WindowTable::Instance().With(hwnd, std::forward<Fn>(fn))) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

// Cuts the text to leave room for the terminator and returns the count without it: "hello" with
// maxCount 4 stores "hel" and returns 3.
int CopyText(const std::u16string& text, LPWSTR buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0) return 0;
  int n = std::min<int>(static_cast<int>(text.size()), maxCount - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

// An unknown window leaves the id at 0 and so counts as not owned by the caller.
bool OnOwnThread(HWND hwnd) {
  DWORD tid = 0;
  WindowTable::Instance().With(hwnd, [&](WindowRecord& r) { tid = r.threadId; });
  return tid != 0 && tid == GetCurrentThreadId();
}

// Takes a window down from the top: the parent hears WM_DESTROY while its children still exist,
// and WM_NCDESTROY once they are gone. The record stays in the table until the end, so the
// procedure can still use its handle in both messages. Focus and timers are those of the current
// thread's queue, so this must run on the window's own thread.
void DestroyTree(HWND hwnd) {
  platform::CallCbtHooks(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0);
  // Set before any message goes out, so that a procedure calling DestroyWindow on the same window
  // again gets TRUE instead of starting a second teardown.
  WindowTable::Instance().With(hwnd, [](WindowRecord& r) { r.destroying = true; });
  if (auto queue = platform::MessageQueue::ForCurrentThread(); queue->Focus() == hwnd) {
    queue->SetFocusWindow(nullptr);
  }
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  // Listed only after WM_DESTROY has returned, so children the handler closed itself are not
  // visited again.
  for (HWND child : WindowTable::Instance().Children(hwnd)) DestroyTree(child);
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  platform::MessageQueue::ForCurrentThread()->KillTimersOf(hwnd);
  // Clears the foreground only if it is still this window. The exchange overwrites its first
  // argument on failure, hence the separate variable.
  HWND expected = hwnd;
  g_foreground.compare_exchange_strong(expected, nullptr);
  WindowTable::Instance().Remove(hwnd);
}

}  // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (wc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WindowTable::Instance().RegisterClass(*wc);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  return WindowTable::Instance().UnregisterClass(className) ? TRUE : FALSE;
}

// Builds the record, enters it in the table, then asks the hooks, WM_NCCREATE and WM_CREATE in
// that order; each of them can refuse the window. The handle must be in the table before the first
// of these calls, because hooks and procedures already use it.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  auto cls = WindowTable::Instance().FindClass(className);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (parent != nullptr && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A default position or size becomes 0. The record keeps edges, not sizes: x 10 with width 200
  // gives right 210.
  auto useDefault = [](int v) { return v == CW_USEDEFAULT ? 0 : v; };
  WindowRecord record;
  record.className = cls->name;
  record.text = windowName != nullptr ? windowName : u"";
  record.rect = RECT{useDefault(x), useDefault(y), useDefault(x) + useDefault(width),
                     useDefault(y) + useDefault(height)};
  record.parent = parent;
  record.style = style;
  record.exStyle = exStyle;
  // For a child window the menu argument carries its identifier, the number GetDlgItem looks for.
  record.id = (style & WS_CHILD) != 0 ? reinterpret_cast<LONG_PTR>(menu) : 0;
  record.proc = cls->proc;
  record.instance = instance;
  record.extra.assign(static_cast<std::size_t>(cls->windowExtra), std::byte{0});
  record.threadId = GetCurrentThreadId();
  platform::MessageQueue::ForCurrentThread();
  HWND hwnd = WindowTable::Instance().Insert(std::move(record));

  // The creation record points at the caller's texts, as the real one does: the hook and the
  // window see the class as it was asked for (a text or an atom).
  CREATESTRUCTW cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.x = useDefault(x);
  cs.y = useDefault(y);
  cs.cx = useDefault(width);
  cs.cy = useDefault(height);
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  CBT_CREATEWNDW cbt{&cs, nullptr};
  // No creation message has been sent yet, so a refused window is dropped without destroy
  // messages.
  if (platform::CallCbtHooks(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd),
                             reinterpret_cast<LPARAM>(&cbt)) != 0) {
    WindowTable::Instance().Remove(hwnd);
    return nullptr;
  }
  // A procedure must return nonzero here, as DefWindowProcW does; 0 removes the window without
  // WM_DESTROY.
  if (SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) {
    WindowTable::Instance().Remove(hwnd);
    return nullptr;
  }
  // By now the procedure may have set up state, so a refusal goes through the full teardown and
  // its destroy messages.
  if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  bool destroying = false;
  DWORD tid = 0;
  // Both fields are copied out under the lock; the teardown sends messages and so has to start
  // after it is released.
  if (!WithWindow(hwnd, [&](WindowRecord& r) {
        destroying = r.destroying;
        tid = r.threadId;
      })) {
    return FALSE;
  }
  if (tid != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!destroying) DestroyTree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  return hwnd != nullptr && WindowTable::Instance().Exists(hwnd) ? TRUE : FALSE;
}

// Null means either a top-level window or an unknown one; only the unknown one sets the last
// error.
HWND GetParent(HWND hwnd) {
  HWND parent = nullptr;
  WithWindow(hwnd, [&](WindowRecord& r) { parent = r.parent; });
  return parent;
}

// Climbs from the window's parent upwards, so a window is not its own child, while a grandchild
// counts.
BOOL IsChild(HWND parent, HWND hwnd) {
  for (HWND p = GetParent(hwnd); p != nullptr; p = GetParent(p)) {
    if (p == parent) return TRUE;
  }
  return FALSE;
}

// Visits a child before that child's own children. The callback runs without the lock and may
// close windows, so each handle from the snapshots is checked again before use. The first FALSE
// from the callback ends the walk.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lParam) {
  for (HWND child : WindowTable::Instance().Children(parent)) {
    if (!IsWindow(child)) continue;
    if (!fn(child, lParam)) return FALSE;
    for (HWND grandChild : WindowTable::Instance().Children(child)) {
      if (IsWindow(grandChild) && !fn(grandChild, lParam)) return FALSE;
    }
  }
  return TRUE;
}

// Looks at direct children only; when an identifier is used twice, the window created first wins.
HWND GetDlgItem(HWND dialog, int id) {
  for (HWND child : WindowTable::Instance().Children(dialog)) {
    if (GetDlgCtrlID(child) == id) return child;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  LONG_PTR id = 0;
  WithWindow(hwnd, [&](WindowRecord& r) { id = r.id; });
  return static_cast<int>(id);
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int maxCount) {
  std::u16string name;
  if (!WithWindow(hwnd, [&](WindowRecord& r) { name = r.className; })) return 0;
  return CopyText(name, buffer, maxCount);
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0) return 0;
  // Leaves an empty text in the buffer should the window be unknown or its procedure not fill it.
  buffer[0] = 0;
  // On its own thread the window's procedure answers, so a control can supply its own text. From
  // another thread the kept text is copied straight from the table, and the caller does not wait
  // for that thread.
  if (OnOwnThread(hwnd)) {
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                         reinterpret_cast<LPARAM>(buffer)));
  }
  int n = 0;
  WithWindow(hwnd, [&](WindowRecord& r) { n = CopyText(r.text, buffer, maxCount); });
  return n;
}

int GetWindowTextLengthW(HWND hwnd) {
  if (OnOwnThread(hwnd)) return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
  int n = 0;
  WithWindow(hwnd, [&](WindowRecord& r) { n = static_cast<int>(r.text.size()); });
  return n;
}

// The text travels as a message, so the procedure can act on it; it reaches the record when
// DefWindowProcW handles WM_SETTEXT.
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

namespace {

// The rectangle as kept: relative to the parent's client area.
bool StoredRect(HWND hwnd, RECT& rect) {
  return WithWindow(hwnd, [&](WindowRecord& r) { rect = r.rect; });
}

// The screen position of |hwnd|'s client origin: its own offset plus every ancestor's.
bool ClientOrigin(HWND hwnd, POINT& origin) {
  origin = POINT{};
  if (!IsWindow(hwnd)) return false;
  // A child at (10, 5) in a top-level window at (100, 50) gives (110, 55). Should a window close
  // during the climb, the sum so far is kept.
  for (HWND w = hwnd; w != nullptr; w = GetParent(w)) {
    RECT r;
    if (!StoredRect(w, r)) break;
    origin.x += r.left;
    origin.y += r.top;
  }
  return true;
}

}  // namespace

// In screen coordinates, as on Windows: a child's kept rectangle moved by its parent's origin.
BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  // A child kept as (10, 20, 60, 40) in a top-level window at (100, 50) becomes (110, 70, 160,
  // 90). A top-level window has no parent, so its rectangle is already in screen coordinates.
  if (rect == nullptr || !StoredRect(hwnd, *rect)) return FALSE;
  POINT origin{};
  if (HWND parent = GetParent(hwnd); parent != nullptr && ClientOrigin(parent, origin)) {
    rect->left += origin.x;
    rect->right += origin.x;
    rect->top += origin.y;
    rect->bottom += origin.y;
  }
  return TRUE;
}

// The client area has the full size of the window: no caption or border is taken off.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  RECT window;
  if (rect == nullptr || !StoredRect(hwnd, window)) return FALSE;
  *rect = RECT{0, 0, window.right - window.left, window.bottom - window.top};
  return TRUE;
}

namespace {

// Both coordinates share one atomic, so a reader cannot get the x of one move with the y of
// another.
std::atomic<long long> g_cursor{0};  // x in the low, y in the high 32 bits

}  // namespace

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  POINT origin;
  if (point == nullptr || !ClientOrigin(hwnd, origin)) return FALSE;
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  POINT origin;
  if (point == nullptr || !ClientOrigin(hwnd, origin)) return FALSE;
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

// A null handle stands for the screen, whose origin is (0, 0). Going from a window at (100, 50) to
// one at (30, 20) adds 70 and 30 to each point. The shift is also returned, packed as two 16-bit
// halves, so 0 can mean failure or equal origins.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a, b;
  if (from != nullptr && !ClientOrigin(from, a)) return 0;
  if (to != nullptr && !ClientOrigin(to, b)) return 0;
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points != nullptr && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELPARAM(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  long long v = g_cursor.load();
  // The cast through 32 signed bits brings a negative coordinate back: 0xFFFFFFFF reads as -1.
  point->x = static_cast<LONG>(static_cast<std::int32_t>(v & 0xFFFFFFFF));
  point->y = static_cast<LONG>(static_cast<std::int32_t>(v >> 32));
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Without the unsigned cast a negative x would be sign-extended over the y half: -1 must fill
  // only the low 32 bits.
  g_cursor = (static_cast<long long>(y) << 32) | static_cast<std::uint32_t>(x);
  return TRUE;
}

// Takes a position and a size but stores edges: 10, 20, 100, 30 gives right 110 and bottom 50.
// Both messages follow even when nothing changed, and only after the lock is released.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  if (!WithWindow(hwnd, [&](WindowRecord& r) { r.rect = RECT{x, y, x + width, y + height}; })) {
    return FALSE;
  }
  SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
  return TRUE;
}

// Returns whether the window was visible before, not whether the call worked, so FALSE also comes
// back for an unknown window. Any command other than SW_HIDE shows it.
BOOL ShowWindow(HWND hwnd, int command) {
  bool wasVisible = false;
  bool show = command != SW_HIDE;
  if (!WithWindow(hwnd, [&](WindowRecord& r) {
        wasVisible = (r.style & WS_VISIBLE) != 0;
        r.style = show ? (r.style | WS_VISIBLE) : (r.style & ~WS_VISIBLE);
      })) {
    return FALSE;
  }
  // Only a real change is announced; showing a visible window sends nothing.
  if (wasVisible != show) SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  bool visible = false;
  WithWindow(hwnd, [&](WindowRecord& r) { visible = (r.style & WS_VISIBLE) != 0; });
  return visible ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled = false;
  if (!WithWindow(hwnd, [&](WindowRecord& r) {
        wasDisabled = (r.style & WS_DISABLED) != 0;
        r.style = enable ? (r.style & ~WS_DISABLED) : (r.style | WS_DISABLED);
      })) {
    return FALSE;
  }
  // True only on a change: disabled and now enabled, or enabled and now disabled. Comparing with
  // FALSE first lets any nonzero argument count as enable.
  if (wasDisabled == (enable != FALSE)) SendMessageW(hwnd, WM_ENABLE, enable, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  bool enabled = false;
  WithWindow(hwnd, [&](WindowRecord& r) { enabled = (r.style & WS_DISABLED) == 0; });
  return enabled ? TRUE : FALSE;
}

// Only records the handle; no activation or focus message is sent.
BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  g_foreground = hwnd;
  return TRUE;
}

HWND GetForegroundWindow() {
  HWND hwnd = g_foreground.load();
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Negative indexes name fields of the record; from 0 up they are byte offsets into the class's
// extra bytes. A result of 0 can be a stored value or a failure.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  LONG_PTR value = 0;
  bool badIndex = false;
  if (!WithWindow(hwnd, [&](WindowRecord& r) {
        switch (index) {
          case GWLP_WNDPROC:
            value = reinterpret_cast<LONG_PTR>(r.proc);
            break;
          case GWLP_HINSTANCE:
            value = reinterpret_cast<LONG_PTR>(r.instance);
            break;
          case GWLP_HWNDPARENT:
            value = reinterpret_cast<LONG_PTR>(r.parent);
            break;
          case GWLP_ID:
            value = r.id;
            break;
          case GWL_STYLE:
            value = static_cast<LONG_PTR>(r.style);
            break;
          case GWL_EXSTYLE:
            value = static_cast<LONG_PTR>(r.exStyle);
            break;
          case GWLP_USERDATA:
            value = r.userData;
            break;
          default:
            // The whole value must fit: with 24 extra bytes and 8-byte values, offset 16 is the
            // last one accepted. The sign is tested first because the cast would turn a negative
            // index into a huge one.
            if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > r.extra.size()) {
              badIndex = true;
            } else {
              // Copied byte by byte, since an offset need not be aligned for a LONG_PTR.
              std::memcpy(&value, r.extra.data() + index, sizeof(value));
            }
        }
      })) {
    return 0;
  }
  if (badIndex) SetLastError(ERROR_INVALID_INDEX);
  return value;
}

// Reads the old value and stores the new one under a single lock, so no other change slips in
// between. A caller replacing the window procedure keeps the returned one to pass messages on
// through CallWindowProcW.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  LONG_PTR old = 0;
  bool badIndex = false;
  if (!WithWindow(hwnd, [&](WindowRecord& r) {
        switch (index) {
          case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(r.proc);
            // Null is ignored so that the record keeps a procedure that can be called.
            if (value != 0) r.proc = reinterpret_cast<WNDPROC>(value);
            break;
          case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(r.instance);
            r.instance = reinterpret_cast<HINSTANCE>(value);
            break;
          case GWLP_HWNDPARENT:
            old = reinterpret_cast<LONG_PTR>(r.parent);
            r.parent = reinterpret_cast<HWND>(value);
            break;
          case GWLP_ID:
            old = r.id;
            r.id = value;
            break;
          case GWL_STYLE:
            old = static_cast<LONG_PTR>(r.style);
            r.style = static_cast<DWORD>(value);
            break;
          case GWL_EXSTYLE:
            old = static_cast<LONG_PTR>(r.exStyle);
            r.exStyle = static_cast<DWORD>(value);
            break;
          case GWLP_USERDATA:
            old = r.userData;
            r.userData = value;
            break;
          default:
            if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > r.extra.size()) {
              badIndex = true;
            } else {
              std::memcpy(&old, r.extra.data() + index, sizeof(old));
              std::memcpy(r.extra.data() + index, &value, sizeof(value));
            }
        }
      })) {
    return 0;
  }
  if (badIndex) SetLastError(ERROR_INVALID_INDEX);
  return old;
}

// Keeps the low 32 bits only, so pointers need GetWindowLongPtrW.
LONG GetWindowLongW(HWND hwnd, int index) {
  return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

// The value is sign-extended on the way in. Styles survive this: WS_POPUP arrives as a negative
// number, and the cast to DWORD gives 0x80000000 again.
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc != nullptr ? proc(hwnd, message, wParam, lParam) : 0;
}

// The default handling that window procedures fall back on, and the place where text and icons are
// actually stored in the record. It uses the table directly, so an unknown window gives 0 or FALSE
// without setting the last error.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      // Nonzero lets CreateWindowExW carry on.
      return TRUE;
    case WM_SETTEXT: {
      auto text = reinterpret_cast<LPCWSTR>(lParam);
      return WindowTable::Instance().With(hwnd,
                                          [&](WindowRecord& r) {
                                            // The old characters are overwritten before the new
                                            // text is assigned, as a shorter text could leave the
                                            // rest of them in the storage. A null text leaves the
                                            // window's text empty.
                                            platform::WipeText(r.text);
                                            if (text != nullptr) r.text = text;
                                          })
                 ? TRUE
                 : FALSE;
    }
    case WM_GETTEXT: {
      int n = 0;
      WindowTable::Instance().With(hwnd, [&](WindowRecord& r) {
        n = CopyText(r.text, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
      });
      return n;
    }
    case WM_GETTEXTLENGTH: {
      LRESULT n = 0;
      WindowTable::Instance().With(hwnd, [&](WindowRecord& r) { n = r.text.size(); });
      return n;
    }
    case WM_SETICON: {
      // ICON_SMALL2 is a way of asking, not a slot, so it cannot be set.
      if (wParam != ICON_BIG && wParam != ICON_SMALL) return 0;
      HICON old = nullptr;
      WindowTable::Instance().With(hwnd, [&](WindowRecord& r) {
        // The previous icon goes back to the sender, who remains responsible for it.
        old = std::exchange(wParam == ICON_BIG ? r.iconBig : r.iconSmall,
                            reinterpret_cast<HICON>(lParam));
      });
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      HICON icon = nullptr;
      // The class name is copied out because FindClass takes the same lock; calling it inside the
      // callback would deadlock.
      std::u16string className;
      WindowTable::Instance().With(hwnd, [&](WindowRecord& r) {
        if (wParam == ICON_BIG) icon = r.iconBig;
        if (wParam == ICON_SMALL) icon = r.iconSmall;
        // Together with the class lookup below, the order is the window's small icon, its big one,
        // the class's small one, the class's big one.
        if (wParam == ICON_SMALL2) icon = r.iconSmall != nullptr ? r.iconSmall : r.iconBig;
        className = r.className;
      });
      // The icon the caption shows: a window given none of its own shows its class's.
      if (wParam == ICON_SMALL2 && icon == nullptr) {
        if (auto cls = WindowTable::Instance().FindClass(className.c_str())) {
          icon = cls->iconSmall != nullptr ? cls->iconSmall : cls->iconBig;
        }
      }
      return reinterpret_cast<LRESULT>(icon);
    }
    // A procedure that handles WM_CLOSE itself and does not pass it on keeps its window open.
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    // The low four bits of the command are masked off before the comparison, so 0xF063 also counts
    // as SC_CLOSE.
    case WM_SYSCOMMAND:
      // The close box, the system menu's Close and Alt+F4 all ask the window to close.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageW(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt is read from bit 29 of lParam. The command is posted, not sent, so the window is not
      // closed while its key message is still being handled.
      if (wParam == VK_F4 && (lParam & KF_ALTDOWN_LPARAM) != 0) {
        PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    default:
      return 0;
  }
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  DWORD tid = 0;
  if (!WithWindow(hwnd, [&](WindowRecord& r) { tid = r.threadId; })) return 0;
  // The table belongs to this process alone, so each window has the same process id.
  if (processId != nullptr) *processId = static_cast<DWORD>(::getpid());
  return tid;
}

// Moves the focus within the calling thread's queue and returns the window that had it. Null can
// mean that no window had it, that a hook refused, or that the window is unknown or belongs to
// another thread.
HWND SetFocus(HWND hwnd) {
  auto queue = platform::MessageQueue::ForCurrentThread();
  HWND old = queue->Focus();
  // A null window passes this test and takes the focus away from the current one.
  if (hwnd != nullptr && !OnOwnThread(hwnd)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (hwnd == old) return old;
  if (platform::CallCbtHooks(HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd),
                             reinterpret_cast<LPARAM>(old)) != 0) {
    return nullptr;
  }
  // The queue is updated before the messages go out, so a handler calling GetFocus already sees
  // the new window. Each message names the other window in wParam.
  queue->SetFocusWindow(hwnd);
  if (old != nullptr && IsWindow(old)) {
    SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  }
  if (hwnd != nullptr) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  HWND hwnd = platform::MessageQueue::ForCurrentThread()->Focus();
  return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace platform {

// The replaced object is held in a local declared outside the callback, so its destructor runs
// after the lock is released and may use the window manager.
void AttachWindowObject(HWND hwnd, std::shared_ptr<WindowObject> object) {
  std::shared_ptr<WindowObject> old;
  WindowTable::Instance().With(hwnd, [&](WindowRecord& r) {
    old = std::move(r.object);
    r.object = std::move(object);
  });
}

// Returns a copy, which is empty for an unknown window.
std::u16string WindowClassName(HWND hwnd) {
  std::u16string name;
  WindowTable::Instance().With(hwnd, [&](WindowRecord& r) { name = r.className; });
  return name;
}

// Looks the procedure up at the moment of the call, so one replaced through SetWindowLongPtrW
// takes effect with the next message. Only the lookup holds the lock; the call itself runs without
// it.
LRESULT CallCurrentWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  if (!WindowTable::Instance().With(hwnd, [&](WindowRecord& r) { proc = r.proc; })) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return proc(hwnd, message, wParam, lParam);
}

}  // namespace platform

// The foreground window counts as active only for the thread that owns it; other threads get null.
HWND GetActiveWindow() {
  HWND foreground = GetForegroundWindow();
  if (foreground == nullptr) return nullptr;
  return GetWindowThreadProcessId(foreground, nullptr) == GetCurrentThreadId() ? foreground
                                                                               : nullptr;
}
