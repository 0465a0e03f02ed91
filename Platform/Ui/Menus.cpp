// Menus and their items, the menus of windows (menu bar and system menu), and pop-up menus.
#include "Platform/Ui/Menus.h"

#include <algorithm>
#include <map>

#include "Platform/Ui/MenuTable.h"
#include "Platform/Ui/UiSession.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui::detail {

std::mutex& MenusLock() {
  // Made on first use, so it exists even for code that runs during static initialization. It is
  // not recursive: while holding it, don't call functions that lock it themselves, such as
  // AppendMenuW or DestroyTree.
  static std::mutex menusMutex;
  return menusMutex;
}

// Callers treat null as "no such menu". The shared pointer keeps the object alive while they work,
// even if another thread closes the handle.
std::shared_ptr<MenuObject> FindMenu(HMENU menu) {
  return HandleTable::Instance().Get<MenuObject>(menu);
}

HMENU NewMenu() { return HandleTable::Instance().Insert(std::make_shared<MenuObject>()); }

}  // namespace platform::ui::detail

namespace {

using platform::ui::detail::FindMenu;
using platform::ui::detail::MenuItem;
using platform::ui::detail::MenuObject;
using platform::ui::detail::MenusLock;

// Has three uses: a position no item can have, the failure result of the queries, and "no default
// item" for SetMenuDefaultItem.
constexpr UINT kNone = static_cast<UINT>(-1);

// The position of the item |item| names in |m|: by position, or by command (also inside its
// pop-up menus, as Windows searches). Lock held.
struct Found {
  // The menu that holds the item, which in a search by command may be a pop-up deep inside the one
  // asked for. |position| counts within this menu.
  std::shared_ptr<MenuObject> menu;
  std::size_t position = 0;
};
std::optional<Found> Locate(const std::shared_ptr<MenuObject>& m, UINT item, UINT flags) {
  if (!m) return std::nullopt;
  // A position refers to |m| alone; the search doesn't go into pop-ups.
  if ((flags & MF_BYPOSITION) != 0) {
    if (item >= m->items.size()) return std::nullopt;
    return Found{m, item};
  }
  // Goes depth first in item order, so when a command occurs twice the one shown first wins, even
  // if it lies in a pop-up.
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    // Separators and pop-up items keep command 0 and must be left out, or a search for 0 would
    // find them.
    if ((it.flags & (MF_POPUP | MF_SEPARATOR)) == 0 && it.command == item) return Found{m, i};
    if ((it.flags & MF_POPUP) != 0) {
      if (auto inner = Locate(FindMenu(it.popup), item, flags)) return inner;
    }
  }
  return std::nullopt;
}

MenuItem MakeItem(UINT flags, UINT_PTR item, LPCWSTR text) {
  MenuItem made;
  // MF_BYPOSITION says how the insertion point was given and isn't a property of the item; kept,
  // it would turn up in GetMenuState.
  made.flags = flags & ~MF_BYPOSITION;
  // |item| is a menu handle for a pop-up and a command otherwise; a separator uses neither it nor
  // the text.
  if ((flags & MF_POPUP) != 0) {
    made.popup = reinterpret_cast<HMENU>(item);
  } else if ((flags & MF_SEPARATOR) == 0) {
    made.command = static_cast<UINT>(item);
  }
  if ((flags & MF_SEPARATOR) == 0 && text != nullptr) made.text = text;
  return made;
}

// Destroys the pop-ups before the menu that owns them. The handles are copied out first because
// the recursion takes MenusLock again, which would deadlock if it were still held.
void DestroyTree(HMENU menu) {
  std::vector<HMENU> popups;
  if (auto m = FindMenu(menu)) {
    std::lock_guard lock(MenusLock());
    for (const MenuItem& item : m->items) {
      if (item.popup != nullptr) popups.push_back(item.popup);
    }
  }
  for (HMENU popup : popups) DestroyTree(popup);
  platform::HandleTable::Instance().CloseAs<MenuObject>(menu);
}

// The menu bar and system menu of each window that has one.
struct WindowMenus {
  HMENU bar = nullptr;
  HMENU system = nullptr;
};
// A separate lock from MenusLock. Where both are needed this one is taken first, so code holding
// MenusLock must not ask for it.
std::mutex g_windowMenusMutex;  // guards g_windowMenus
std::map<HWND, WindowMenus> g_windowMenus;

