// Stands in for device contexts and their drawing calls: contexts on cairo image surfaces,
// selection of pens, brushes, fonts and bitmaps, colours and modes, the window origin, fills,
// rectangles (round ones too), lines and SRCCOPY blits. Coordinates are whole pixels; shapes are
// drawn without anti-aliasing, so that the pixels are the ones the same calls give on Windows
// (right and bottom edges excluded). No clipping regions, no other raster operations.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include "Platform/Gdi/GdiObjects.h"

using namespace platform::gdi;

namespace {

// Handles passed in are looked up in the object table first, so an unknown handle or one of the
// wrong kind ends in a failure value instead of a memory access. A Dc holds plain pointers to its
// selected objects, and their selections counts tell DeleteObject when freeing one would leave
// such a pointer dangling. Drawing calls take a fresh cairo context from the Dc, already shifted
// by the window origin, and work in logical coordinates. Shapes are filled with the brush first
// and stroked with the pen afterwards. Colours, modes, origin and current position stay in the Dc
// from call to call, so they must be set before the drawing they are to affect.
Dc* FindDc(HDC hdc) { return Find<Dc>(hdc, Kind::Dc); }

void Unselect(Object* o) {
  if (o != nullptr) --o->selections;
}

// The path of a rectangle for the outline of a pen |w| wide, inside [l,r)×[t,b).
void PenRectangle(cairo_t* cr, int l, int t, int r, int b, int w) {
  // Cairo centres a stroke on its path, so the path moves in by half the line width. With edges 0
  // and 10 and w = 1 it runs from 0.5 to 9.5, and the line covers pixels 0 and 9.
  const double half = w / 2.0;
  // A rectangle narrower than the line gets a size of 0 here, not a negative one that would turn
  // the path inside out.
  cairo_rectangle(cr, l + half, t + half, std::max(0.0, r - l - w * 1.0),
                  std::max(0.0, b - t - w * 1.0));
}

void RoundPath(cairo_t* cr, double l, double t, double r, double b, double ew, double eh) {
  // ew and eh are the full width and height of the corner ellipse, so they are halved to radii. A
  // radius stops at half the side: ew = 30 on a side of 20 gives rx = 10, and the two arcs just
  // meet.
  const double rx = std::min(ew / 2.0, (r - l) / 2.0);
  const double ry = std::min(eh / 2.0, (b - t) / 2.0);
  // Without a radius the scaling below would be by zero, which cairo treats as an error, so square
  // corners take this path.
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, l, t, r - l, b - t);
    return;
  }
  // Starts without a current point; otherwise cairo_arc would draw a line from the old point to
  // the first corner.
  cairo_new_sub_path(cr);
  // Draws a unit circle's arc under a scaled matrix to get an ellipse. The restore keeps the path
  // but drops the scale, so that a later stroke has the same width all round.
  auto corner = [&](double cx, double cy, double from, double to) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, to);
    cairo_restore(cr);
  };
  // Angles grow clockwise because y points down. The corners go top right, bottom right, bottom
  // left, top left, and cairo_arc adds the straight side from the end of the previous arc.
  corner(r - rx, t + ry, -M_PI / 2, 0);
  corner(r - rx, b - ry, 0, M_PI / 2);
  corner(l + rx, b - ry, M_PI / 2, M_PI);
  corner(l + rx, t + ry, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Leaves the path in place in each branch, so the caller can stroke the same outline or must
// discard it.
void FillWithBrush(cairo_t* cr, const Brush& brush) {
  if (brush.hollow) return;
  if (brush.pattern) {
    cairo_pattern_t* p = cairo_pattern_create_for_surface(brush.pattern.get());
    // Repeats the tile over the whole shape; by default cairo would paint it once and leave the
    // rest untouched.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    // Gives up only this function's reference; the context holds its own for as long as the
    // pattern is its source.
    cairo_pattern_destroy(p);
  } else {
    SetSource(cr, brush.color);
    cairo_fill_preserve(cr);
  }
}

// True means the path was stroked and used up. False means there was no visible pen, and the path
// is still in the context.
bool StrokeWithPen(cairo_t* cr, const Pen* pen) {
  if (pen == nullptr || pen->style == PS_NULL) return false;
  SetSource(cr, pen->color);
  // A pen of width 0 still draws a line one pixel wide.
  cairo_set_line_width(cr, std::max(1, pen->width));
  if (pen->style == PS_DASH || pen->style == PS_DOT) {
    const double dash = pen->style == PS_DASH ? 6.0 : 1.0;
    // With a single length cairo uses it for both dashes and gaps: 6 on and 6 off for PS_DASH, 1
    // on and 1 off for PS_DOT.
    cairo_set_dash(cr, &dash, 1, 0);
  }
  cairo_stroke(cr);
  return true;
}

// Stock objects: made once, never deleted.
HGDIOBJ MakeStock(std::unique_ptr<Object> o) {
  // Must be set before the handle is given out, since this flag is what makes Destroy refuse the
  // object.
  o->stock = true;
  return Register(std::move(o));
}

}  // namespace

