/*
 * Draws the standard controls into a device context and saves a window as a PNG image.
 * PaintStandardControl picks a painter by window class; the painters ask the control for its state
 * by messages, so nothing is kept here between calls. SaveWindowToPng hands that function to
 * RenderWindow, then adds the menu bar, if there is one, and a caption and border for a captioned
 * window. The device context carries font, text colour and selected objects from step to step, so
 * order matters: colours and font are set before text is drawn, and brushes, pens and fonts are
 * deselected before they are deleted.
 */
#include "Platform/Ui/ControlPainter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/ListPainter.h"
#include "Platform/Ui/MenuPainter.h"
#include "Platform/Ui/MonthCalendarPainter.h"
#include "Platform/Ui/PaintKit.h"
#include "Platform/Ui/WindowFonts.h"
#include "Platform/Win32/DateTimeFormat.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Time.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {
namespace {

using namespace paint;

// DrawText honours DT_VCENTER only together with DT_SINGLELINE, so the two go as a pair.
constexpr UINT kLine = DT_SINGLELINE | DT_VCENTER;

// The parent's colours for a static or a check box, as WM_CTLCOLORSTATIC gives them on Windows:
// the parent may set the text colour and answer a brush for the background; without an answer
// the control shows the dialog face.
void AskParentColours(HWND hwnd, HDC hdc, RECT r) {
  // The defaults are set before the parent is asked: a parent that only answers a brush leaves the
  // control's own text colour in force.
  SetTextColor(hdc, TextColor(hwnd));
  SetBkMode(hdc, TRANSPARENT);
  auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(hwnd), WM_CTLCOLORSTATIC,
                                                     reinterpret_cast<WPARAM>(hdc),
                                                     reinterpret_cast<LPARAM>(hwnd)));
  if (brush != nullptr) {
    FillRect(hdc, &r, brush);
  } else {
    Fill(hdc, r, GetSysColor(COLOR_BTNFACE));
    // Without a brush the parent's answer counts as none, so a text colour it may have set on the
    // way is put back too.
    SetTextColor(hdc, TextColor(hwnd));
  }
  // A disabled control keeps the grey text whatever the parent chose.
  if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
}

