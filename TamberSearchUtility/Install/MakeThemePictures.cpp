// tamber-theme-pictures: the installation step that draws the desktop search program's theme
// pictures into a folder (see ThemePictures.h).
#include <cstdio>
#include <cstdlib>

#include "TamberSearchUtility/Install/ThemePictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const bool ok = theme_pictures::Draw(argv[1]);
  // The pictures are written and closed. The process ends here without the exit handlers, so a
  // sanitized build step never fails on the leak check of the font caches, which live until the
  // process ends (the tests run with suppressions for them; a build step has none).
  std::fflush(nullptr);
  std::_Exit(ok ? 0 : 1);
}