HDC CreateSurfaceDC(int width, int height) {
  auto dc = std::make_unique<Dc>();
  auto surface = std::make_unique<Bitmap>();
  surface->surface = NewSurface(width, height, RGB(255, 255, 255));
  // Keeps DeleteObject from freeing the surface even after another bitmap has been selected in its
  // place; DeleteDC clears the flag again.
  surface->stock = true;
  dc->bitmap = surface.get();
  // Counted as selected, so that SelectObject refuses to put this surface into a second context.
  ++dc->bitmap->selections;
  // The raw pointer taken above stays valid, because the move hands over ownership without moving
  // the object itself.
  dc->ownSurface = Register(std::move(surface));
  dc->pen = Find<Pen>(GetStockObject(BLACK_PEN), Kind::Pen);
  dc->brush = Find<Brush>(GetStockObject(WHITE_BRUSH), Kind::Brush);
  dc->font = Find<Font>(GetStockObject(DEFAULT_GUI_FONT), Kind::Font);
  return Register(std::move(dc));
}

HDC CreatePrinterDCW(int width, int height) {
  HDC hdc = CreateSurfaceDC(width, height);
  // The flag changes only the TECHNOLOGY answer of GetDeviceCaps; drawing goes to an image surface
  // as for any other context.
  FindDc(hdc)->printer = true;
  return hdc;
}

HDC CreateCompatibleDC(HDC) {
  // A memory context starts with a 1×1 monochrome bitmap on Windows; here with none, so that
  // drawing before a bitmap is selected draws nothing.
  auto dc = std::make_unique<Dc>();
  dc->pen = Find<Pen>(GetStockObject(BLACK_PEN), Kind::Pen);
  dc->brush = Find<Brush>(GetStockObject(WHITE_BRUSH), Kind::Brush);
  dc->font = Find<Font>(GetStockObject(DEFAULT_GUI_FONT), Kind::Font);
  return Register(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr) return FALSE;
  // The context gives up its holds first, so that the caller can pass these objects to
  // DeleteObject afterwards.
  Unselect(dc->pen);
  Unselect(dc->brush);
  Unselect(dc->font);
  Unselect(dc->bitmap);
  // Found through its own handle and not through dc->bitmap, which may point to a bitmap selected
  // later. Memory contexts have no own surface, so the lookup gives null for them.
  if (Object* own = FindAny(dc->ownSurface)) {
    // Destroy refuses stock objects, so the mark has to go first.
    own->stock = false;
    Destroy(dc->ownSurface);
  }
  return Destroy(hdc) ? TRUE : FALSE;
}