// Draws in the text colour the device context already has, which is how the colour chosen in
// AskParentColours reaches the label.
void DrawLabel(HDC hdc, const std::u16string& text, RECT r, UINT format) {
  DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

void PaintCheckMark(HWND hwnd, HDC hdc, RECT r, bool radio) {
  const int box = Scaled(13);
  // Centres the mark on the control's height: a 13-pixel box in a 21-pixel row starts 4 pixels
  // down.
  const int top = r.top + (r.bottom - r.top - box) / 2;
  // Only BST_CHECKED shows a mark; a control in the indeterminate state is drawn as unchecked.
  const bool checked = SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const COLORREF field = FieldColor(hwnd);
  const COLORREF ink = TextColor(hwnd);
  SelectObject(hdc, GetStockObject(NULL_PEN));
  if (radio) {
    HBRUSH ring = CreateSolidBrush(ink);
    HBRUSH inside = CreateSolidBrush(field);
    SelectObject(hdc, ring);
    RoundRect(hdc, r.left, top, r.left + box, top + box, box, box);
    SelectObject(hdc, inside);
    // The ring is what remains of a full disc in the ink colour once a disc one pixel smaller on
    // each side covers it with the field colour.
    RoundRect(hdc, r.left + 1, top + 1, r.left + box - 1, top + box - 1, box - 2, box - 2);
    if (checked) {
      // For a 13-pixel box the dot is inset by 3 pixels on each side.
      const int dot = box / 4;
      SelectObject(hdc, ring);
      RoundRect(hdc, r.left + dot, top + dot, r.left + box - dot, top + box - dot, box, box);
    }
    // A brush must not be deleted while it is selected, so a stock brush takes its place first.
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    DeleteObject(ring);
    DeleteObject(inside);
  } else {
    CheckSquare(hdc, RECT{r.left, top, r.left + box, top + box}, checked, ink, field);
  }
}

void PaintButton(HWND hwnd, HDC hdc, RECT r) {
  // The button types are numbers under a mask, not separate flags, so they are compared whole and
  // never tested bit by bit.
  const DWORD kind = Style(hwnd) & BS_TYPEMASK;
  const std::u16string text = TextOf(hwnd);
  if (kind == BS_GROUPBOX) {
    AskParentColours(hwnd, hdc, r);
    // Read back now because Text takes its colour as an argument, and the second WM_CTLCOLORSTATIC
    // below may change the one in the device context.
    const COLORREF ink = GetTextColor(hdc);
    RECT caption{r.left + Scaled(8), r.top, r.right - Scaled(8), r.bottom};
    // DT_CALCRECT draws nothing; it shrinks the rectangle to the size of the text, measured in the
    // font already selected.
    DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &caption,
              DT_CALCRECT | DT_SINGLELINE);
    // The frame's top edge runs through the middle of the caption: with a caption 16 pixels high
    // it lies 8 below the control's top.
    const int middle = (caption.bottom - caption.top) / 2;
    Frame(hdc, RECT{r.left, r.top + middle, r.right, r.bottom}, GetSysColor(COLOR_GRAYTEXT));
    // The caption's background is a little wider than its text, to leave a gap in the frame on
    // both sides. The limit keeps a long caption from wiping out the top right corner.
    caption.right = std::min<LONG>(caption.right + Scaled(2), r.right - Scaled(6));
    caption.left -= Scaled(2);
    // The background is asked for again because the frame line now crosses the caption and has to
    // be covered before the text is drawn.
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(hwnd), WM_CTLCOLORSTATIC,
                                                       reinterpret_cast<WPARAM>(hdc),
                                                       reinterpret_cast<LPARAM>(hwnd)));
    if (brush != nullptr) {
      FillRect(hdc, &caption, brush);
    } else {
      Fill(hdc, caption, GetSysColor(COLOR_BTNFACE));
    }
    // Takes back the left padding, so the text starts where it was measured.
    caption.left += Scaled(2);
    Text(hdc, text, caption, DT_SINGLELINE,
         IsWindowEnabled(hwnd) ? ink : GetSysColor(COLOR_GRAYTEXT));
    return;
  }
  if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
      kind == BS_AUTORADIOBUTTON) {
    AskParentColours(hwnd, hdc, r);
    PaintCheckMark(hwnd, hdc, r, kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON);
    SetBkMode(hdc, TRANSPARENT);
    DrawLabel(hdc, text, RECT{r.left + Scaled(13) + Scaled(5), r.top, r.right, r.bottom}, kLine);
    return;
  }
  // Kinds not matched above are all drawn as push buttons.
  Fill(hdc, r, GetSysColor(COLOR_BTNFACE));
  Frame(hdc, r, GetSysColor(COLOR_3DDKSHADOW));
  // A second frame just inside the first gives the default button a border of two pixels.
  if (kind == BS_DEFPUSHBUTTON) {
    Frame(hdc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
          GetSysColor(COLOR_3DDKSHADOW));
  }
  Text(hdc, text, RECT{r.left + 3, r.top + 1, r.right - 3, r.bottom - 1}, kLine | DT_CENTER,
       IsWindowEnabled(hwnd) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
}

void PaintBitmap(HWND hwnd, HDC hdc, RECT r) {
  StretchImage(hdc, reinterpret_cast<HBITMAP>(SendMessageW(hwnd, STM_GETIMAGE, IMAGE_BITMAP, 0)),
               r);
}

// A program's icon (set with STM_SETIMAGE) at the icon size of the control's corner, or else the
// system's message-box icons: a disc with its glyph.
void PaintIcon(HWND hwnd, HDC hdc, RECT r) {
  AskParentColours(hwnd, hdc, r);
  // The smaller side gives a square, so neither icon nor disc is stretched out of shape; it sits
  // in the top left corner.
  const int size = std::min(r.right - r.left, r.bottom - r.top);
  if (auto icon = reinterpret_cast<HBITMAP>(SendMessageW(hwnd, STM_GETIMAGE, IMAGE_ICON, 0))) {
    StretchImage(hdc, icon, RECT{r.left, r.top, r.left + size, r.top + size});
    return;
  }
  HBRUSH disc = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
  SelectObject(hdc, disc);
  SelectObject(hdc, GetStockObject(NULL_PEN));
  RoundRect(hdc, r.left, r.top, r.left + size, r.top + size, size, size);
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  DeleteObject(disc);
  LOGFONTW lf;
  // A negative height asks for the height of the characters rather than of the whole line; a
  // 32-pixel disc gives -21.
  lf.lfHeight = -size * 2 / 3;
  lf.lfWeight = FW_BOLD;
  // Five characters: the four of the name and the terminator.
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"Sans", 5);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(hdc, font);
  // The glyph is the control's own text, and DT_NOPREFIX keeps an ampersand in it from being taken
  // as a mnemonic mark.
  Text(hdc, TextOf(hwnd), RECT{r.left, r.top, r.left + size, r.top + size},
       kLine | DT_CENTER | DT_NOPREFIX, GetSysColor(COLOR_HIGHLIGHTTEXT));
  SelectObject(hdc, old);
  DeleteObject(font);
}

