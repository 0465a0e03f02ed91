/*
 * Lays out the frame of a property sheet, either tabs above the pages or a wizard with a header
 * band and a watermark, and fits each page into it. SheetRect works out the sheet's size from the
 * largest page template, and Build makes the frame's controls for that size and stores the page
 * area, the button position and the looks of the pages. Present then relies on those stored
 * values, so Build has to run first. A page is known by its position in the list given to Build,
 * which is also its tab index. The frame owns the bitmaps and the title font that Build creates.
 */
#include "Platform/Ui/SheetFrame.h"

#include <algorithm>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/DialogUnits.h"
#include "Platform/Ui/PaintKit.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui::detail {
namespace {

// Margins of a tabbed sheet and the height of the button row, in dialog units.
constexpr int kMargin = 7;
constexpr int kButtonRow = 14;
// A wizard's header band when its pages do not tell (inner templates shorter than outer ones).
constexpr int kDefaultHeader = 40;

LONG WidthOf(const RECT& r) { return r.right - r.left; }
LONG HeightOf(const RECT& r) { return r.bottom - r.top; }

// The tab row: one line of the dialog font and room around it.
int TabRowHeight() { return DialogBaseUnits().cy + paint::Scaled(10); }

// Width and height are maximised separately, so the result may match no single page: 200x100 and
// 150x140 give 200x140. Outer pages are those that hide the header. When no page qualifies the
// size is 0x0, which Build takes to mean that there are none of that sort.
SIZE LargestPage(const std::vector<SheetPageLook>& pages, bool outerOnly, bool innerOnly) {
  SIZE size{0, 0};
  for (const auto& p : pages) {
    if ((outerOnly && !p.hideHeader) || (innerOnly && p.hideHeader)) continue;
    size.cx = std::max(size.cx, WidthOf(p.templateRect));
    size.cy = std::max(size.cy, HeightOf(p.templateRect));
  }
  return size;
}

// A drawable bitmap of a resource bitmap's file; null when there is none.
HBITMAP Drawable(HBITMAP resource) {
  if (resource == nullptr) return nullptr;
  // The resource handle only leads to a file name; the picture is loaded from that file as a new
  // bitmap. The caller must delete the new one, while the resource handle stays with whoever
  // passed it in.
  auto bitmap = HandleTable::Instance().Get<BitmapObject>(resource);
  if (!bitmap || bitmap->file.empty()) return nullptr;
  const std::u16string path = platform::Utf8ToUtf16(bitmap->file.string());
  return static_cast<HBITMAP>(
      LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

// The rectangle is in pixels of the parent's client area, and for a child window the menu argument
// carries the control id. WS_VISIBLE is not added, so a control made without it stays hidden until
// it is shown.
HWND Child(HWND parent, const char16_t* cls, const std::u16string& text, DWORD style, int id,
           RECT r) {
  HWND control = CreateWindowExW(
      0, cls, text.c_str(), WS_CHILD | style, r.left, r.top, WidthOf(r), HeightOf(r), parent,
      reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), FALSE);
  return control;
}

}  // namespace

SheetFrame::~SheetFrame() {
  // Any of these may be null, for example when Drawable found no picture for the wizard, and is
  // then skipped.
  if (m_watermark != nullptr) DeleteObject(m_watermark);
  if (m_header != nullptr) DeleteObject(m_header);
  if (m_titleFont != nullptr) DeleteObject(m_titleFont);
}

// Page sizes are in dialog units and the result is in pixels. For a largest page of 200x150, a
// wizard is 200 units wide and 150 + 7 + 14 + 7 = 178 high. A tabbed sheet is 214 wide and 185
// high plus the tab row, which is added outside the conversion because it is already in pixels.
RECT SheetFrame::SheetRect(bool wizard, const std::vector<SheetPageLook>& pages) const {
  const SIZE page = LargestPage(pages, false, false);
  if (wizard) {
    return RECT{0, 0, DialogUnitsX(page.cx),
                DialogUnitsY(page.cy + kMargin + kButtonRow + kMargin)};
  }
  return RECT{0, 0, DialogUnitsX(page.cx + 2 * kMargin),
              DialogUnitsY(kMargin + page.cy + kMargin + kButtonRow + kMargin) + TabRowHeight()};
}

void SheetFrame::Build(HWND sheet, bool wizard, const std::vector<SheetPageLook>& pages,
                       HBITMAP watermark, HBITMAP header) {
  m_sheet = sheet;
  m_wizard = wizard;
  m_pages = pages;
  // The size is worked out again, not read from the window, so the sheet's client area has to be
  // what SheetRect gives for the same pages.
  const RECT sheetRect = SheetRect(wizard, pages);
  const SIZE page = LargestPage(pages, false, false);
  if (!wizard) {
    // The tabs sit above the pages; the pages' area is framed below them.
    const int top = DialogUnitsY(4);
    HWND tabs =
        Child(sheet, WC_TABCONTROLW, u"", WS_VISIBLE | WS_TABSTOP, kTabsId,
              RECT{DialogUnitsX(4), top, sheetRect.right - DialogUnitsX(4), top + TabRowHeight()});
    for (std::size_t i = 0; i < pages.size(); ++i) {
      TCITEMW item;
      item.mask = TCIF_TEXT;
      // The item wants a writable pointer, so it gets a copy that lives until the message has been
      // handled.
      std::u16string title = pages[i].title;
      item.pszText = title.data();
      // Tabs are inserted at the page's own index. Present and the page steps of the script player
      // depend on the two numbers being equal.
      SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    m_pageArea =
        RECT{DialogUnitsX(kMargin), top + TabRowHeight() + DialogUnitsY(3),
             DialogUnitsX(kMargin + page.cx), top + TabRowHeight() + DialogUnitsY(3 + page.cy)};
    // This is the right end of the button row at its top edge, not the place of its first button.
    m_buttons = POINT{sheetRect.right - DialogUnitsX(kMargin),
                      sheetRect.bottom - DialogUnitsY(kMargin + kButtonRow)};
    return;
  }
  m_pageArea = RECT{0, 0, DialogUnitsX(page.cx), DialogUnitsY(page.cy)};
  const SIZE outer = LargestPage(pages, true, false);
  const SIZE inner = LargestPage(pages, false, true);
  // With outer pages 193 units high and inner ones 140, the band takes the 53 left over. If there
  // are no inner pages, or they are not shorter, the default of 40 is used.
  const int headerUnits =
      outer.cy > inner.cy && inner.cy > 0 ? outer.cy - inner.cy : kDefaultHeader;
  m_headerHeight = DialogUnitsY(headerUnits);
  m_watermark = Drawable(watermark);
  m_header = Drawable(header);
  const LONG width = sheetRect.right;
  // The header controls are made hidden, and Present shows them only for pages that want a header.
  Child(sheet, WC_STATICW, u"", 0, kHeaderId, RECT{0, 0, width, m_headerHeight - 1});
  LOGFONTW lf;
  GetObjectW(DialogFont(), sizeof lf, &lf);
  // The title font is the dialog font with only its weight changed, so it follows the dialog's
  // face and size.
  lf.lfWeight = FW_BOLD;
  m_titleFont = CreateFontIndirectW(&lf);
  const int picture = paint::Scaled(49);
  const int pictureLeft = width - DialogUnitsX(7) - picture;
  HWND title = Child(sheet, WC_STATICW, u"", SS_NOPREFIX, kHeaderTitleId,
                     RECT{DialogUnitsX(11), DialogUnitsY(5), pictureLeft - DialogUnitsX(4),
                          DialogUnitsY(5) + DialogBaseUnits().cy + 2});
  // Child has already given the title the plain dialog font; this replaces it.
  SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(m_titleFont), FALSE);
  Child(sheet, WC_STATICW, u"", SS_NOPREFIX, kHeaderSubtitleId,
        RECT{DialogUnitsX(21), DialogUnitsY(5) + DialogBaseUnits().cy + DialogUnitsY(3),
             pictureLeft - DialogUnitsX(4), m_headerHeight - DialogUnitsY(2)});
  // The picture is centred in the band: 49 pixels in a band of 80 start at (80 - 49) / 2 = 15.
  HWND image = Child(sheet, WC_STATICW, u"", SS_BITMAP, kHeaderPictureId,
                     RECT{pictureLeft, (m_headerHeight - picture) / 2, pictureLeft + picture,
                          (m_headerHeight - picture) / 2 + picture});
  SendMessageW(image, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_header));
  // The line between the pages and the buttons.
  Child(sheet, WC_STATICW, u"", WS_VISIBLE | SS_ETCHEDHORZ, -1,
        RECT{0, m_pageArea.bottom, width, m_pageArea.bottom + 1});
  m_buttons =
      POINT{width - DialogUnitsX(kMargin), sheetRect.bottom - DialogUnitsY(kMargin + kButtonRow)};
}