// Returns the object that was selected before, which the caller selects back when done. The first
// bitmap put into a context from CreateCompatibleDC has no predecessor, so the answer is null
// there too.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  Dc* dc = FindDc(hdc);
  Object* o = FindAny(object);
  if (dc == nullptr || o == nullptr) return nullptr;
  // One body for the four slot types. The cast relies on the switch below having matched the
  // object's kind to the slot. Selecting the object already in the slot takes one off its count
  // and adds it back.
  auto swap = [&](auto*& slot) -> HGDIOBJ {
    using T = std::remove_pointer_t<std::remove_reference_t<decltype(slot)>>;
    HGDIOBJ previous = slot;
    Unselect(slot);
    slot = static_cast<T*>(o);
    ++o->selections;
    return previous;
  };
  switch (o->kind) {
    case Kind::Pen:
      return swap(dc->pen);
    case Kind::Brush:
      return swap(dc->brush);
    case Kind::Font:
      return swap(dc->font);
    case Kind::Bitmap:
      // A bitmap lives in one memory context at a time.
      if (o->selections > 0 && dc->bitmap != o) return nullptr;
      return swap(dc->bitmap);
    default:
      return nullptr;
  }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT kind) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr) return nullptr;
  switch (kind) {
    case OBJ_PEN:
      return dc->pen;
    case OBJ_BRUSH:
      return dc->brush;
    case OBJ_FONT:
      return dc->font;
    case OBJ_BITMAP:
      return dc->bitmap;
    default:
      return nullptr;
  }
}

// An index not listed here gives 0, the same answer as an unknown context.
int GetDeviceCaps(HDC hdc, int index) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return platform::gdi::ScreenDpi();
    case TECHNOLOGY:
      return dc->printer ? DT_RASPRINTER : DT_RASDISPLAY;
    default:
      return 0;
  }
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr) return CLR_INVALID;
  // The old colour goes back to the caller, who can restore it later with the same call.
  return std::exchange(dc->textColor, color);
}
COLORREF GetTextColor(HDC hdc) {
  Dc* dc = FindDc(hdc);
  return dc == nullptr ? CLR_INVALID : dc->textColor;
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr) return CLR_INVALID;
  return std::exchange(dc->bkColor, color);
}
COLORREF GetBkColor(HDC hdc) {
  Dc* dc = FindDc(hdc);
  return dc == nullptr ? CLR_INVALID : dc->bkColor;
}
int SetBkMode(HDC hdc, int mode) {
  Dc* dc = FindDc(hdc);
  // 0 is neither of the two modes, so it can stand for failure; a refused mode leaves the current
  // one as it was.
  if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->bkMode, mode);
}
int SetStretchBltMode(HDC hdc, int mode) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr || (mode != COLORONCOLOR && mode != HALFTONE)) return 0;
  // StretchBlt reads this mode from its target context, not from the source.
  return std::exchange(dc->stretchMode, mode);
}
int GetBkMode(HDC hdc) {
  Dc* dc = FindDc(hdc);
  return dc == nullptr ? 0 : dc->bkMode;
}

// After an origin of (10, 5), a point drawn at (10, 5) lands on the bitmap's top left pixel.
// Contents already drawn do not move.
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr) return FALSE;
  if (previous != nullptr) *previous = dc->origin;
  dc->origin = POINT{x, y};
  return TRUE;
}

// The box is the whole selected bitmap in logical coordinates. An origin of (10, 20) and a bitmap
// of 100×50 give {10, 20, 110, 70}; without a bitmap the box is empty.
int GetClipBox(HDC hdc, RECT* rect) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr || rect == nullptr) return 0;  // ERROR
  const int w = dc->bitmap != nullptr ? dc->bitmap->width() : 0;
  const int h = dc->bitmap != nullptr ? dc->bitmap->height() : 0;
  *rect = RECT{dc->origin.x, dc->origin.y, dc->origin.x + w, dc->origin.y + h};
  return w > 0 && h > 0 ? 2 : 1;  // SIMPLEREGION or NULLREGION
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
  return FindDc(hdc) == nullptr ? CLR_INVALID : (color & 0x00FFFFFF);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr || dc->bitmap == nullptr) return CLR_INVALID;
  cairo_surface_t* s = dc->bitmap->surface.get();
  const int dx = x - dc->origin.x;
  const int dy = y - dc->origin.y;
  // The pixel is read straight from memory below, so this check is what keeps the access inside
  // the surface.
  if (dx < 0 || dy < 0 || dx >= dc->bitmap->width() || dy >= dc->bitmap->height()) {
    return CLR_INVALID;
  }
  // Cairo may hold back drawing; the flush brings it into the memory before the read.
  cairo_surface_flush(s);
  const unsigned char* row = cairo_image_surface_get_data(s) +
                             static_cast<std::ptrdiff_t>(dy) * cairo_image_surface_get_stride(s);
  const std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(row)[dx];
  // ARGB32 has red in bits 16 to 23, while a COLORREF has it in the lowest byte, so the channels
  // are taken apart and put together anew.
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

