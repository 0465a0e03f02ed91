// Inside of the graphics stand-in: the objects behind HPEN, HBRUSH, HFONT, HBITMAP, HDC and
// HIMAGELIST, and the handle table that checks every handle before it is used. Not part of the
// interface the system calls (WinGdi.h is).
#pragma once

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Gdi/WinGdi.h"

namespace platform::gdi {

enum class Kind { Pen, Brush, Font, Bitmap, Dc, ImageList };

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;  // stock objects are never deleted
  int selections = 0;  // contexts that hold it selected
};

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  SurfacePtr surface;  // CAIRO_FORMAT_ARGB32
  int width() const;
  int height() const;
};

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  bool hollow = false;
  COLORREF color = 0;
  SurfacePtr pattern;  // a pattern brush's own copy of its bitmap
};

struct Font : Object {
  Font() : Object(Kind::Font) {}
  LOGFONTW logFont;
};

struct Dc : Object {
  Dc() : Object(Kind::Dc) {}
  bool printer = false;
  Pen* pen = nullptr;
  Brush* brush = nullptr;
  Font* font = nullptr;
  Bitmap* bitmap = nullptr;
  // The surface of CreateSurfaceDC / CreatePrinterDCW: a registered bitmap marked stock, so that
  // only DeleteDC frees it.
  HGDIOBJ ownSurface = nullptr;
  COLORREF textColor = 0;
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int stretchMode = HALFTONE;
  POINT origin;  // window origin: logical (origin) maps to device (0, 0)
  POINT current;
  // A cairo context on the selected bitmap, translated by the origin; null without a bitmap.
  ContextPtr Cairo() const;
};

struct ImageList : Object {
  ImageList() : Object(Kind::ImageList) {}
  int cx = 0;
  int cy = 0;
  std::vector<SurfacePtr> images;
};

// Handle table. Register takes ownership; Find answers the object of a live handle of the kind.
HGDIOBJ Register(std::unique_ptr<Object> object);
Object* FindAny(HGDIOBJ handle);
template <class T>
T* Find(HGDIOBJ handle, Kind kind) {
  Object* o = FindAny(handle);
  return o != nullptr && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
// Removes and destroys; false for an unknown handle or a stock object.
bool Destroy(HGDIOBJ handle);

// The window whose paint code runs on this thread during a rendering (WindowPainting.h); null
// otherwise.
HWND WindowBeingPainted();

// Colour helpers.
void SetSource(cairo_t* cr, COLORREF color);
SurfacePtr NewSurface(int width, int height, COLORREF fill);

}  // namespace platform::gdi