// Has to be called for each page as it comes up, because a wizard's header texts and visibility
// belong to the page on show. An index outside the list or a null page changes nothing.
void SheetFrame::Present(HWND page, int index) {
  if (index < 0 || index >= static_cast<int>(m_pages.size()) || page == nullptr) return;
  const SheetPageLook& look = m_pages[static_cast<std::size_t>(index)];
  if (!m_wizard) {
    // TCM_SETCURSEL sends no selection-change notification, so marking the tab does not start
    // another page switch.
    SendMessageW(GetDlgItem(m_sheet, kTabsId), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    MoveWindow(page, m_pageArea.left, m_pageArea.top, WidthOf(m_pageArea), HeightOf(m_pageArea),
               FALSE);
    return;
  }
  const bool header = !look.hideHeader;
  for (int id : {kHeaderId, kHeaderTitleId, kHeaderSubtitleId, kHeaderPictureId}) {
    ShowWindow(GetDlgItem(m_sheet, id), header ? SW_SHOW : SW_HIDE);
  }
  if (header) {
    SetWindowTextW(GetDlgItem(m_sheet, kHeaderTitleId), look.headerTitle.c_str());
    SetWindowTextW(GetDlgItem(m_sheet, kHeaderSubtitleId), look.headerSubtitle.c_str());
    // An inner page starts below the band and gives up its height: in an area 300 high with a band
    // of 80 it sits at y = 80 and is 220 high.
    MoveWindow(page, 0, m_headerHeight, WidthOf(m_pageArea), HeightOf(m_pageArea) - m_headerHeight,
               FALSE);
    return;
  }
  MoveWindow(page, 0, 0, WidthOf(m_pageArea), HeightOf(m_pageArea), FALSE);
  // The welcome and finish pages carry the watermark down their left side.
  if (m_watermark != nullptr && GetDlgItem(page, kWatermarkId) == nullptr) {
    HWND mark = Child(page, WC_STATICW, u"", WS_VISIBLE | SS_BITMAP, kWatermarkId,
                      RECT{0, 0, paint::Scaled(164), HeightOf(m_pageArea)});
    SendMessageW(mark, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_watermark));
  }
}

}  // namespace platform::ui::detail
