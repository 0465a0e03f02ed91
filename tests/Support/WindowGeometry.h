// Rectangles of windows as the tests compare them: a child's place in its parent's client area,
// and whether two rectangles overlap or one holds the other.
#pragma once

#include "Platform/Win32/Windows.h"

namespace tamber::test {

// |child|'s window rectangle in |parent|'s client coordinates.
inline RECT ChildRect(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ScreenToClient(parent, &corners[0]);
  ScreenToClient(parent, &corners[1]);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// True when |a| and |b| share at least one pixel.
inline bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// True when every pixel of |inner| lies in |outer|.
inline bool Holds(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

}  // namespace tamber::test
