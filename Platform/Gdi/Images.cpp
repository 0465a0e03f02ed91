// Stands in for image files and image lists: LoadImageW of a PNG or an uncompressed 24- or 32-bit
// BMP file (an icon file must be one of those too: the images of this project are ours), PNG
// snapshots of a context or bitmap, and image lists whose images are cut side by side from a
// bitmap, with a mask colour drawn as transparent. Not provided: image lists of icons, overlays,
// drag images.
#include <fstream>
#include <iterator>
#include <vector>

#include "Platform/Gdi/GdiObjects.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/TextConversion.h"

using namespace platform::gdi;

namespace {

// Turns image files into bitmaps in the handle table, writes bitmaps out as PNG, and cuts strips
// of images into the cells of an image list. A load tries PNG first and then BMP, whose header
// fields are put together byte by byte from their little-endian form. Both ways end in an ARGB32
// surface, which the code that reads pixels directly depends on. Image lists keep their own copy
// of each cell, so the strip may be deleted once it has been added.
std::uint32_t Le(const std::vector<unsigned char>& b, size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

SurfacePtr ReadBmp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  // The two BMP headers take 54 bytes, so the fixed offsets read below all lie within the buffer.
  // A file that cannot be opened gives an empty buffer and ends here too.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return nullptr;
  const std::uint32_t offset = Le(b, 10, 4);
  const int width = static_cast<std::int32_t>(Le(b, 18, 4));
  const int rawHeight = static_cast<std::int32_t>(Le(b, 22, 4));
  const int bits = static_cast<int>(Le(b, 28, 2));
  const std::uint32_t compression = Le(b, 30, 4);
  const int height = rawHeight < 0 ? -rawHeight : rawHeight;
  // The limit on the sides also keeps the sizes below in range: 16384 rows of 65536 bytes are 2^30
  // bytes at most.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || (bits != 24 && bits != 32) ||
      (compression != 0 && compression != 3)) {
    return nullptr;
  }
  // Rows in the file are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 15 bytes, stored
  // as 16.
  const size_t stride = ((static_cast<size_t>(width) * bits / 8) + 3) & ~size_t{3};
  // The offset is checked first, since the unsigned subtraction would wrap around if it lay past
  // the end.
  if (offset > b.size() || b.size() - offset < stride * height) return nullptr;
  SurfacePtr surface = NewSurface(width, height, 0);
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int outStride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < height; ++y) {
    const int sourceRow = rawHeight < 0 ? y : height - 1 - y;  // bottom-up unless negative
    const unsigned char* row = b.data() + offset + stride * sourceRow;
    auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * outStride);
    for (int x = 0; x < width; ++x) {
      const unsigned char* px = row + x * (bits / 8);
      // The file stores blue, green, red. Alpha is set to opaque, and the fourth byte of a 32-bit
      // pixel is not used.
      out[x] = 0xFF000000u | (px[2] << 16) | (px[1] << 8) | px[0];
    }
  }
  // Cairo has to be told of pixels written behind its back before it uses the surface again.
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

SurfacePtr ReadImage(const std::filesystem::path& file) {
  // On failure cairo returns a surface in an error state, not null, so the status decides and the
  // holder frees it either way.
  SurfacePtr png(cairo_image_surface_create_from_png(file.c_str()));
  if (cairo_surface_status(png.get()) == CAIRO_STATUS_SUCCESS) {
    // Normalise to ARGB32, which every other call expects.
    SurfacePtr out = NewSurface(cairo_image_surface_get_width(png.get()),
                                cairo_image_surface_get_height(png.get()), 0);
    ContextPtr cr(cairo_create(out.get()));
    cairo_set_source_surface(cr.get(), png.get(), 0, 0);
    // Keeps the transparency of the PNG; blending would mix it with the opaque black that
    // NewSurface paints.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
    return out;
  }
  return ReadBmp(file);
}

}  // namespace

// The size asked for is ignored and the image keeps that of its file. Icons become Bitmap objects
// as well, so the result can be selected, saved or added to an image list.
HANDLE LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int, int, UINT flags) {
  if (name == nullptr || !(flags & LR_LOADFROMFILE) ||
      (type != IMAGE_BITMAP && type != IMAGE_ICON)) {
    return nullptr;
  }
  SurfacePtr surface = ReadImage(platform::ToFsPath(name));
  if (!surface) return nullptr;
  auto bitmap = std::make_unique<Bitmap>();
  bitmap->surface = std::move(surface);
  return Register(std::move(bitmap));
}