void PaintStatic(HWND hwnd, HDC hdc, RECT r) {
  const DWORD kind = Style(hwnd) & SS_TYPEMASK;
  if (kind == SS_BITMAP) return PaintBitmap(hwnd, hdc, r);
  if (kind == SS_ICON) return PaintIcon(hwnd, hdc, r);
  if (kind == SS_ETCHEDHORZ) return Fill(hdc, r, GetSysColor(COLOR_GRAYTEXT));
  if (kind == SS_ETCHEDFRAME) return;  // the dialog paints the panel and its border
  AskParentColours(hwnd, hdc, r);
  // Without SS_NOPREFIX an ampersand in the text underlines the next letter instead of being
  // shown.
  const UINT noPrefix = (Style(hwnd) & SS_NOPREFIX) ? DT_NOPREFIX : 0;
  DrawLabel(hdc, TextOf(hwnd), r, DT_WORDBREAK | noPrefix);
}

RECT Inside(RECT r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

void PaintField(HWND hwnd, HDC hdc, RECT r, bool readOnly) {
  Fill(hdc, r, readOnly ? GetSysColor(COLOR_BTNFACE) : FieldColor(hwnd));
  Frame(hdc, r, GetSysColor(COLOR_3DDKSHADOW));
}

void PaintEdit(HWND hwnd, HDC hdc, RECT r) {
  PaintField(hwnd, hdc, r, (Style(hwnd) & ES_READONLY) != 0);
  std::u16string text = TextOf(hwnd);
  // One dot for each UTF-16 unit, so the text keeps its length but none of its characters reach
  // the image.
  if (Style(hwnd) & ES_PASSWORD) text.assign(text.size(), u'\u25CF');
  const UINT format =
      (Style(hwnd) & ES_MULTILINE) ? DT_WORDBREAK | DT_NOPREFIX : kLine | DT_NOPREFIX;
  Text(hdc, text, Inside(r, Scaled(3)), format, TextColor(hwnd));
}

// The drop-down button at the right of a combo box or date picker.
RECT PaintDropButton(HWND hwnd, HDC hdc, RECT r) {
  const int width = ScrollBarWidth();
  // Inset by one pixel so the frame drawn by PaintField stays visible; PaintField must therefore
  // run first, or it would paint over the button.
  RECT button{r.right - width, r.top + 1, r.right - 1, r.bottom - 1};
  Fill(hdc, button, GetSysColor(COLOR_BTNFACE));
  Text(hdc, u"\u25BE", button, kLine | DT_CENTER | DT_NOPREFIX, TextColor(hwnd));
  // The room left for the caller's text, ending one pixel before the button.
  return RECT{r.left + Scaled(3), r.top, button.left - 1, r.bottom};
}

void PaintCombo(HWND hwnd, HDC hdc, RECT r) {
  PaintField(hwnd, hdc, r, false);
  const RECT text = PaintDropButton(hwnd, hdc, r);
  const int sel = static_cast<int>(SendMessageW(hwnd, CB_GETCURSEL, 0, 0));
  // With nothing selected CB_GETCURSEL answers CB_ERR, which is -1, and the field stays empty.
  if (sel >= 0) {
    Text(hdc, ComboItemText(hwnd, sel).str(), text, kLine | DT_NOPREFIX | DT_END_ELLIPSIS,
         TextColor(hwnd));
  }
}

void PaintDatePicker(HWND hwnd, HDC hdc, RECT r) {
  PaintField(hwnd, hdc, r, false);
  const RECT text = PaintDropButton(hwnd, hdc, r);
  SYSTEMTIME t{};
  // A picker that holds no date shows an empty field with its button.
  if (SendMessageW(hwnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t)) != GDT_VALID) return;
  // The user's short date, as a Windows date picker shows it.
  char16_t date[128] = {};
  if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, 128) == 0) return;
  Text(hdc, date, text, kLine | DT_NOPREFIX, TextColor(hwnd));
}