HPEN CreatePen(int style, int width, COLORREF color) {
  auto pen = std::make_unique<Pen>();
  pen->style = style;
  pen->width = width;
  // Only the three colour bytes are kept, so flags in the top byte of a COLORREF have no effect.
  pen->color = color & 0x00FFFFFF;
  return Register(std::move(pen));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto brush = std::make_unique<Brush>();
  brush->color = color & 0x00FFFFFF;
  return Register(std::move(brush));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  Bitmap* b = Find<Bitmap>(bitmap, Kind::Bitmap);
  if (b == nullptr) return nullptr;
  auto brush = std::make_unique<Brush>();
  // The brush keeps its own copy: the bitmap may be deleted while the brush lives.
  brush->pattern = NewSurface(b->width(), b->height(), 0);
  ContextPtr cr(cairo_create(brush->pattern.get()));
  cairo_set_source_surface(cr.get(), b->surface.get(), 0, 0);
  cairo_paint(cr.get());
  return Register(std::move(brush));
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (font == nullptr) return nullptr;
  auto f = std::make_unique<Font>();
  f->logFont = *font;
  return Register(std::move(f));
}

// The context only has to exist; its own format does not matter, as every bitmap made here is
// 32-bit. The new one starts opaque black.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  if (FindDc(hdc) == nullptr || width <= 0 || height <= 0) return nullptr;
  auto b = std::make_unique<Bitmap>();
  b->surface = NewSurface(width, height, 0);
  return Register(std::move(b));
}

// The brushes and pens are all made on the first call, whichever index it asks for. The language
// makes that initialisation happen once even when threads race for it.
HGDIOBJ GetStockObject(int index) {
  static HGDIOBJ white = [] {
    auto b = std::make_unique<Brush>();
    b->color = RGB(255, 255, 255);
    return MakeStock(std::move(b));
  }();
  static HGDIOBJ black = [] {
    auto b = std::make_unique<Brush>();
    return MakeStock(std::move(b));
  }();
  static HGDIOBJ hollow = [] {
    auto b = std::make_unique<Brush>();
    b->hollow = true;
    return MakeStock(std::move(b));
  }();
  static HGDIOBJ blackPen = MakeStock(std::make_unique<Pen>());
  static HGDIOBJ nullPen = [] {
    auto p = std::make_unique<Pen>();
    p->style = PS_NULL;
    return MakeStock(std::move(p));
  }();
  // The GUI font is 8 points, so its pixel height follows the screen's resolution: one stock
  // font per resolution seen.
  static std::mutex guiFontsMutex;  // guards guiFonts
  static std::map<int, HGDIOBJ> guiFonts;
  auto guiFont = [] {
    const int dpi = platform::gdi::ScreenDpi();
    std::lock_guard lock(guiFontsMutex);
    // A resolution not seen before gets a null entry here, filled below under the same lock. Fonts
    // made for earlier resolutions stay valid.
    HGDIOBJ& font = guiFonts[dpi];
    if (font == nullptr) {
      auto f = std::make_unique<Font>();
      // Adding 36 rounds to the nearest pixel: 96 dpi gives 804 / 72 = 11 and 120 dpi gives 996 /
      // 72 = 13. The minus sign asks for character height instead of cell height.
      f->logFont.lfHeight = -((8 * dpi + 36) / 72);
      f->logFont.lfWeight = FW_NORMAL;
      // Seven units are the six letters and the terminating zero.
      std::char_traits<char16_t>::copy(f->logFont.lfFaceName, u"Tahoma", 7);
      font = MakeStock(std::move(f));
    }
    return font;
  };
  switch (index) {
    case WHITE_BRUSH:
      return white;
    case BLACK_BRUSH:
      return black;
    case NULL_BRUSH:
      return hollow;
    case BLACK_PEN:
      return blackPen;
    case NULL_PEN:
      return nullPen;
    case DEFAULT_GUI_FONT:
      return guiFont();
    default:
      return nullptr;
  }
}