// Forgets the menus of windows that are gone; their system menus are destroyed with them (a
// menu bar belongs to whoever made it). Returns the system menus to destroy, outside the lock.
std::vector<HMENU> ForgetClosedWindows() {
  // The caller holds g_windowMenusMutex, as the map is changed here.
  std::vector<HMENU> systemMenus;
  for (auto it = g_windowMenus.begin(); it != g_windowMenus.end();) {
    if (IsWindow(it->first)) {
      ++it;
      continue;
    }
    if (it->second.system != nullptr) systemMenus.push_back(it->second.system);
    // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
    it = g_windowMenus.erase(it);
  }
  return systemMenus;
}

HMENU MakeSystemMenu(HWND hwnd) {
  HMENU menu = CreatePopupMenu();
  // A window without a sizing border gets just Move, a separator and Close.
  const bool sizable = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_THICKFRAME) != 0;
  if (sizable) AppendMenuW(menu, MF_STRING, SC_RESTORE, u"&Restore");
  AppendMenuW(menu, MF_STRING, SC_MOVE, u"&Move");
  if (sizable) {
    AppendMenuW(menu, MF_STRING, SC_SIZE, u"&Size");
    AppendMenuW(menu, MF_STRING, SC_MINIMIZE, u"Mi&nimize");
    AppendMenuW(menu, MF_STRING, SC_MAXIMIZE, u"Ma&ximize");
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, SC_CLOSE, u"&Close\tAlt+F4");
  // Must follow the Close item's insertion, since the default is looked up among the items already
  // there.
  SetMenuDefaultItem(menu, SC_CLOSE, FALSE);
  return menu;
}

// Lists a pop-up item and directly after it its contents, one level deeper: File with Open and
// Exit, then Help, gives the levels 0, 1, 1, 0.
void ViewInto(HMENU menu, int level, std::vector<platform::ui::MenuItemView>& out) {
  std::vector<MenuItem> items;
  int defaultPosition = -1;
  // Copies the items and works on the copy, so the lock is free again when the recursion needs it.
  if (auto m = FindMenu(menu)) {
    std::lock_guard lock(MenusLock());
    items = m->items;
    defaultPosition = m->defaultPosition;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    platform::ui::MenuItemView view;
    view.command = items[i].command;
    view.text = items[i].text;
    view.flags = items[i].flags;
    // The default is stored as a position in the menu and becomes a flag just in the view.
    if (static_cast<int>(i) == defaultPosition) view.flags |= MF_DEFAULT;
    view.level = level;
    out.push_back(view);
    if (items[i].popup != nullptr) ViewInto(items[i].popup, level + 1, out);
  }
}

}  // namespace

// Bars and pop-ups are the same kind of object; what a menu is used for makes the difference.
HMENU CreateMenu() { return platform::ui::detail::NewMenu(); }
HMENU CreatePopupMenu() { return platform::ui::detail::NewMenu(); }

