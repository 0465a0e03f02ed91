// The look of menus in pictures of windows: a window's menu bar drawn above its client area (as
// the window's frame shows it), and a pop-up menu (or a system menu) as it looks when open: its
// items with their shortcut texts, separators, grayed and checked items, the default item in
// bold. Mnemonic ampersands are not drawn. Plain and legible, not a copy of any system theme.
#pragma once

#include <filesystem>

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Ui/Menus.h"

namespace platform::ui {

inline constexpr int kMenuBarHeight = 20;

// |client| (the window's rendered client area) with the window's menu bar above it, in a new
// context that the caller deletes; null when the window has no menu bar.
HDC AddMenuBar(HWND hwnd, HDC client);
// Renders the pop-up menu |menu| (its first level) and writes it as a PNG file.
BOOL SaveMenuToPng(HMENU menu, const std::filesystem::path& file);

}  // namespace platform::ui
