// Stands in for painting of windows (BeginPaint, EndPaint, GetDC, ReleaseDC, InvalidateRect) and
// adds what the headless runtime needs to show a window: PrintWindowToPng renders a window and
// its visible children into one image. Each window gets WM_ERASEBKGND and WM_PAINT with a
// context on its own surface (BeginPaint hands it out); a window whose procedure never calls
// BeginPaint is drawn by the default painter (the dialog runtime's look of standard controls).
// Outside a rendering, BeginPaint and GetDC hand out a scratch context of the client size, so
// that paint code runs anywhere; what it draws there is not kept. The calling thread only.
#pragma once

#include <filesystem>
#include <functional>

#include "Platform/Gdi/WinGdi.h"

constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;

// The control kinds of a control-colour request (message - WM_CTLCOLORMSGBOX).
constexpr UINT CTLCOLOR_MSGBOX = 0;
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_SCROLLBAR = 5;
constexpr UINT CTLCOLOR_STATIC = 6;

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = FALSE;
  RECT rcPaint;
};

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);

namespace platform::gdi {

// Draws a window that did not paint itself (its client area, origin at 0,0).
using DefaultPainter = std::function<void(HWND hwnd, HDC hdc)>;

// Renders |hwnd| with its visible children, front to back in creation order, into a new surface
// context of its client size; the caller deletes it with DeleteDC.
HDC RenderWindow(HWND hwnd, const DefaultPainter& painter);
BOOL PrintWindowToPng(HWND hwnd, const std::filesystem::path& file, const DefaultPainter& painter);

}  // namespace platform::gdi
