// What a property sheet or wizard shows around its pages, laid out in dialog units like the
// pages: a sheet's tab control (one tab per page, captioned with the page's title; a click on a
// tab reaches the sheet as TCN_SELCHANGE), a Wizard97 header band (the page's header title in
// bold, its subtitle and the header picture) over the inner pages, the watermark picture at
// the left of the welcome and finish pages (the ones that hide the header), and the row of
// buttons. Internal to the dialog runtime; the sheet's thread.
#pragma once

#include <string>
#include <vector>

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Win32/WinUser.h"

namespace platform::ui::detail {

struct SheetPageLook {
  std::u16string title;
  std::u16string headerTitle;
  std::u16string headerSubtitle;
  bool hideHeader = false;
  RECT templateRect;  // dialog units
};

class SheetFrame {
 public:
  static constexpr int kTabsId = 0x3020;
  static constexpr int kHeaderId = 0x3027;
  static constexpr int kHeaderTitleId = 0x3028;
  static constexpr int kHeaderSubtitleId = 0x3029;
  static constexpr int kHeaderPictureId = 0x302A;
  static constexpr int kWatermarkId = 0x302B;

  SheetFrame() = default;
  ~SheetFrame();
  SheetFrame(const SheetFrame&) = delete;
  SheetFrame& operator=(const SheetFrame&) = delete;

  // The sheet's client size in pixels for |pages|.
  RECT SheetRect(bool wizard, const std::vector<SheetPageLook>& pages) const;
  // Creates tabs or header band in |sheet|; |watermark| and |header| are resource bitmaps
  // (LoadBitmapW) or null.
  void Build(HWND sheet, bool wizard, const std::vector<SheetPageLook>& pages, HBITMAP watermark,
             HBITMAP header);
  // Where the row of buttons starts (its top) and ends (its right edge), in pixels.
  POINT ButtonRowEnd() const { return m_buttons; }
  // Places page |index|'s window and shows its tab or its header (and the watermark on it).
  void Present(HWND page, int index);

 private:
  HWND m_sheet = nullptr;
  bool m_wizard = false;
  std::vector<SheetPageLook> m_pages;
  RECT m_pageArea{};
  int m_headerHeight = 0;
  POINT m_buttons{};
  HBITMAP m_watermark = nullptr;  // drawable copies of the resource bitmaps, owned
  HBITMAP m_header = nullptr;
  HFONT m_titleFont = nullptr;
};

}  // namespace platform::ui::detail