BOOL DestroyIcon(HICON icon) { return DeleteObject(icon); }

BOOL SaveBitmapToPng(HBITMAP bitmap, const std::filesystem::path& file) {
  Bitmap* b = Find<Bitmap>(bitmap, Kind::Bitmap);
  if (b == nullptr) return FALSE;
  return cairo_surface_write_to_png(b->surface.get(), file.c_str()) == CAIRO_STATUS_SUCCESS;
}

BOOL SaveDCToPng(HDC hdc, const std::filesystem::path& file) {
  Dc* dc = Find<Dc>(hdc, Kind::Dc);
  // The address of the selected bitmap is also its handle, so it can be passed on directly.
  return dc != nullptr && dc->bitmap != nullptr ? SaveBitmapToPng(dc->bitmap, file) : FALSE;
}

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int) {
  if (cx <= 0 || cy <= 0) return nullptr;
  auto list = std::make_unique<ImageList>();
  list->cx = cx;
  list->cy = cy;
  return Register(std::move(list));
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  // Destroy takes handles of any kind, so the kind is checked here first; a bitmap's handle would
  // otherwise be freed.
  if (Find<ImageList>(list, Kind::ImageList) == nullptr) return FALSE;
  return Destroy(list) ? TRUE : FALSE;
}

namespace {

// Cuts |image| into cells of the list's size, left to right; pixels of |mask| (when set) become
// transparent. Answers the index of the first image added, -1 when none was.
int AddCells(ImageList& list, const Bitmap& image, std::optional<COLORREF> mask) {
  // Only whole cells count: a strip 70 wide with cells of 16 gives 4, and the last 6 columns are
  // left out. Rows below the cell height are left out as well.
  const int count = image.width() / list.cx;
  if (count <= 0 || image.height() < list.cy) return -1;
  const int first = static_cast<int>(list.images.size());
  cairo_surface_flush(image.surface.get());
  const unsigned char* data = cairo_image_surface_get_data(image.surface.get());
  const int stride = cairo_image_surface_get_stride(image.surface.get());
  for (int i = 0; i < count; ++i) {
    SurfacePtr cell(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, list.cx, list.cy));
    unsigned char* out = cairo_image_surface_get_data(cell.get());
    const int outStride = cairo_image_surface_get_stride(cell.get());
    for (int y = 0; y < list.cy; ++y) {
      auto* from = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
      auto* to = reinterpret_cast<std::uint32_t*>(out + static_cast<size_t>(y) * outStride);
      for (int x = 0; x < list.cx; ++x) {
        const std::uint32_t px = from[i * list.cx + x];
        const COLORREF rgb = RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
        // The comparison ignores alpha and the top byte of the mask. A pixel that matches becomes
        // 0, fully transparent; others keep their alpha.
        to[x] = (mask && rgb == (*mask & 0xFFFFFF)) ? 0u : px;
      }
    }
    cairo_surface_mark_dirty(cell.get());
    list.images.push_back(std::move(cell));
  }
  return first;
}

}  // namespace

// The separate mask bitmap is ignored; transparency comes only from the alpha of the image.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP) {
  auto* l = Find<ImageList>(list, Kind::ImageList);
  auto* b = Find<Bitmap>(image, Kind::Bitmap);
  return l != nullptr && b != nullptr ? AddCells(*l, *b, std::nullopt) : -1;
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
  auto* l = Find<ImageList>(list, Kind::ImageList);
  auto* b = Find<Bitmap>(image, Kind::Bitmap);
  return l != nullptr && b != nullptr ? AddCells(*l, *b, mask) : -1;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  auto* l = Find<ImageList>(list, Kind::ImageList);
  return l != nullptr ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  auto* l = Find<ImageList>(list, Kind::ImageList);
  if (l == nullptr || cx == nullptr || cy == nullptr) return FALSE;
  *cx = l->cx;
  *cy = l->cy;
  return TRUE;
}

// Blends the cell over the target, so its transparent pixels leave the background visible. The
// position is logical and follows the window origin; the style flags are ignored.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT) {
  auto* l = Find<ImageList>(list, Kind::ImageList);
  Dc* dc = Find<Dc>(hdc, Kind::Dc);
  if (l == nullptr || dc == nullptr || index < 0 || index >= static_cast<int>(l->images.size())) {
    return FALSE;
  }
  ContextPtr cr = dc->Cairo();
  if (!cr) return FALSE;
  cairo_set_source_surface(cr.get(), l->images[index].get(), x, y);
  cairo_paint(cr.get());
  return TRUE;
}
