/*
 * Answers metric queries from one screen size, taken from the environment or a default, and
 * derives the full-screen height from it.
 */
#include "Platform/Win32/SystemMetrics.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kCaptionHeight = 23;

struct ScreenSize {
  int width = 1280;
  int height = 1024;
};

// Read at each call: tests change it between cases.
ScreenSize Screen() {
  ScreenSize size;
  if (const char* text = std::getenv("TAMBER_SCREEN_SIZE"); text != nullptr) {
    int width = 0;
    int height = 0;
    char x = 0;
    // All three parts must parse: "1920x1080" is used, "1920" keeps the default. The height must
    // exceed the caption's, so the full-screen height stays positive.
    if (std::sscanf(text, "%d%c%d", &width, &x, &height) == 3 && (x == 'x' || x == 'X') &&
        width > 0 && height > kCaptionHeight) {
      size = {width, height};
    }
  }
  return size;
}

}  // namespace

int GetSystemMetrics(int index) {
  const ScreenSize screen = Screen();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
      return screen.width;
    case SM_CYSCREEN:
      return screen.height;
    case SM_CYFULLSCREEN:
      // 1024 gives 1001.
      return screen.height - kCaptionHeight;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    default:
      return 0;
  }
}