BOOL DestroyMenu(HMENU menu) {
  if (!FindMenu(menu)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DestroyTree(menu);
  return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR item, LPCWSTR text) {
  // kNone matches no position, so InsertMenuW finds no place and takes its appending branch.
  return InsertMenuW(menu, kNone, flags | MF_BYPOSITION, item, text);
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text) {
  auto m = FindMenu(menu);
  // A pop-up item must name an existing menu, which from then on belongs to the item and is
  // destroyed with it.
  if (!m || ((flags & MF_POPUP) != 0 && !FindMenu(reinterpret_cast<HMENU>(item)))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(MenusLock());
  MenuItem made = MakeItem(flags, item, text);
  // By command, the place may be inside a nested pop-up, and the new item then goes into that
  // pop-up, before the item found. Without a match it is appended to |menu| itself.
  if (auto at = Locate(m, position, flags & MF_BYPOSITION)) {
    at->menu->items.insert(at->menu->items.begin() + static_cast<std::ptrdiff_t>(at->position),
                           std::move(made));
  } else {
    m->items.push_back(std::move(made));
  }
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  HMENU popup = nullptr;
  {
    std::lock_guard lock(MenusLock());
    auto at = Locate(FindMenu(menu), position, flags);
    if (!at) return FALSE;
    // The handle is saved before the item that holds it is erased.
    popup = at->menu->items[at->position].popup;
    at->menu->items.erase(at->menu->items.begin() + static_cast<std::ptrdiff_t>(at->position));
  }
  // Waits until the lock is released, because DestroyTree takes it as well.
  if (popup != nullptr) DestroyTree(popup);
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  auto m = FindMenu(menu);
  if (!m) return -1;
  std::lock_guard lock(MenusLock());
  return static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard lock(MenusLock());
  auto at = Locate(FindMenu(menu), static_cast<UINT>(position), MF_BYPOSITION);
  // Separators pass this test and report command 0; pop-up items have no command and give kNone
  // below.
  if (position < 0 || !at) return kNone;
  const MenuItem& item = at->menu->items[at->position];
  if ((item.flags & MF_POPUP) != 0) return kNone;
  return item.command;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard lock(MenusLock());
  auto at = Locate(FindMenu(menu), static_cast<UINT>(position), MF_BYPOSITION);
  if (position < 0 || !at) return nullptr;
  // Null for a plain item, which has no pop-up.
  return at->menu->items[at->position].popup;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int maxCount, UINT flags) {
  std::lock_guard lock(MenusLock());
  auto at = Locate(FindMenu(menu), item, flags);
  if (!at) {
    if (buffer != nullptr && maxCount > 0) buffer[0] = 0;
    return 0;
  }
  const std::u16string& text = at->menu->items[at->position].text;
  // Without a buffer the full length is returned, so a caller can ask for the size first and add
  // one for the terminator.
  if (buffer == nullptr || maxCount <= 0) return static_cast<int>(text.size());
  // The text is raw, with ampersands and tab. A buffer of 6 for "&Close\tAlt+F4" receives "&Clos"
  // and the result is 5.
  const int n = std::min(static_cast<int>(text.size()), maxCount - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lock(MenusLock());
  auto at = Locate(FindMenu(menu), item, flags);
  if (!at) return kNone;
  UINT state = at->menu->items[at->position].flags;
  // Compared with the default of the menu that holds the item, which may be a pop-up of |menu|.
  if (static_cast<int>(at->position) == at->menu->defaultPosition) state |= MF_DEFAULT;
  return state;
}

namespace {

// Replaces the |mask| bits of the item's flags with those of |value|; the previous bits, or -1.
DWORD ChangeFlags(HMENU menu, UINT item, UINT flags, UINT mask, UINT value) {
  std::lock_guard lock(MenusLock());
  // Just the lookup bit is passed on; the rest of |flags| are new values for the item.
  auto at = Locate(FindMenu(menu), item, flags & MF_BYPOSITION);
  if (!at) return static_cast<DWORD>(-1);
  UINT& itemFlags = at->menu->items[at->position].flags;
  const DWORD previous = itemFlags & mask;
  itemFlags = (itemFlags & ~mask) | (value & mask);
  return previous;
}

}  // namespace

DWORD EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  // |enable| serves twice: it says how |item| is meant and carries the new bits. MF_ENABLED is 0,
  // so it clears both bits, and a grayed item then returns MF_GRAYED as its previous state.
  return ChangeFlags(menu, item, enable, MF_GRAYED | MF_DISABLED, enable);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  // Changes the check mark alone; MF_UNCHECKED is 0 and so clears it.
  return ChangeFlags(menu, item, check, MF_CHECKED, check);
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
  auto m = FindMenu(menu);
  if (!m) return FALSE;
  std::lock_guard lock(MenusLock());
  if (item == kNone) {
    m->defaultPosition = -1;
    return TRUE;
  }
  // Only an item of this menu itself can be its default.
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const bool match = byPosition ? i == item
                                  : (m->items[i].flags & (MF_POPUP | MF_SEPARATOR)) == 0 &&
                                        m->items[i].command == item;
    if (match) {
      // Stored as a position even when the item was named by command. If nothing matches, the
      // earlier default stays.
      m->defaultPosition = static_cast<int>(i);
      return TRUE;
    }
  }
  return FALSE;
}

UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT) {
  auto m = FindMenu(menu);
  if (!m) return kNone;
  std::lock_guard lock(MenusLock());
  if (m->defaultPosition < 0) return kNone;
  if (byPosition) return static_cast<UINT>(m->defaultPosition);
  return m->items[static_cast<std::size_t>(m->defaultPosition)].command;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  if (!IsWindow(hwnd) || (menu != nullptr && !FindMenu(menu))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(g_windowMenusMutex);
  // Null removes the bar. The former bar is not destroyed and stays with its maker.
  g_windowMenus[hwnd].bar = menu;
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  std::lock_guard lock(g_windowMenusMutex);
  auto it = g_windowMenus.find(hwnd);
  // The entry of a closed window can linger until GetSystemMenu clears it out, so the window is
  // tested as well.
  if (it == g_windowMenus.end() || !IsWindow(hwnd)) return nullptr;
  return it->second.bar;
}

// There is no bar on a screen to repaint; the result just tells whether the window exists.
BOOL DrawMenuBar(HWND hwnd) { return IsWindow(hwnd); }

// The system menu is made on first request and then kept, so changes by the caller last. With
// |revert| it is destroyed and null returned, and the next request builds a fresh one.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd) || (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_SYSMENU) == 0) return nullptr;
  HMENU old = nullptr;
  HMENU result = nullptr;
  std::vector<HMENU> closed;
  {
    std::lock_guard lock(g_windowMenusMutex);
    // Entries of closed windows are cleared out here, on the way to a system menu.
    closed = ForgetClosedWindows();
    WindowMenus& menus = g_windowMenus[hwnd];
    if (revert) {
      old = menus.system;
      menus.system = nullptr;
    } else {
      result = menus.system;
    }
  }
  // The collected menus are already out of the map, so no other call can find them there while
  // they are destroyed without the lock.
  for (HMENU menu : closed) DestroyTree(menu);
  if (old != nullptr) DestroyMenu(old);
  if (revert || result != nullptr) return result;
  // Built without the lock, so two threads may both get this far; the test below keeps the first
  // menu and destroys the other.
  HMENU made = MakeSystemMenu(hwnd);
  std::lock_guard lock(g_windowMenusMutex);
  WindowMenus& menus = g_windowMenus[hwnd];
  if (menus.system == nullptr) {
    menus.system = made;
  } else {
    DestroyTree(made);  // another thread made it first
  }
  return menus.system;
}

