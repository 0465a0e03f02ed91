// Stands in for menus and keyboard accelerators (winuser.h): menu bars and pop-up menus made in
// code or loaded from a resource library, a window's menu bar (SetMenu), its system menu
// (GetSystemMenu: the standard items, to which a program may append its own), pop-up menus shown
// at a point (TrackPopupMenu) and accelerator tables (TranslateAcceleratorW). Choosing an item
// sends what Windows sends: WM_COMMAND for an item of a menu bar or pop-up menu, WM_SYSCOMMAND for
// an item of the system menu. There is no screen and no mouse: the user who opens and chooses is
// the script of UiScript.h ("menu <id>", "sysmenu <id>", and the choice in a pop-up menu), every
// pop-up menu shown is recorded, and the pictures of windows show their menu bars
// (MenuPainter.h).
//
// Menus and accelerator tables are handles of the handle table: a destroyed or made-up handle is
// refused, never followed. Any thread may call; one lock guards every menu.
// Not provided: owner-drawn and bitmap items, menu-item information structures
// (GetMenuItemInfo), keyboard navigation inside a menu, WM_INITMENU and WM_MENUSELECT, the
// Shift and Control states of accelerators (there is no keyboard: an entry that needs them never
// matches), right-to-left menus.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Win32/WinUser.h"

// AppendMenuW, InsertMenuW, EnableMenuItem, CheckMenuItem, GetMenuState flags.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_DEFAULT = 0x1000;

// TrackPopupMenu flags.
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

// System commands (WM_SYSCOMMAND; the low four bits are the system's own).
constexpr UINT SC_SIZE = 0xF000;
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_RESTORE = 0xF120;

constexpr DWORD WS_THICKFRAME = 0x00040000;

using HACCEL = void*;

// One accelerator: FVIRTKEY entries match key-down messages by virtual key, the others match
// character messages by character code.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
struct ACCEL {
  BYTE fVirt = 0;
  WORD key = 0;
  WORD cmd = 0;
};
using LPACCEL = ACCEL*;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its pop-up menus. FALSE for a handle that is no menu.
BOOL DestroyMenu(HMENU menu);
// |item| is the command, or the pop-up menu (MF_POPUP), which the menu then owns.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR item, LPCWSTR text);
// Inserts before the item |position| names (by command or by position); at the end for a
// position past the last item.
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// -1 for a handle that is no menu.
int GetMenuItemCount(HMENU menu);
// The command of the item at |position|; -1 (as UINT) for a pop-up item or none.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// Copies the item's text (at most maxCount - 1 characters) and returns its length; 0 when there
// is no such item. A null buffer asks for the length only.
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int maxCount, UINT flags);
// The item's MF_ flags; -1 (as UINT) when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// The previous MF_GRAYED/MF_DISABLED state; -1 (as DWORD) when there is no such item.
DWORD EnableMenuItem(HMENU menu, UINT item, UINT enable);
// The previous MF_CHECKED state; -1 (as DWORD) when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
// The default item's command (or position); -1 (as UINT) when there is none.
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);

// A window's menu bar; SetMenu does not take ownership away from the window's destruction here:
// the caller destroys the menu it made.
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);
// The window's system menu, made with the standard items on first use (Move and Close; Restore,
// Size, Minimize and Maximize too for a window with a sizing border). |revert| TRUE throws away
// what the program added and answers null. Null for a window without WS_SYSMENU.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// Shows |menu| at (x, y) for |owner| until the user chooses or closes it: the choice is the
// script's next step when that is a menu step, else the menu closes unchosen. With TPM_RETURNCMD
// the chosen command is returned (0 for none) and nothing is sent; otherwise the command goes to
// |owner| as a posted WM_COMMAND and the result is TRUE when an item was chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* rect);

// From a resource library (menus.txt, accelerators.txt); null with
// ERROR_RESOURCE_NAME_NOT_FOUND when the library has no such resource. A loaded menu belongs to
// the caller (DestroyMenu); a loaded accelerator table to the library.
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name);
HACCEL CreateAcceleratorTableW(LPACCEL entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// For a key-down or character message that matches an entry of |table|: sends WM_COMMAND with
// MAKEWPARAM(command, 1) to |hwnd| and returns 1; 0 otherwise (the message is then the caller's
// to dispatch).
int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg);

namespace platform::ui {

// One item of a menu as the user sees it; a pop-up item lists its own items after it, one level
// deeper.
struct MenuItemView {
  UINT command = 0;  // 0 for a separator or a pop-up item
  std::u16string text;
  UINT flags = 0;  // MF_GRAYED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, MF_DEFAULT
  int level = 0;
};

// The items of |menu|, depth first; empty for a handle that is no menu.
std::vector<MenuItemView> ViewMenu(HMENU menu);
// The item with |command| in |menu| or its pop-up menus.
std::optional<MenuItemView> FindMenuCommand(HMENU menu, UINT command);

}  // namespace platform::ui
