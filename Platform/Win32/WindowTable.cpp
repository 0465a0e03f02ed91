// The window manager's books, under one lock. Callers never hold it while a window procedure
// runs: procedures call back into the window manager.
#include "Platform/Win32/WindowTable.h"

#include <algorithm>
#include <cstring>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

namespace platform {
namespace {

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c; }

// The length test comes first, so the loop stays inside both texts. Only A to Z are folded: "Edit"
// equals "EDIT", while accented letters must match exactly.
bool SameClassName(const std::u16string& a, const char16_t* b) {
  std::size_t n = std::char_traits<char16_t>::length(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// Window values start well above the atom range and step by 2, so that they never look like a
// small integer or an odd tagged value.
constexpr ULONG_PTR kFirstWindowValue = 0x20000;

}  // namespace

void WipeText(std::u16string& text) {
  if (!text.empty()) {
    // Writing through a volatile pointer keeps the compiler from dropping these stores as useless
    // just before clear().
    volatile char16_t* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
  }
  text.clear();
}

WindowTable& WindowTable::Instance() {
  static WindowTable table;
  return table;
}

ATOM WindowTable::RegisterClass(const WNDCLASSEXW& wc) {
  // A small integer in the name pointer is an atom, not readable text, so it cannot name a new
  // class. A null procedure is refused because CallCurrentWindowProc calls it unchecked.
  if (wc.lpszClassName == nullptr || IS_INTRESOURCE(wc.lpszClassName) ||
      wc.lpfnWndProc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lock(m_mutex);
  for (const auto& c : m_classes) {
    if (SameClassName(c.name, wc.lpszClassName)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  WindowClass c;
  c.name = wc.lpszClassName;
  // Atoms count up from 0xC000; unregistering a class does not hand its number back.
  c.atom = m_nextAtom++;
  c.proc = wc.lpfnWndProc;
  // A negative count becomes 0, since CreateWindowExW casts it to size_t for the extra bytes.
  c.windowExtra = std::max(0, wc.cbWndExtra);
  c.instance = wc.hInstance;
  c.iconBig = wc.hIcon;
  c.iconSmall = wc.hIconSm;
  m_classes.push_back(c);
  return c.atom;
}

bool WindowTable::UnregisterClass(const char16_t* name) {
  std::lock_guard lock(m_mutex);
  auto it = std::find_if(m_classes.begin(), m_classes.end(), [&](const WindowClass& c) {
    // The pointer's value decides first: below 0x10000 it is compared as an atom and not read as
    // text. Null thus matches no class and ends in the error below.
    return IS_INTRESOURCE(name) ? c.atom == reinterpret_cast<ULONG_PTR>(name)
                                : SameClassName(c.name, name);
  });
  if (it == m_classes.end()) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return false;
  }
  m_classes.erase(it);
  return true;
}

std::optional<WindowClass> WindowTable::FindClass(const char16_t* name) const {
  if (name == nullptr) return std::nullopt;
  std::lock_guard lock(m_mutex);
  for (const auto& c : m_classes) {
    if (IS_INTRESOURCE(name) ? c.atom == reinterpret_cast<ULONG_PTR>(name)
                             : SameClassName(c.name, name)) {
      // A copy, so the caller can use it after the lock is released and even after the class is
      // unregistered.
      return c;
    }
  }
  return std::nullopt;
}

HWND WindowTable::Insert(WindowRecord record) {
  std::lock_guard lock(m_mutex);
  ++m_serial;
  // The serial has already been raised, so the first window gets 0x20002 and the second 0x20004.
  HWND hwnd = reinterpret_cast<HWND>(kFirstWindowValue + 2 * m_serial);
  record.handle = hwnd;
  m_order[hwnd] = m_serial;
  m_windows.emplace(hwnd, std::move(record));
  return hwnd;
}

void WindowTable::Remove(HWND hwnd) {
  // The record's state object may hold windows' resources: let it go outside the lock.
  std::shared_ptr<WindowObject> object;
  {
    std::lock_guard lock(m_mutex);
    auto it = m_windows.find(hwnd);
    if (it == m_windows.end()) return;
    WipeText(it->second.text);
    object = std::move(it->second.object);
    m_windows.erase(it);
    m_order.erase(hwnd);
  }
}

bool WindowTable::Exists(HWND hwnd) const {
  std::lock_guard lock(m_mutex);
  return m_windows.count(hwnd) != 0;
}

// The hash map has no order, so matches are collected with their creation serials and sorted after
// the lock is released. The result is a snapshot: windows may close before the caller reaches
// them. A null parent gives an empty list, though top-level windows store null as their parent.
std::vector<HWND> WindowTable::Children(HWND parent) const {
  std::vector<std::pair<ULONG_PTR, HWND>> found;
  {
    std::lock_guard lock(m_mutex);
    for (const auto& [hwnd, record] : m_windows) {
      if (record.parent == parent && parent != nullptr) found.emplace_back(m_order.at(hwnd), hwnd);
    }
  }
  std::sort(found.begin(), found.end());
  std::vector<HWND> out;
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

// Takes top-level and child windows alike, in creation order.
std::vector<HWND> WindowTable::WindowsOfThread(DWORD threadId) const {
  std::vector<std::pair<ULONG_PTR, HWND>> found;
  {
    std::lock_guard lock(m_mutex);
    for (const auto& [hwnd, record] : m_windows) {
      if (record.threadId == threadId) found.emplace_back(m_order.at(hwnd), hwnd);
    }
  }
  std::sort(found.begin(), found.end());
  std::vector<HWND> out;
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

}  // namespace platform
