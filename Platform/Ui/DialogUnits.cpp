/*
 * Converts dialog units to pixels from one measurement of the dialog font, cached per screen
 * resolution under a mutex. Rectangles, single lengths and the closed combo height all derive from
 * it, so they scale together.
 */
#include "Platform/Ui/DialogUnits.h"

#include <map>
#include <mutex>

namespace platform::ui {

HFONT DialogFont() { return GetStockObject(DEFAULT_GUI_FONT); }

SIZE DialogBaseUnits() {
  // Measured once per resolution, the way the system measures a dialog font: the width of the
  // 52 letters gives the average character width, rounded.
  static std::mutex unitsMutex;  // guards units
  static std::map<int, SIZE> units;
  const int dpi = platform::gdi::ScreenDpi();
  std::lock_guard lock(unitsMutex);
  auto it = units.find(dpi);
  if (it != units.end()) return it->second;
  const SIZE size = platform::gdi::FontCharacterSize(DialogFont());
  // Halves round up: 52 letters 338 wide give 338 / 26 = 13, then 14 / 2 = 7.
  SIZE base{(size.cx / 26 + 1) / 2, size.cy};
  if (base.cx <= 0 || base.cy <= 0) base = SIZE{6, 13};
  return units.emplace(dpi, base).first->second;
}

int DialogUnitsX(int units) {
  const SIZE base = DialogBaseUnits();
  // Rounds to nearest, halves away from zero: with a base of 6, 7 units give 44 / 4 = 11 and -7
  // give -11.
  return (units * base.cx + (units >= 0 ? 2 : -2)) / 4;
}

int DialogUnitsY(int units) {
  const SIZE base = DialogBaseUnits();
  return (units * base.cy + (units >= 0 ? 4 : -4)) / 8;
}

int ClosedComboHeight() { return DialogBaseUnits().cy + 8; }

// Edges are converted, not sizes, so controls that share an edge in units still share it in
// pixels.
RECT DialogUnitsToPixels(const RECT& units) {
  return RECT{DialogUnitsX(units.left), DialogUnitsY(units.top), DialogUnitsX(units.right),
              DialogUnitsY(units.bottom)};
}

}  // namespace platform::ui

BOOL MapDialogRect(HWND, RECT* rect) {
  if (rect == nullptr) return FALSE;
  *rect = platform::ui::DialogUnitsToPixels(*rect);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  const SIZE base = platform::ui::DialogBaseUnits();
  return static_cast<LONG>(MAKELPARAM(static_cast<WORD>(base.cx), static_cast<WORD>(base.cy)));
}
