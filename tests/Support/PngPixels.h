// A picture the runtime saved as PNG (TAMBER_SNAPSHOT_DIR, SaveWindowToPng), read back so that a
// test can look at what the user saw: its size and how many pixels of a colour an area holds.
#pragma once

#include <filesystem>

#include "Platform/Gdi/WinGdi.h"

namespace tamber::test {

class PngPixels {
 public:
  explicit PngPixels(const std::filesystem::path& png)
      : m_bitmap(static_cast<HBITMAP>(
            LoadImageW(nullptr, png.u16string().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE))),
        m_dc(CreateCompatibleDC(nullptr)) {
    if (m_bitmap == nullptr) return;
    BITMAP bm{};
    GetObjectW(m_bitmap, sizeof bm, &bm);
    m_size = SIZE{bm.bmWidth, bm.bmHeight};
    m_old = SelectObject(m_dc, m_bitmap);
  }
  ~PngPixels() {
    if (m_old != nullptr) SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    if (m_bitmap != nullptr) DeleteObject(m_bitmap);
  }
  PngPixels(const PngPixels&) = delete;
  PngPixels& operator=(const PngPixels&) = delete;

  bool Loaded() const { return m_bitmap != nullptr; }
  SIZE Size() const { return m_size; }
  // Pixels of |color| in [left, right) x [top, bottom).
  int Count(RECT r, COLORREF color) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) n += GetPixel(m_dc, x, y) == color;
    }
    return n;
  }

 private:
  HBITMAP m_bitmap = nullptr;
  HDC m_dc = nullptr;
  HGDIOBJ m_old = nullptr;
  SIZE m_size{0, 0};
};

}  // namespace tamber::test
