// Stands in for the part of the graphics device interface (wingdi.h, DrawText of winuser.h and the
// image lists of commctrl.h) that the dialog programs draw with: device contexts, pens, brushes,
// fonts, bitmaps, fills, rectangles with round corners, text, blits between contexts and image
// lists. Everything renders for real into cairo image surfaces (32-bit ARGB), text through Pango,
// so that a test can read pixels back or save a context as PNG.
//
// Not provided: regions and clipping beyond the clip box, raster operations other than SRCCOPY,
// metafiles, paths, palettes, printers (a context made with CreatePrinterDCW only reports that it
// prints), icons as images of their own (an icon file loads as a bitmap). Handles are checked:
// an unknown or deleted handle makes a call fail, never crash. All of it is meant for one thread
// at a time per context; the handle table itself is safe across threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "Platform/Win32/WinTypes.h"
#include "Platform/Win32/WinUser.h"

using COLORREF = DWORD;
using HGDIOBJ = void*;
using HPEN = void*;
using HFONT = void*;
using HDC = void*;
using HIMAGELIST = void*;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};

constexpr int LF_FACESIZE = 32;
struct LOGFONTW {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char16_t lfFaceName[LF_FACESIZE] = {};
};

struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 1;
  WORD bmBitsPixel = 32;
  void* bmBits = nullptr;
};

// Pen styles, background modes, raster operation, device capabilities.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
// StretchBlt's modes: COLORONCOLOR keeps each source pixel's colour (nearest pixel), HALFTONE
// smooths. Contexts here start in HALFTONE.
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int TECHNOLOGY = 2;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr BYTE DEFAULT_CHARSET = 1;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int DEFAULT_GUI_FONT = 17;

// DrawText formats.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Image lists.
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLORDDB = 0x00FE;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;

// LoadImageW from a file.
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// ---- rectangles
inline BOOL InflateRect(RECT* r, int dx, int dy) {
  if (r == nullptr) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
inline BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (r == nullptr) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}

// ---- device contexts
// A context of its own on a fresh white surface of the given size: what a window's client area
// is to the painting code here.
HDC CreateSurfaceDC(int width, int height);
// A context that reports DT_RASPRINTER; it draws into a surface like any other.
HDC CreatePrinterDCW(int width, int height);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, UINT kind);  // kind: 1 pen, 2 brush, 6 font, 7 bitmap
constexpr UINT OBJ_PEN = 1;
constexpr UINT OBJ_BRUSH = 2;
constexpr UINT OBJ_FONT = 6;
constexpr UINT OBJ_BITMAP = 7;
int GetDeviceCaps(HDC hdc, int index);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int SetStretchBltMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous);
// The rectangle the context can draw into, in its logical coordinates.
int GetClipBox(HDC hdc, RECT* rect);
// A colour the surface shows exactly: any RGB value, as 32-bit surfaces have no palette.
COLORREF GetNearestColor(HDC hdc, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);

// ---- objects
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HFONT CreateFontIndirectW(const LOGFONTW* font);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HGDIOBJ GetStockObject(int index);
// Deletes a graphics object; a handle this layer does not know goes to the foreign deleter
// (the resource loader's bitmaps), if one is set.
BOOL DeleteObject(HGDIOBJ object);
namespace platform::gdi {
using ForeignDeleter = BOOL (*)(HGDIOBJ object);
void SetForeignObjectDeleter(ForeignDeleter deleter);
}  // namespace platform::gdi
// BITMAP or LOGFONTW of an object; the number of bytes written, 0 for a wrong handle or size.
int GetObjectW(HGDIOBJ object, int size, void* out);

// ---- drawing
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
// Outline with the selected pen, inside with the selected brush (right and bottom excluded).
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL LineTo(HDC hdc, int x, int y);
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
// BitBlt that scales the source rectangle to the target one (smoothly).
BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                int sh, DWORD rop);
// Text with the selected font and text colour; the background is painted in OPAQUE mode. Tabs
// expand to eight average characters. Answers the height of the text drawn.
int DrawTextW(HDC hdc, LPCWSTR text, int length, RECT* rect, UINT format);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, SIZE* size);
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length);

// ---- system colours (GetSysColor). High contrast is the runtime's switch: the environment
// variable TAMBER_HIGH_CONTRAST set to "1".
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
bool HighContrastOn();

// ---- images
// A bitmap from a PNG file (IMAGE_BITMAP or IMAGE_ICON with LR_LOADFROMFILE); null otherwise.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
BOOL DestroyIcon(HICON icon);
// Writes the bitmap selected into |hdc| (or the bitmap itself) as a PNG file.
BOOL SaveDCToPng(HDC hdc, const std::filesystem::path& file);
BOOL SaveBitmapToPng(HBITMAP bitmap, const std::filesystem::path& file);

// ---- image lists: images of one size cut from bitmaps; a mask colour draws as transparent.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style);

namespace platform::gdi {

// The screen's resolution in dots per inch: TAMBER_SCREEN_DPI, else 96. Fonts of 8 points
// (DEFAULT_GUI_FONT, the dialog font) and the dialogs' base units follow it.
int ScreenDpi();
// |pixels| given at 96 dots per inch, at the screen's resolution (rounded to the nearest pixel):
// what a program drawn for 96 dots per inch measures on this screen.
int ScaledToScreen(int pixels);

// The width of the 52 letters A-Z a-z and the line height of |font|, measured without starting
// the text layout machinery (for the dialog base units of processes that may never draw).
SIZE FontCharacterSize(HFONT font);

// What DrawTextW drew, for a test that checks what a user can read: the window being rendered
// (null outside a rendering), the text as shown, the rectangle given, the rectangle the text
// takes, its colour, the colour most of the pixels under it had before (or the background colour
// when drawn OPAQUE), and whether it fitted (not cut at the rectangle's edges nor ellipsized).
struct DrawnText {
  HWND window = nullptr;
  std::u16string text;
  RECT rect;
  RECT textRect;
  COLORREF color = 0;
  COLORREF background = 0;
  bool fits = true;
};
using TextObserver = std::function<void(const DrawnText&)>;
// Observes the calling thread's DrawTextW calls until it is reset with an empty function.
void SetTextObserver(TextObserver observer);

}  // namespace platform::gdi
