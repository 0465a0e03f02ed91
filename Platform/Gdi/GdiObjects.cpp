// Stands in for the object table of the graphics device interface: handles are the addresses of
// live objects, kept in a table so that a stale or foreign handle is refused instead of used.
#include "Platform/Gdi/GdiObjects.h"

#include <mutex>
#include <unordered_map>

namespace platform::gdi {
namespace {

std::mutex g_tableMutex;  // guards Table()

std::unordered_map<HGDIOBJ, std::unique_ptr<Object>>& Table() {
  static auto* table = new std::unordered_map<HGDIOBJ, std::unique_ptr<Object>>();
  return *table;
}

}  // namespace

int Bitmap::width() const { return surface ? cairo_image_surface_get_width(surface.get()) : 0; }
int Bitmap::height() const { return surface ? cairo_image_surface_get_height(surface.get()) : 0; }

ContextPtr Dc::Cairo() const {
  if (bitmap == nullptr || !bitmap->surface) return nullptr;
  ContextPtr cr(cairo_create(bitmap->surface.get()));
  cairo_translate(cr.get(), -origin.x, -origin.y);
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
  return cr;
}

HGDIOBJ Register(std::unique_ptr<Object> object) {
  HGDIOBJ handle = object.get();
  std::lock_guard lock(g_tableMutex);
  Table().emplace(handle, std::move(object));
  return handle;
}

Object* FindAny(HGDIOBJ handle) {
  std::lock_guard lock(g_tableMutex);
  auto it = Table().find(handle);
  return it == Table().end() ? nullptr : it->second.get();
}

bool Destroy(HGDIOBJ handle) {
  std::unique_ptr<Object> gone;
  {
    std::lock_guard lock(g_tableMutex);
    auto it = Table().find(handle);
    if (it == Table().end() || it->second->stock) return false;
    gone = std::move(it->second);
    Table().erase(it);
  }
  return true;
}

void SetSource(cairo_t* cr, COLORREF color) {
  cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0,
                       GetBValue(color) / 255.0);
}

SurfacePtr NewSurface(int width, int height, COLORREF fill) {
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width < 1 ? 1 : width,
                                                height < 1 ? 1 : height));
  ContextPtr cr(cairo_create(surface.get()));
  SetSource(cr.get(), fill);
  cairo_paint(cr.get());
  return surface;
}

}  // namespace platform::gdi