void PaintProgress(HWND hwnd, HDC hdc, RECT r) {
  Fill(hdc, r, GetSysColor(COLOR_WINDOW));
  Frame(hdc, r, GetSysColor(COLOR_3DDKSHADOW));
  PBRANGE range;
  SendMessageW(hwnd, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  const int pos = static_cast<int>(SendMessageW(hwnd, PBM_GETPOS, 0, 0));
  const RECT inside = Inside(r, 2);
  const int marquee = static_cast<int>(SendMessageW(hwnd, PBM_GETMARQUEESTEP, 0, 0));
  // A step of 0 or more means the bar runs as a marquee, and position and range are then ignored.
  if (marquee >= 0) {
    // A block a quarter of the bar wide travels from the left end to the right one, then again.
    const int width = static_cast<int>(inside.right - inside.left);
    const int block = std::max(1, width / 4);
    // In a bar 100 wide the block is 25: step 0 puts it at 0, the last step, PB_MARQUEE_STEPS - 1,
    // at 75, flush with the right end.
    const int left =
        static_cast<int>(inside.left) + (width - block) * marquee / (PB_MARQUEE_STEPS - 1);
    Fill(hdc, RECT{left, inside.top, left + block, inside.bottom}, GetSysColor(COLOR_HIGHLIGHT));
    return;
  }
  // At least 1, so an empty range doesn't divide by zero. The wide type keeps the product below
  // from overflowing with large ranges.
  const long long span = std::max(1, range.iHigh - range.iLow);
  // With 200 pixels, a range of 0 to 50 and position 20, 80 pixels are filled. A position at or
  // below the low end fills none.
  const int filled = static_cast<int>((inside.right - inside.left) *
                                      static_cast<long long>(pos - range.iLow) / span);
  if (filled > 0) {
    Fill(hdc, RECT{inside.left, inside.top, inside.left + filled, inside.bottom},
         GetSysColor(COLOR_HIGHLIGHT));
  }
}

void PaintTabs(HWND hwnd, HDC hdc, RECT r) {
  Fill(hdc, r, GetSysColor(COLOR_BTNFACE));
  const int count = static_cast<int>(SendMessageW(hwnd, TCM_GETITEMCOUNT, 0, 0));
  const int selected = static_cast<int>(SendMessageW(hwnd, TCM_GETCURSEL, 0, 0));
  const COLORREF line = GetSysColor(COLOR_3DDKSHADOW);
  // The base line goes first, so the tabs drawn later can cover it.
  Fill(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, line);
  for (int i = 0; i < count; ++i) {
    RECT tab;
    if (!SendMessageW(hwnd, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&tab))) continue;
    char16_t caption[260] = {};
    TCITEMW item;
    item.mask = TCIF_TEXT;
    item.pszText = caption;
    item.cchTextMax = 260;
    SendMessageW(hwnd, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
    // The selected tab stands out: a little taller, open towards its page.
    const bool on = i == selected;
    RECT shape{tab.left, tab.top + (on ? 0 : Scaled(2)), tab.right, tab.bottom};
    Fill(hdc, shape, GetSysColor(on ? COLOR_WINDOW : COLOR_BTNFACE));
    Frame(hdc, shape, line);
    // Paints over the bottom edge of the frame between its two sides, which opens the selected tab
    // towards the page.
    if (on)
      Fill(hdc, RECT{shape.left + 1, shape.bottom - 1, shape.right - 1, shape.bottom},
           GetSysColor(COLOR_WINDOW));
    Text(hdc, caption, shape, kLine | DT_CENTER,
         GetSysColor(on ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
  }
}

// The spinner of a playing animation: twelve dots in a ring, the current one and the two before
// it in the text colour, the rest grey.
void PaintAnimation(HWND hwnd, HDC hdc, RECT r) {
  AskParentColours(hwnd, hdc, r);
  // A stopped animation shows only its background.
  if (!SendMessageW(hwnd, ACM_ISPLAYING, 0, 0)) return;
  const int frame = static_cast<int>(SendMessageW(hwnd, ACM_GETFRAME, 0, 0));
  const int size = std::min(r.right - r.left, r.bottom - r.top);
  const double radius = size * 0.36;
  const int dot = std::max(2, size / 7);
  const double cx = r.left + (r.right - r.left) / 2.0;
  const double cy = r.top + (r.bottom - r.top) / 2.0;
  SelectObject(hdc, GetStockObject(NULL_PEN));
  for (int i = 0; i < 12; ++i) {
    // Steps of 30 degrees. Sine for x and minus cosine for y put dot 0 at the top and let the ring
    // run clockwise.
    const double angle = i * 3.14159265358979 / 6;
    const int x = static_cast<int>(cx + radius * std::sin(angle)) - dot / 2;
    const int y = static_cast<int>(cy - radius * std::cos(angle)) - dot / 2;
    // How many steps ago the dot was the current one; adding 12 lets it wrap. At frame 1 the dots
    // 1, 0 and 11 have ages 0, 1 and 2 and are dark, while dot 2 has age 11 and is grey.
    const int age = (frame - i + 12) % 12;
    HBRUSH brush = CreateSolidBrush(GetSysColor(age < 3 ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SelectObject(hdc, brush);
    RoundRect(hdc, x, y, x + dot, y + dot, dot, dot);
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
  }
  SelectObject(hdc, GetStockObject(BLACK_PEN));
}

void PaintDialog(HWND hwnd, HDC hdc, RECT r) {
  // Unlike the controls, which ask their parent, a dialog is asked for its own background.
  auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
      hwnd, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)));
  if (brush != nullptr) {
    FillRect(hdc, &r, brush);
  } else {
    Fill(hdc, r, GetSysColor(COLOR_BTNFACE));
  }
}

}  // namespace

void PaintStandardControl(HWND hwnd, HDC hdc) {
  RECT r;
  GetClientRect(hwnd, &r);
  // Selected before any painter runs, since the painters measure and draw text in whatever font
  // the device context holds.
  UseFontOf(hwnd, hdc);
  const std::u16string cls = platform::WindowClassName(hwnd);
  if (cls == WC_BUTTONW)
    PaintButton(hwnd, hdc, r);
  else if (cls == WC_STATICW)
    PaintStatic(hwnd, hdc, r);
  else if (cls == WC_EDITW)
    PaintEdit(hwnd, hdc, r);
  else if (cls == WC_COMBOBOXW)
    PaintCombo(hwnd, hdc, r);
  else if (cls == WC_LISTVIEWW)
    PaintListView(hwnd, hdc, r);
  else if (cls == WC_LISTBOXW)
    PaintListBox(hwnd, hdc, r);
  else if (cls == WC_TREEVIEWW)
    PaintTreeView(hwnd, hdc, r);
  else if (cls == DATETIMEPICK_CLASSW)
    PaintDatePicker(hwnd, hdc, r);
  else if (cls == MONTHCAL_CLASSW)
    PaintMonthCalendar(hwnd, hdc, r);
  else if (cls == PROGRESS_CLASSW)
    PaintProgress(hwnd, hdc, r);
  else if (cls == WC_TABCONTROLW)
    PaintTabs(hwnd, hdc, r);
  else if (cls == ANIMATE_CLASSW)
    PaintAnimation(hwnd, hdc, r);
  else if (cls == WC_DIALOGW)
    PaintDialog(hwnd, hdc, r);
  else
    Frame(hdc, r, GetSysColor(COLOR_3DDKSHADOW));
}

}  // namespace platform::ui

