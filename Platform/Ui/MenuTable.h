// The menus' books: each menu is an object of the handle table with its items; a pop-up item
// owns its pop-up menu. Every item of every menu is guarded by one lock (MenusLock), so that a
// menu is never seen half-changed. Internal to the menu stand-in; callers use Menus.h.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/WinUser.h"

namespace platform::ui::detail {

struct MenuItem {
  UINT flags = 0;    // MF_ flags as given, MF_POPUP for a pop-up item
  UINT command = 0;  // the command of a plain item
  std::u16string text;
  HMENU popup = nullptr;  // the pop-up menu of a pop-up item, owned by this item
};

class MenuObject : public KernelObject {
 public:
  std::vector<MenuItem> items;
  int defaultPosition = -1;
};

// Guards the items of every menu.
std::mutex& MenusLock();
// The menu of |menu| (lock held by the caller or not: the handle table has its own).
std::shared_ptr<MenuObject> FindMenu(HMENU menu);
HMENU NewMenu();

}  // namespace platform::ui::detail
