/*
 * Paints windows into memory surfaces by sending them their erase and paint messages directly.
 * While a window's messages run, a per-thread map ties it to its surface context, so BeginPaint
 * and GetDC called from its procedure find that context; at other times they create a scratch one,
 * which ReleaseDC deletes. Render works down the window tree by recursion and copies a finished
 * child onto its parent's surface.
 */
#include "Platform/Gdi/WindowPainting.h"

#include <map>
#include <utility>
#include <vector>

#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"

namespace {

struct Rendering {
  HDC hdc = nullptr;
  bool painted = false;
};

// The windows being rendered on this thread and their contexts.
thread_local std::map<HWND, Rendering> t_rendering;
thread_local std::map<HDC, HWND> t_scratch;  // scratch contexts handed out outside a rendering
thread_local HWND t_painting = nullptr;      // the window whose paint code runs

HDC ScratchFor(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  HDC hdc = CreateSurfaceDC(client.right - client.left, client.bottom - client.top);
  t_scratch[hdc] = hwnd;
  return hdc;
}

// EnumChildWindows also walks grandchildren, so the parent test keeps the direct children; Render
// reaches deeper ones by recursion, and without the test they would be drawn twice.
BOOL CollectChild(HWND child, LPARAM lParam) {
  auto* out = reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(lParam);
  if (GetParent(child) == out->first) out->second.push_back(child);
  return TRUE;
}

}  // namespace

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  if (!IsWindow(hwnd) || paint == nullptr) return nullptr;
  auto it = t_rendering.find(hwnd);
  HDC hdc = nullptr;
  if (it != t_rendering.end()) {
    // BeginPaint alone sets this mark: a procedure that draws through GetDC only still gets the
    // default painter on top.
    it->second.painted = true;
    hdc = it->second.hdc;
  } else {
    hdc = ScratchFor(hwnd);
  }
  paint->hdc = hdc;
  paint->fErase = FALSE;
  GetClientRect(hwnd, &paint->rcPaint);
  return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (paint == nullptr) return FALSE;
  return ReleaseDC(hwnd, paint->hdc);
}

HDC GetDC(HWND hwnd) {
  if (!IsWindow(hwnd)) return nullptr;
  auto it = t_rendering.find(hwnd);
  return it != t_rendering.end() ? it->second.hdc : ScratchFor(hwnd);
}

int ReleaseDC(HWND, HDC hdc) {
  auto it = t_scratch.find(hdc);
  if (it == t_scratch.end()) return 1;  // a rendering's context lives until the rendering ends
  t_scratch.erase(it);
  return DeleteDC(hdc);
}

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) { return IsWindow(hwnd); }
BOOL UpdateWindow(HWND hwnd) { return IsWindow(hwnd); }

namespace platform::gdi {

HWND WindowBeingPainted() { return t_painting; }

namespace {

// |under|: the parent's pixels at the window's place, so that what a window leaves unpainted
// shows its parent, as on screen.
HDC Render(HWND hwnd, const DefaultPainter& painter, HDC under, POINT at) {
  RECT client;
  if (!GetClientRect(hwnd, &client)) return nullptr;
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  HDC hdc = CreateSurfaceDC(width, height);
  if (under != nullptr) BitBlt(hdc, 0, 0, width, height, under, at.x, at.y, SRCCOPY);
  t_rendering[hwnd] = Rendering{hdc, false};
  // The previous window is put back after the default painter has run, so text drawn by the
  // procedure or by the painter is reported for this window.
  const HWND outer = std::exchange(t_painting, hwnd);
  SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
  SendMessageW(hwnd, WM_PAINT, 0, 0);
  const bool painted = t_rendering[hwnd].painted;
  // From here on GetDC for this window would hand out a scratch context, so the default painter
  // has to draw into the one passed to it.
  t_rendering.erase(hwnd);
  if (!painted && painter) painter(hwnd, hdc);
  t_painting = outer;

  std::pair<HWND, std::vector<HWND>> children{hwnd, {}};
  EnumChildWindows(hwnd, CollectChild, reinterpret_cast<LPARAM>(&children));
  // Children come after the parent's own painting because their surfaces start out with its
  // pixels.
  for (HWND child : children.second) {
    if (!IsWindowVisible(child)) continue;
    RECT r;
    GetWindowRect(child, &r);
    POINT topLeft{r.left, r.top};
    ScreenToClient(hwnd, &topLeft);
    HDC childDc = Render(child, painter, hdc, topLeft);
    if (childDc == nullptr) continue;
    BitBlt(hdc, topLeft.x, topLeft.y, r.right - r.left, r.bottom - r.top, childDc, 0, 0, SRCCOPY);
    DeleteDC(childDc);
  }
  return hdc;
}

}  // namespace

HDC RenderWindow(HWND hwnd, const DefaultPainter& painter) {
  return Render(hwnd, painter, nullptr, POINT{});
}

BOOL PrintWindowToPng(HWND hwnd, const std::filesystem::path& file, const DefaultPainter& painter) {
  HDC hdc = RenderWindow(hwnd, painter);
  if (hdc == nullptr) return FALSE;
  const BOOL saved = SaveDCToPng(hdc, file);
  DeleteDC(hdc);
  return saved;
}

}  // namespace platform::gdi