// Doesn't wait for a user: the choice comes from the next prepared menu step, if there is one. The
// menu is recorded with its outcome, and the choice is then returned or posted to the owner.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int, int, int, HWND owner, const RECT*) {
  if (!FindMenu(menu) || !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  platform::ui::ShownMenu shown;
  shown.items = platform::ui::ViewMenu(menu);
  UINT chosen = 0;
  if (auto step = platform::ui::detail::TakeMenuStep()) {
    // Searches nested pop-ups too. A missing or disabled item is noted as a problem and |chosen|
    // stays 0, as if the menu had been dismissed.
    auto item = platform::ui::FindMenuCommand(menu, static_cast<UINT>(step->control));
    if (!item) {
      platform::ui::detail::AddProblem("pop-up menu: no item " + std::to_string(step->control));
    } else if ((item->flags & (MF_GRAYED | MF_DISABLED)) != 0) {
      platform::ui::detail::AddProblem("pop-up menu: item " + std::to_string(step->control) +
                                       " disabled");
    } else {
      chosen = item->command;
    }
  } else {
    // Without a step the menu counts as closed with nothing chosen, and the record says that this
    // was the default answer.
    shown.defaultAnswer = true;
  }
  shown.chosen = chosen;
  platform::ui::detail::RecordMenu(std::move(shown));
  // With TPM_RETURNCMD the caller gets the command itself and no WM_COMMAND is posted.
  if ((flags & TPM_RETURNCMD) != 0) return static_cast<BOOL>(chosen);
  if (chosen == 0) return FALSE;
  // Posted rather than sent, so the owner handles the command after this call has returned. The
  // zero high word marks it as coming from a menu.
  PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
  return TRUE;
}

namespace platform::ui {

// A copy of the menu's state, unaffected by later changes; an unknown menu gives an empty list.
std::vector<MenuItemView> ViewMenu(HMENU menu) {
  std::vector<MenuItemView> views;
  ViewInto(menu, 0, views);
  return views;
}

std::optional<MenuItemView> FindMenuCommand(HMENU menu, UINT command) {
  for (const MenuItemView& view : ViewMenu(menu)) {
    // As in Locate, pop-ups and separators are passed over so that their command 0 can't match.
    if ((view.flags & (MF_POPUP | MF_SEPARATOR)) == 0 && view.command == command) return view;
  }
  return std::nullopt;
}

}  // namespace platform::ui
