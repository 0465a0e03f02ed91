/*
 * Gives the painters short calls over GDI and the system colours. The pens, brushes and memory DC
 * made here are released before the call returns, while text colour, background mode and font stay
 * set in the caller's DC. System colours are read at each call, so a changed scheme shows at the
 * next paint.
 */
#include "Platform/Ui/PaintKit.h"

#include <algorithm>

#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/WindowFonts.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui::paint {

std::u16string TextOf(HWND hwnd) { return WindowText(hwnd).str(); }

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

int Scaled(int pixels) { return platform::gdi::ScaledToScreen(pixels); }

void Fill(HDC hdc, RECT r, COLORREF color) {
  // The brush is passed to FillRect and not selected into |hdc|, so it can be deleted at once.
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
}

void Frame(HDC hdc, RECT r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(hdc, &r, brush);
  DeleteObject(brush);
}

void CheckSquare(HDC hdc, RECT box, bool checked, COLORREF ink, COLORREF field) {
  Fill(hdc, box, field);
  Frame(hdc, box, ink);
  if (!checked) return;
  // A tick of two strokes.
  const int size = box.right - box.left;
  HPEN pen = CreatePen(PS_SOLID, std::max(2, Scaled(2)), ink);
  SelectObject(hdc, pen);
  // In a box 12 wide at the origin the tick runs from (3, 6) through (5, 9) to (9, 3).
  MoveToEx(hdc, box.left + size / 4, box.top + size / 2, nullptr);
  LineTo(hdc, box.left + size * 5 / 12, box.top + size * 3 / 4);
  LineTo(hdc, box.left + size * 3 / 4, box.top + size / 4);
  // A pen must be out of the DC before it is deleted; |hdc| is left with the stock black pen.
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

void Text(HDC hdc, const std::u16string& text, RECT r, UINT format, COLORREF color) {
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, color);
  DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

void StretchImage(HDC hdc, HBITMAP image, RECT r) {
  BITMAP bm;
  if (image == nullptr || GetObjectW(image, sizeof bm, &bm) == 0) return;
  HDC source = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(source, image);
  StretchBlt(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, source, 0, 0, bm.bmWidth,
             bm.bmHeight, SRCCOPY);
  // Taking |image| out of the memory DC lets it be selected elsewhere, as a bitmap fits in one DC
  // at a time.
  SelectObject(source, old);
  DeleteDC(source);
}

void UseFontOf(HWND hwnd, HDC hdc) { SelectObject(hdc, FontOf(hwnd)); }

COLORREF TextColor(HWND hwnd) {
  return GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
}

COLORREF FieldColor(HWND hwnd) {
  return GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOW : COLOR_BTNFACE);
}

int ScrollBarWidth() { return Scaled(17); }

int PaintVerticalScrollBar(HDC hdc, RECT r, int total, int visible, int first) {
  // Past this line total > visible > 0, so the divisions below have a nonzero divisor.
  if (visible <= 0 || total <= visible) return 0;
  const int width = ScrollBarWidth();
  RECT bar{r.right - width, r.top, r.right, r.bottom};
  Fill(hdc, bar, GetSysColor(COLOR_SCROLLBAR));
  // Arrow buttons at both ends, the thumb between them sized by the share of rows on show.
  const int arrow = std::min<int>(width, (bar.bottom - bar.top) / 3);
  RECT up{bar.left, bar.top, bar.right, bar.top + arrow};
  RECT down{bar.left, bar.bottom - arrow, bar.right, bar.bottom};
  for (const RECT& button : {up, down}) {
    Fill(hdc, button, GetSysColor(COLOR_BTNFACE));
    Frame(hdc, button, GetSysColor(COLOR_3DDKSHADOW));
  }
  Text(hdc, u"\u25B4", up, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX,
       GetSysColor(COLOR_BTNTEXT));
  Text(hdc, u"\u25BE", down, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX,
       GetSysColor(COLOR_BTNTEXT));
  // Arrows take at most a third of the height each, which leaves the track the rest.
  const int track = static_cast<int>(down.top - up.bottom);
  const int thumb = std::max(Scaled(8), track * visible / total);
  // With a track of 100, 40 rows, 10 visible and first 15, the thumb is 25 and the offset 75 * 15
  // / 30 = 37. Clamping |first| keeps the thumb on the track.
  const int offset =
      (track - thumb) * std::clamp(first, 0, total - visible) / std::max(1, total - visible);
  RECT thumbRect{bar.left + 1, up.bottom + offset, bar.right - 1, up.bottom + offset + thumb};
  Fill(hdc, thumbRect, GetSysColor(COLOR_BTNFACE));
  Frame(hdc, thumbRect, GetSysColor(COLOR_3DDKSHADOW));
  return width;
}

}  // namespace platform::ui::paint
