// Stands in for text output (DrawTextW, TextOutW, GetTextExtentPoint32W): the selected font's
// face, pixel height, weight, italic and underline become a Pango font description (faces the
// machine lacks fall back through fontconfig), text colour and background mode as GDI has them.
// Prefix characters ("&") are hidden unless DT_NOPREFIX; tabs stop every eight average
// characters. Not provided: DT_PATH_ELLIPSIS, DT_WORD_ELLIPSIS, tab stops of the caller's.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "Platform/Gdi/GdiObjects.h"
#include "Platform/Win32/TextConversion.h"

using namespace platform::gdi;
using platform::Utf16ToUtf8;

namespace {

struct LayoutDeleter {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

std::u16string TakeText(LPCWSTR text, int length) {
  if (text == nullptr) return {};
  return length < 0 ? std::u16string(text) : std::u16string(text, static_cast<size_t>(length));
}

// "&x" shows "x" (underlined on Windows; plain here), "&&" shows "&".
std::u16string WithoutPrefixes(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size())
      ++i;
    else if (text[i] == u'&')
      continue;
    out += text[i];
  }
  return out;
}

// The font caches of Pango, cairo and fontconfig live as long as the process and are never torn
// down at exit: Pango matches fonts on a thread of its own, which may still be at work in them
// while the process ends, and tearing them down under it aborted now and then. Leak checks are
// told to leave fontconfig's caches alone instead (tests/Support/ThirdPartyLeaks.supp).
LayoutPtr MakeLayout(cairo_t* cr, const Font* font, const std::u16string& text) {
  LayoutPtr layout(pango_cairo_create_layout(cr));
  PangoFontDescription* desc = pango_font_description_new();
  const LOGFONTW& lf = font != nullptr ? font->logFont : LOGFONTW{};
  std::string face = Utf16ToUtf8(std::u16string(lf.lfFaceName));
  pango_font_description_set_family(desc, face.empty() ? "Sans" : face.c_str());
  // A negative height is the characters' height, a positive one the cell's (characters plus
  // internal leading, about a fifth more).
  const double height = lf.lfHeight == 0  ? 13.0
                        : lf.lfHeight < 0 ? -static_cast<double>(lf.lfHeight)
                                          : lf.lfHeight * 0.8;
  pango_font_description_set_absolute_size(desc, height * PANGO_SCALE);
  pango_font_description_set_weight(
      desc,
      static_cast<PangoWeight>(lf.lfWeight <= 0 ? 400 : std::clamp<int>(lf.lfWeight, 100, 1000)));
  pango_font_description_set_style(desc, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout.get(), desc);
  pango_font_description_free(desc);
  if (lf.lfUnderline || lf.lfStrikeOut) {
    PangoAttrList* attrs = pango_attr_list_new();
    if (lf.lfUnderline)
      pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (lf.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout.get(), attrs);
    pango_attr_list_unref(attrs);
  }
  const std::string utf8 = Utf16ToUtf8(text);
  pango_layout_set_text(layout.get(), utf8.c_str(), static_cast<int>(utf8.size()));
  // Tab stops every eight average characters, as DT_EXPANDTABS has them.
  PangoRectangle logical;
  LayoutPtr probe(pango_cairo_create_layout(cr));
  pango_layout_set_font_description(probe.get(), pango_layout_get_font_description(layout.get()));
  pango_layout_set_text(probe.get(), "x", 1);
  pango_layout_get_pixel_extents(probe.get(), nullptr, &logical);
  PangoTabArray* tabs =
      pango_tab_array_new_with_positions(1, TRUE, PANGO_TAB_LEFT, std::max(1, logical.width) * 8);
  pango_layout_set_tabs(layout.get(), tabs);
  pango_tab_array_free(tabs);
  return layout;
}

thread_local TextObserver t_textObserver;

// The colour most pixels of |area| show on |dc|'s surface: the background a text is drawn on.
COLORREF BackgroundUnder(const Dc& dc, RECT area) {
  if (dc.bitmap == nullptr) return dc.bkColor;
  cairo_surface_t* s = dc.bitmap->surface.get();
  cairo_surface_flush(s);
  const int w = dc.bitmap->width();
  const int h = dc.bitmap->height();
  const int left = std::max<int>(0, area.left - dc.origin.x);
  const int top = std::max<int>(0, area.top - dc.origin.y);
  const int right = std::min<int>(w, area.right - dc.origin.x);
  const int bottom = std::min<int>(h, area.bottom - dc.origin.y);
  std::map<std::uint32_t, int> counts;
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = top; y < bottom; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = left; x < right; ++x) ++counts[row[x] & 0xFFFFFF];
  }
  if (counts.empty()) return dc.bkColor;
  auto most = std::max_element(counts.begin(), counts.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; });
  const std::uint32_t rgb = most->first;
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A context to measure with when the DC has no surface.
ContextPtr MeasuringContext() {
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  return ContextPtr(cairo_create(surface.get()));  // the context keeps the surface alive
}

}  // namespace

