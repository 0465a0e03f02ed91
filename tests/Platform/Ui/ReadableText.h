// Helpers of the tests that look at what the dialogs draw: the contrast ratio of two colours as
// the accessibility guidelines define it (relative luminance, 1:1 to 21:1) and a window's text.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Win32/Windows.h"

namespace tamber::test {

inline double RelativeLuminance(COLORREF color) {
  auto channel = [](BYTE value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(GetRValue(color)) + 0.7152 * channel(GetGValue(color)) +
         0.0722 * channel(GetBValue(color));
}

inline double ContrastRatio(COLORREF a, COLORREF b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline std::u16string TextOfWindow(HWND hwnd) {
  std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, u'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace tamber::test
