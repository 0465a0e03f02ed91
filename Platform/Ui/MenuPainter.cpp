/*
 * Draws menus onto memory surfaces, either as a bar above a finished client picture or as an open
 * pop-up saved to a PNG file. Both ways take the flat item list of ViewMenu, keep its first level,
 * split each text with Shown, and then measure and draw it. The pop-up is gone through twice,
 * first to find its size and then to draw, so both passes must agree on heights and margins. The
 * bar's surface passes to the caller, while the pop-up's surfaces are deleted here.
 */
#include "Platform/Ui/MenuPainter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace platform::ui {
namespace {

constexpr COLORREF kMenuFace = RGB(240, 240, 240);
constexpr COLORREF kMenuText = RGB(0, 0, 0);
constexpr COLORREF kGrayedText = RGB(150, 150, 150);
constexpr COLORREF kMenuLine = RGB(200, 200, 200);
constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 7;
constexpr int kMargin = 8;
constexpr int kCheckRoom = 18;

void FillWith(HDC hdc, RECT r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
}

// The text as shown: mnemonic ampersands dropped ("&&" is one ampersand), the shortcut after a
// tab apart.
struct ShownText {
  std::u16string label;
  std::u16string shortcut;
};
// "&Save\tCtrl+S" gives the label "Save" and the shortcut "Ctrl+S"; "A && B" gives "A & B". A lone
// ampersand at the end is dropped.
ShownText Shown(const std::u16string& text) {
  ShownText shown;
  // Points at the part being filled; a tab switches it to the shortcut.
  std::u16string* into = &shown.label;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\t') {
      into = &shown.shortcut;
    } else if (text[i] == u'&' && i + 1 < text.size()) {
      *into += text[++i];
    } else if (text[i] != u'&') {
      *into += text[i];
    }
  }
  return shown;
}

// Measures with the font selected in |hdc|, so measuring and drawing need contexts with the same
// font.
int TextWidth(HDC hdc, const std::u16string& text) {
  SIZE size;
  GetTextExtentPoint32W(hdc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

void DrawLabel(HDC hdc, const std::u16string& text, RECT r, UINT format, COLORREF color) {
  // Opaque text would paint its background over what is already there, including the first pass of
  // a default item that is drawn twice.
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, color);
  DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &r, format);
}


}  // namespace

HDC AddMenuBar(HWND hwnd, HDC client) {
  HMENU bar = GetMenu(hwnd);
  if (bar == nullptr || client == nullptr) return nullptr;
  RECT area;
  // The picture's size is read from its clip box, so a clip region set on |client| would make the
  // result smaller.
  GetClipBox(client, &area);
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  HDC hdc = CreateSurfaceDC(width, height + kMenuBarHeight);
  FillWith(hdc, RECT{0, 0, width, kMenuBarHeight}, kMenuFace);
  // The bar's last pixel row is the line; labels are given one row less so that they are centered
  // above it.
  FillWith(hdc, RECT{0, kMenuBarHeight - 1, width, kMenuBarHeight}, kMenuLine);
  int x = kMargin / 2;
  for (const MenuItemView& item : ViewMenu(bar)) {
    // ViewMenu also lists the contents of pop-ups, which a closed bar doesn't show.
    if (item.level != 0) continue;
    const std::u16string label = Shown(item.text).label;
    // A label 30 wide gets 30 + 2 * 8 = 46, one margin on either side.
    const int w = TextWidth(hdc, label) + kMargin * 2;
    const bool grayed = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    DrawLabel(hdc, label, RECT{x, 0, x + w, kMenuBarHeight - 1},
              DT_SINGLELINE | DT_CENTER | DT_VCENTER, grayed ? kGrayedText : kMenuText);
    x += w;
  }
  BitBlt(hdc, 0, kMenuBarHeight, width, height, client, 0, 0, SRCCOPY);
  return hdc;
}

BOOL SaveMenuToPng(HMENU menu, const std::filesystem::path& file) {
  std::vector<MenuItemView> items;
  for (const MenuItemView& item : ViewMenu(menu)) {
    if (item.level == 0) items.push_back(item);
  }
  // An unknown menu also ends up here, and no file is written.
  if (items.empty()) return FALSE;
  // Measure on a scratch context first: the widest label and shortcut set the menu's width.
  HDC scratch = CreateSurfaceDC(1, 1);
  int labelWidth = 0;
  int shortcutWidth = 0;
  // One pixel of frame at the top and one at the bottom; drawing starts at y = 1 to match.
  int height = 2;
  for (const MenuItemView& item : items) {
    const ShownText text = Shown(item.text);
    labelWidth = std::max(labelWidth, TextWidth(scratch, text.label));
    shortcutWidth = std::max(shortcutWidth, TextWidth(scratch, text.shortcut));
    // Must equal the step |y| takes in the drawing loop. Three items and a separator make 2 + 3 *
    // 20 + 7 = 69.
    height += (item.flags & MF_SEPARATOR) != 0 ? kSeparatorHeight : kItemHeight;
  }
  DeleteDC(scratch);
  // With a label of 60 and a shortcut of 40 this is 18 + 60 + 24 + 40 + 2 = 144. The label's box
  // ends at 86 and the shortcut starts at 144 - 40 - 8 = 96, so they stay apart.
  const int width = kCheckRoom + labelWidth + kMargin * 3 + shortcutWidth + 2;
  HDC hdc = CreateSurfaceDC(width, height);
  FillWith(hdc, RECT{0, 0, width, height}, kMenuFace);
  HBRUSH frame = CreateSolidBrush(RGB(120, 120, 120));
  RECT all{0, 0, width, height};
  FrameRect(hdc, &all, frame);
  DeleteObject(frame);
  int y = 1;
  for (const MenuItemView& item : items) {
    if ((item.flags & MF_SEPARATOR) != 0) {
      // A line one pixel high in the middle of the separator's 7: from y + 3 to y + 4.
      FillWith(hdc, RECT{4, y + kSeparatorHeight / 2, width - 4, y + kSeparatorHeight / 2 + 1},
               kMenuLine);
      y += kSeparatorHeight;
      continue;
    }
    const ShownText text = Shown(item.text);
    const COLORREF color = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0 ? kGrayedText : kMenuText;
    if ((item.flags & MF_CHECKED) != 0) {
      DrawLabel(hdc, u"\u2713", RECT{2, y, kCheckRoom, y + kItemHeight},
                DT_SINGLELINE | DT_CENTER | DT_VCENTER, color);
    }
    const RECT label{kCheckRoom, y, kCheckRoom + labelWidth + kMargin, y + kItemHeight};
    DrawLabel(hdc, text.label, label, DT_SINGLELINE | DT_VCENTER, color);
    if ((item.flags & MF_DEFAULT) != 0) {
      // The default item stands out in heavier letters: drawn once more a pixel to the right.
      DrawLabel(hdc, text.label, RECT{label.left + 1, label.top, label.right + 1, label.bottom},
                DT_SINGLELINE | DT_VCENTER, color);
    }
    DrawLabel(hdc, text.shortcut, RECT{width - shortcutWidth - kMargin, y, width, y + kItemHeight},
              DT_SINGLELINE | DT_VCENTER, color);
    if ((item.flags & MF_POPUP) != 0) {
      DrawLabel(hdc, u"\u25B8", RECT{width - kMargin - 4, y, width, y + kItemHeight},
                DT_SINGLELINE | DT_VCENTER, color);
    }
    y += kItemHeight;
  }
  const BOOL saved = SaveDCToPng(hdc, file);
  // The surface is released whether or not saving worked.
  DeleteDC(hdc);
  return saved;
}

}  // namespace platform::ui
