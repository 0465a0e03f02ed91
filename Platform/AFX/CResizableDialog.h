// Stands in for the resizable dialog of TamberAFX: controls anchored to points of the client
// area (given in percent of its width and height) keep their distance to those points when the
// dialog changes size; a control with two anchors stretches between them. A minimum tracking
// size can be set and read back: it is the limit a user dragging the border would meet; there is
// no dragging here, and MoveWindow, as on Windows, does not hold to it. The user-interface thread
// only.
#pragma once

#include <vector>

#include "Platform/AFX/CTPageDlgBase.h"
#include "Platform/Gdi/WinGdi.h"

inline constexpr SIZE NOANCHOR{-1, -1};
inline constexpr SIZE TOP_LEFT{0, 0};
inline constexpr SIZE TOP_CENTER{50, 0};
inline constexpr SIZE TOP_RIGHT{100, 0};
inline constexpr SIZE MIDDLE_LEFT{0, 50};
inline constexpr SIZE MIDDLE_RIGHT{100, 50};
inline constexpr SIZE BOTTOM_LEFT{0, 100};
inline constexpr SIZE BOTTOM_CENTER{50, 100};
inline constexpr SIZE BOTTOM_RIGHT{100, 100};

class CResizableDialog : public CTPageDlgBase {
 public:
  using CTPageDlgBase::CTPageDlgBase;

  void AddAnchor(int nID, SIZE topLeft, SIZE bottomRight = NOANCHOR);
  void AddAnchor(HWND hwnd, SIZE topLeft, SIZE bottomRight = NOANCHOR);
  void RemoveAnchor(HWND hwnd);
  // Moves every anchored control for the current client size.
  void ArrangeLayout();
  void SetMinTrackSize(SIZE size) { m_minTrack = size; }
  SIZE GetMinTrackSize() const { return m_minTrack; }

 protected:
  void OnSize(int cx, int cy) override;

 private:
  struct Anchor {
    HWND hwnd;
    SIZE topLeft;
    SIZE bottomRight;
    RECT start;        // in client coordinates when anchored
    SIZE clientStart;  // the client size then
  };
  std::vector<Anchor> m_anchors;
  SIZE m_minTrack{};
};