namespace {
std::atomic<platform::gdi::ForeignDeleter> g_foreignDeleter{nullptr};
}  // namespace

// The deleter gets handles the table does not know, and its result becomes that of DeleteObject.
// It must not pass the same handle back there, which would recurse.
void platform::gdi::SetForeignObjectDeleter(ForeignDeleter deleter) { g_foreignDeleter = deleter; }

BOOL DeleteObject(HGDIOBJ object) {
  Object* o = FindAny(object);
  if (o == nullptr && object != nullptr) {
    if (auto deleter = g_foreignDeleter.load()) return deleter(object);
  }
  // Deleting an object that a context still holds would leave the context drawing with freed
  // memory: refused, as the system's own selection classes must put the old object back first.
  if (o == nullptr || o->kind == Kind::Dc || o->selections > 0) return FALSE;
  return Destroy(object) ? TRUE : FALSE;
}

// Answers the number of bytes written. A buffer smaller than the structure gets nothing, not a
// part of it, and kinds other than bitmaps and fonts give 0.
int GetObjectW(HGDIOBJ object, int size, void* out) {
  Object* o = FindAny(object);
  if (o == nullptr || out == nullptr) return 0;
  if (o->kind == Kind::Bitmap && size >= static_cast<int>(sizeof(BITMAP))) {
    auto* b = static_cast<Bitmap*>(o);
    BITMAP bm;
    bm.bmWidth = b->width();
    bm.bmHeight = b->height();
    bm.bmWidthBytes = bm.bmWidth * 4;
    *static_cast<BITMAP*>(out) = bm;
    return sizeof(BITMAP);
  }
  if (o->kind == Kind::Font && size >= static_cast<int>(sizeof(LOGFONTW))) {
    *static_cast<LOGFONTW*>(out) = static_cast<Font*>(o)->logFont;
    return sizeof(LOGFONTW);
  }
  return 0;
}

