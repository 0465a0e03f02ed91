/*
 * Keeps one font handle per window in a map behind a lock; HandleFontMessage sets, reports and
 * drops entries, while FontOf asks by message, so it must not hold the lock.
 */
#include "Platform/Ui/WindowFonts.h"

#include <map>
#include <mutex>

#include "Platform/Ui/DialogUnits.h"
#include "Platform/Win32/MessageQueue.h"

namespace platform::ui {
namespace {

std::mutex g_fontsMutex;  // guards g_fonts
std::map<HWND, HFONT> g_fonts;

}  // namespace

bool HandleFontMessage(HWND hwnd, UINT message, WPARAM wParam, LRESULT& result) {
  std::lock_guard lock(g_fontsMutex);
  switch (message) {
    case WM_SETFONT:
      g_fonts[hwnd] = reinterpret_cast<HFONT>(wParam);
      result = 0;
      return true;
    case WM_GETFONT: {
      auto it = g_fonts.find(hwnd);
      result = it != g_fonts.end() ? reinterpret_cast<LRESULT>(it->second) : 0;
      return true;
    }
    case WM_NCDESTROY:
      g_fonts.erase(hwnd);
      // False although the entry is gone, so that the window procedure still does its own work for
      // this message.
      return false;
    default:
      return false;
  }
}

HFONT FontOf(HWND hwnd) {
  auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  return font != nullptr ? font : DialogFont();
}

}  // namespace platform::ui
