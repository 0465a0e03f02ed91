// Stands in for the system colours (GetSysColor, GetSysColorBrush) and the high-contrast setting.
// The normal scheme is a plain light one; high contrast is the runtime's switch (the environment
// variable TAMBER_HIGH_CONTRAST = "1"), with the white-on-black scheme Windows ships.
#include <array>
#include <cstdlib>
#include <cstring>

#include "Platform/Gdi/GdiObjects.h"

using namespace platform::gdi;

namespace {

constexpr int kColors = 31;

// Indexes 0..30 of the system colour table.
constexpr std::array<COLORREF, kColors> kNormal = {
    RGB(200, 200, 200), RGB(58, 110, 165),  RGB(153, 180, 209), RGB(191, 205, 219),
    RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
    RGB(171, 171, 171), RGB(0, 102, 204),   RGB(255, 255, 255), RGB(240, 240, 240),
    RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(67, 78, 84),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234),
    RGB(215, 228, 242), RGB(0, 120, 215),   RGB(240, 240, 240)};

constexpr std::array<COLORREF, kColors> kHighContrast = {
    RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(128, 0, 128),   RGB(0, 128, 0),
    RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 0),   RGB(0, 128, 0),
    RGB(0, 0, 0),       RGB(26, 235, 255),  RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(128, 128, 128), RGB(63, 242, 63),   RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(255, 255, 0),   RGB(128, 0, 128),
    RGB(0, 128, 0),     RGB(26, 235, 255),  RGB(0, 0, 0)};

}  // namespace

bool HighContrastOn() {
  const char* value = std::getenv("TAMBER_HIGH_CONTRAST");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

DWORD GetSysColor(int index) {
  if (index < 0 || index >= kColors) return 0;
  return HighContrastOn() ? kHighContrast[index] : kNormal[index];
}

HBRUSH GetSysColorBrush(int index) {
  // One stock brush per colour and scheme, made on first use and never deleted.
  static std::array<HGDIOBJ, kColors * 2> brushes{};
  if (index < 0 || index >= kColors) return nullptr;
  HGDIOBJ& slot = brushes[index + (HighContrastOn() ? kColors : 0)];
  if (slot == nullptr) {
    auto brush = std::make_unique<Brush>();
    brush->color = GetSysColor(index);
    brush->stock = true;
    slot = Register(std::move(brush));
  }
  return slot;
}