// A hollow brush counts as success though it draws nothing; 0 means a bad argument or a context
// without a bitmap.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Dc* dc = FindDc(hdc);
  Brush* b = Find<Brush>(brush, Kind::Brush);
  if (dc == nullptr || b == nullptr || rect == nullptr) return 0;
  ContextPtr cr = dc->Cairo();
  if (!cr) return 0;
  cairo_rectangle(cr.get(), rect->left, rect->top, rect->right - rect->left,
                  rect->bottom - rect->top);
  FillWithBrush(cr.get(), *b);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Dc* dc = FindDc(hdc);
  Brush* b = Find<Brush>(brush, Kind::Brush);
  if (dc == nullptr || b == nullptr || rect == nullptr) return 0;
  ContextPtr cr = dc->Cairo();
  if (!cr) return 0;
  PenRectangle(cr.get(), rect->left, rect->top, rect->right, rect->bottom, 1);
  SetSource(cr.get(), b->color);
  cairo_set_line_width(cr.get(), 1);
  cairo_stroke(cr.get());
  return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  // A corner ellipse of size 0 makes RoundPath add a plain rectangle.
  return RoundRect(hdc, left, top, right, bottom, 0, 0);
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr) return FALSE;
  ContextPtr cr = dc->Cairo();
  if (!cr) return FALSE;
  // Has to agree with StrokeWithPen on when a pen is visible and how wide it is. A pen of 3 on
  // edges 0 and 20 puts the path at 1.5 and 18.5, so the stroke ends exactly on the edges.
  const int w = (dc->pen != nullptr && dc->pen->style != PS_NULL) ? std::max(1, dc->pen->width) : 0;
  const double half = w / 2.0;
  RoundPath(cr.get(), left + half, top + half, right - half, bottom - half, width, height);
  if (dc->brush != nullptr) FillWithBrush(cr.get(), *dc->brush);
  // The fill kept the path, so when no pen uses it up it is dropped here.
  if (!StrokeWithPen(cr.get(), dc->pen)) cairo_new_path(cr.get());
  return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr) return FALSE;
  if (previous != nullptr) *previous = dc->current;
  dc->current = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr) return FALSE;
  ContextPtr cr = dc->Cairo();
  if (cr) {
    // Half a pixel is added so that the line runs through pixel centres and not along the border
    // between two rows.
    cairo_move_to(cr.get(), dc->current.x + 0.5, dc->current.y + 0.5);
    cairo_line_to(cr.get(), x + 0.5, y + 0.5);
    StrokeWithPen(cr.get(), dc->pen);
  }
  // Moves on even when there was no bitmap to draw on, so a chain of LineTo calls keeps its
  // position.
  dc->current = POINT{x, y};
  return TRUE;
}

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy,
            DWORD rop) {
  Dc* to = FindDc(target);
  Dc* from = FindDc(source);
  if (to == nullptr || from == nullptr || rop != SRCCOPY || from->bitmap == nullptr) {
    return FALSE;
  }
  ContextPtr cr = to->Cairo();
  if (!cr) return FALSE;
  cairo_surface_flush(from->bitmap->surface.get());
  // Source logical (sx, sy) is device (sx - origin) of the source surface.
  cairo_set_source_surface(cr.get(), from->bitmap->surface.get(), x - (sx - from->origin.x),
                           y - (sy - from->origin.y));
  // Copies pixels with their alpha; the default operator would blend transparent ones with what is
  // already there.
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(cr.get(), x, y, width, height);
  cairo_fill(cr.get());
  return TRUE;
}

BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                int sh, DWORD rop) {
  Dc* to = FindDc(target);
  Dc* from = FindDc(source);
  if (to == nullptr || from == nullptr || rop != SRCCOPY || from->bitmap == nullptr || sw <= 0 ||
      sh <= 0 || width <= 0 || height <= 0) {
    return FALSE;
  }
  ContextPtr cr = to->Cairo();
  if (!cr) return FALSE;
  cairo_surface_flush(from->bitmap->surface.get());
  cairo_rectangle(cr.get(), x, y, width, height);
  // The clip is set in target units, before the scaling, and so bounds the cairo_paint below to
  // the target rectangle.
  cairo_clip(cr.get());
  cairo_translate(cr.get(), x, y);
  // From here on one unit is one source pixel: sw = 10 into width = 20 gives a scale of 2. The
  // offsets of the source are therefore not scaled by hand.
  cairo_scale(cr.get(), static_cast<double>(width) / sw, static_cast<double>(height) / sh);
  cairo_set_source_surface(cr.get(), from->bitmap->surface.get(), -(sx - from->origin.x),
                           -(sy - from->origin.y));
  // The filter belongs to the pattern that the call above has just made, so it cannot be set
  // earlier.
  cairo_pattern_set_filter(cairo_get_source(cr.get()), to->stretchMode == COLORONCOLOR
                                                           ? CAIRO_FILTER_NEAREST
                                                           : CAIRO_FILTER_GOOD);
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr.get());
  return TRUE;
}

namespace platform::gdi {

int ScreenDpi() {
  // 96 unless the runtime says otherwise (TAMBER_SCREEN_DPI).
  const char* dpi = std::getenv("TAMBER_SCREEN_DPI");
  // An unset variable or text that is no number gives 0, which the range check turns into 96. The
  // variable is read at each call, so a change counts from the next one.
  const int value = dpi != nullptr ? std::atoi(dpi) : 0;
  return value >= 48 && value <= 960 ? value : 96;
}

// Adding 48 rounds to the nearest pixel for sizes from 0 up: 7 pixels at 120 dpi are 888 / 96 = 9,
// where plain division would give 8.
int ScaledToScreen(int pixels) { return (pixels * ScreenDpi() + 48) / 96; }

}  // namespace platform::gdi