namespace {

// The caption's close box: a button face with a cross in the button text colour.
void PaintCloseBox(HDC hdc, RECT box) {
  using namespace platform::ui::paint;
  Fill(hdc, box, GetSysColor(COLOR_BTNFACE));
  Frame(hdc, box, GetSysColor(COLOR_3DDKSHADOW));
  // A quarter of the width on each side: in a 16-pixel box the cross spans 4 to 12.
  const int inset = (box.right - box.left) / 4;
  HPEN pen = CreatePen(PS_SOLID, std::max(2, Scaled(2)), GetSysColor(COLOR_BTNTEXT));
  SelectObject(hdc, pen);
  MoveToEx(hdc, box.left + inset, box.top + inset, nullptr);
  LineTo(hdc, box.right - inset, box.bottom - inset);
  MoveToEx(hdc, box.right - inset, box.top + inset, nullptr);
  LineTo(hdc, box.left + inset, box.bottom - inset);
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

}  // namespace

BOOL SaveWindowToPng(HWND hwnd, const std::filesystem::path& file) {
  // This function owns the returned device context, so every way out below has to delete it.
  HDC client = platform::gdi::RenderWindow(hwnd, platform::ui::PaintStandardControl);
  if (client == nullptr) return FALSE;
  // The menu bar belongs to the window's frame: drawn above the client area.
  if (GetMenu(hwnd) != nullptr) {
    HDC withMenu = platform::ui::AddMenuBar(hwnd, client);
    // AddMenuBar answers another device context, so the old one is released here whether or not
    // that worked.
    DeleteDC(client);
    if (withMenu == nullptr) return FALSE;
    client = withMenu;
  }
  RECT r;
  // The clip box serves as the size of the picture so far, menu bar included.
  GetClipBox(client, &r);
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Both must be set; a plain test for
  // non-zero would take a window with only a border for a captioned one.
  const bool captioned = (GetWindowLongW(hwnd, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
  if (!captioned) {
    const BOOL saved = SaveDCToPng(client, file);
    DeleteDC(client);
    return saved;
  }
  // A window with a caption shows it in a bar above its client area, inside a one-pixel border.
  using namespace platform::ui::paint;
  const int bar = Scaled(24);
  // One pixel of border left, right and below; the one on top is part of the bar's height. A 300
  // by 200 client area with a 24-pixel bar gives 302 by 225.
  HDC framed = CreateSurfaceDC(r.right + 2, r.bottom + bar + 1);
  // The whole surface starts in the border colour; the caption and the client area then cover all
  // but the outer pixel.
  Fill(framed, RECT{0, 0, r.right + 2, r.bottom + bar + 1}, GetSysColor(COLOR_3DDKSHADOW));
  Fill(framed, RECT{1, 1, r.right + 1, bar}, GetSysColor(COLOR_ACTIVECAPTION));
  // The small icon (or the big one made small) leads the caption, as the system menu's button.
  int textLeft = Scaled(8);
  if (auto icon = reinterpret_cast<HBITMAP>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL2, 0))) {
    const int size = Scaled(16);
    // Centres the icon in the bar below the border row: with a bar of 24 and an icon of 16 it
    // starts at row 4.
    const int top = 1 + (bar - 1 - size) / 2;
    StretchImage(framed, icon, RECT{Scaled(4), top, Scaled(4) + size, top + size});
    textLeft = Scaled(4) + size + Scaled(4);
  }
  // A window with a system menu ends its caption with the close box.
  int textRight = r.right - Scaled(8);
  if (GetWindowLongW(hwnd, GWL_STYLE) & WS_SYSMENU) {
    const int size = Scaled(16);
    const int top = 1 + (bar - 1 - size) / 2;
    // The caption's inner right edge is r.right + 1, as the client area is shifted by the left
    // border.
    const RECT box{r.right + 1 - Scaled(4) - size, top, r.right + 1 - Scaled(4), top + size};
    PaintCloseBox(framed, box);
    // The text has to end before the box; DT_END_ELLIPSIS below shortens a title that doesn't fit.
    textRight = box.left - Scaled(4);
  }
  LOGFONTW lf;
  // Starts from the window's own font, so the caption differs from it only in weight.
  GetObjectW(platform::ui::FontOf(hwnd), sizeof lf, &lf);
  lf.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(framed, font);
  Text(framed, TextOf(hwnd), RECT{textLeft, 1, textRight, bar},
       DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS, GetSysColor(COLOR_CAPTIONTEXT));
  SelectObject(framed, old);
  DeleteObject(font);
  // The client picture goes right of the border and below the bar. Its device context is still
  // needed here and is deleted only afterwards.
  BitBlt(framed, 1, bar, r.right, r.bottom, client, 0, 0, SRCCOPY);
  DeleteDC(client);
  const BOOL saved = SaveDCToPng(framed, file);
  DeleteDC(framed);
  return saved;
}