int DrawTextW(HDC hdc, LPCWSTR text, int length, RECT* rect, UINT format) {
  Dc* dc = Find<Dc>(hdc, Kind::Dc);
  if (dc == nullptr || rect == nullptr) return 0;
  std::u16string shown = TakeText(text, length);
  if (!(format & DT_NOPREFIX)) shown = WithoutPrefixes(shown);
  if (format & DT_SINGLELINE) std::replace(shown.begin(), shown.end(), u'\n', u' ');
  ContextPtr cr = (format & DT_CALCRECT) ? nullptr : dc->Cairo();
  ContextPtr measure = cr ? nullptr : MeasuringContext();
  LayoutPtr layout = MakeLayout(cr ? cr.get() : measure.get(), dc->font, shown);
  const int width = rect->right - rect->left;
  if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE) && width > 0) {
    // Lines break between words only; a word longer than the line runs past it, as on Windows.
    pango_layout_set_width(layout.get(), width * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
  } else if ((format & DT_END_ELLIPSIS) && width > 0) {
    pango_layout_set_width(layout.get(), width * PANGO_SCALE);
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
  }
  PangoRectangle ink;
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout.get(), &ink, &logical);
  const int textWidth = logical.width;
  const int textHeight = shown.empty() ? logical.height : logical.height;
  if (format & DT_CALCRECT) {
    rect->right = rect->left + textWidth;
    rect->bottom = rect->top + textHeight;
    return textHeight;
  }
  if (!cr) return textHeight;
  int x = rect->left;
  if (format & DT_CENTER)
    x = rect->left + (width - textWidth) / 2;
  else if (format & DT_RIGHT)
    x = rect->right - textWidth;
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = rect->top + (rect->bottom - rect->top - textHeight) / 2;
    else if (format & DT_BOTTOM)
      y = rect->bottom - textHeight;
  }
  if (t_textObserver && !shown.empty()) {
    DrawnText drawn;
    drawn.window = WindowBeingPainted();
    drawn.text = shown;
    drawn.rect = *rect;
    drawn.textRect = RECT{x, y, x + textWidth, y + textHeight};
    drawn.color = dc->textColor;
    drawn.background = dc->bkMode == OPAQUE ? dc->bkColor : BackgroundUnder(*dc, drawn.textRect);
    drawn.fits = (format & DT_NOCLIP) != 0 ||
                 (!pango_layout_is_ellipsized(layout.get()) && x >= rect->left &&
                  x + textWidth <= rect->right && y >= rect->top && y + textHeight <= rect->bottom);
    t_textObserver(drawn);
  }
  if (!(format & DT_NOCLIP)) {
    cairo_rectangle(cr.get(), rect->left, rect->top, width, rect->bottom - rect->top);
    cairo_clip(cr.get());
  }
  if (dc->bkMode == OPAQUE) {
    SetSource(cr.get(), dc->bkColor);
    cairo_rectangle(cr.get(), x, y, textWidth, textHeight);
    cairo_fill(cr.get());
  }
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_GRAY);
  SetSource(cr.get(), dc->textColor);
  cairo_move_to(cr.get(), x, y);
  pango_cairo_show_layout(cr.get(), layout.get());
  return textHeight;
}

SIZE platform::gdi::FontCharacterSize(HFONT font) {
  // Through cairo's own font selection (fontconfig), not Pango: measuring alone then starts none
  // of Pango's font machinery, which a process that never draws would have to shut down.
  LOGFONTW lf;
  if (GetObjectW(font, sizeof lf, &lf) == 0) return SIZE{0, 0};
  const std::string face = platform::Utf16ToUtf8(std::u16string(lf.lfFaceName));
  const double height = lf.lfHeight == 0  ? 13.0
                        : lf.lfHeight < 0 ? -static_cast<double>(lf.lfHeight)
                                          : lf.lfHeight * 0.8;
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  ContextPtr cr(cairo_create(surface.get()));
  cairo_select_font_face(
      cr.get(), face.empty() ? "Sans" : face.c_str(),
      lf.lfItalic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
      lf.lfWeight >= FW_BOLD ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr.get(), height);
  cairo_font_extents_t extents;
  cairo_font_extents(cr.get(), &extents);
  cairo_text_extents_t letters;
  cairo_text_extents(cr.get(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &letters);
  // A line is the rounded ascent and descent, as the text layout lines them up.
  return SIZE{static_cast<LONG>(std::lround(letters.x_advance)),
              static_cast<LONG>(std::ceil(extents.ascent) + std::ceil(extents.descent))};
}

void platform::gdi::SetTextObserver(TextObserver observer) { t_textObserver = std::move(observer); }

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, SIZE* size) {
  Dc* dc = Find<Dc>(hdc, Kind::Dc);
  if (dc == nullptr || size == nullptr) return FALSE;
  ContextPtr measure = MeasuringContext();
  LayoutPtr layout = MakeLayout(measure.get(), dc->font, TakeText(text, length));
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
  *size = SIZE{logical.width, logical.height};
  return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length) {
  SIZE size;
  if (!GetTextExtentPoint32W(hdc, text, length, &size)) return FALSE;
  RECT rect{x, y, x + size.cx, y + size.cy};
  DrawTextW(hdc, text, length, &rect, DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE);
  return TRUE;
}
