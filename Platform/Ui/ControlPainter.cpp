#include "Platform/Ui/ControlPainter.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/MenuPainter.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Time.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {
namespace {

constexpr COLORREF kFrame = RGB(160, 160, 160);
constexpr COLORREF kFace = RGB(225, 225, 225);
constexpr COLORREF kDisabledText = RGB(150, 150, 150);

std::u16string TextOf(HWND hwnd) {
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, u'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

void Fill(HDC hdc, RECT r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
}

void Frame(HDC hdc, RECT r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(hdc, &r, brush);
  DeleteObject(brush);
}

void Text(HDC hdc, const std::u16string& text, RECT r, UINT format, COLORREF color) {
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, color);
  DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

COLORREF TextColor(HWND hwnd) { return IsWindowEnabled(hwnd) ? RGB(0, 0, 0) : kDisabledText; }

void PaintButton(HWND hwnd, HDC hdc, RECT r) {
  const DWORD kind = Style(hwnd) & BS_TYPEMASK;
  const std::u16string text = TextOf(hwnd);
  if (kind == BS_GROUPBOX) {
    Frame(hdc, RECT{r.left, r.top + 6, r.right, r.bottom}, kFrame);
    Text(hdc, text, RECT{r.left + 8, r.top, r.right, r.top + 14}, DT_SINGLELINE, TextColor(hwnd));
    return;
  }
  if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
      kind == BS_AUTORADIOBUTTON) {
    const int box = 12;
    const int top = r.top + (r.bottom - r.top - box) / 2;
    RECT mark{r.left, top, r.left + box, top + box};
    Fill(hdc, mark, RGB(255, 255, 255));
    Frame(hdc, mark, RGB(90, 90, 90));
    if (SendMessageW(hwnd, BM_GETCHECK, 0, 0) == 1) {
      Fill(hdc, RECT{mark.left + 3, mark.top + 3, mark.right - 3, mark.bottom - 3}, RGB(0, 0, 0));
    }
    Text(hdc, text, RECT{r.left + box + 4, r.top, r.right, r.bottom}, DT_SINGLELINE | DT_VCENTER,
         TextColor(hwnd));
    return;
  }
  Fill(hdc, r, kFace);
  Frame(hdc, r, kFrame);
  Text(hdc, text, r, DT_SINGLELINE | DT_CENTER | DT_VCENTER, TextColor(hwnd));
}

void PaintStatic(HWND hwnd, HDC hdc, RECT r) {
  // The parent chooses colours and background, as WM_CTLCOLORSTATIC does on Windows.
  SetTextColor(hdc, TextColor(hwnd));
  SetBkMode(hdc, TRANSPARENT);
  auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(hwnd), WM_CTLCOLORSTATIC,
                                                     reinterpret_cast<WPARAM>(hdc),
                                                     reinterpret_cast<LPARAM>(hwnd)));
  if (brush != nullptr) FillRect(hdc, &r, brush);
  const std::u16string text = TextOf(hwnd);
  DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &r, DT_WORDBREAK);
}

void PaintEdit(HWND hwnd, HDC hdc, RECT r) {
  Fill(hdc, r, IsWindowEnabled(hwnd) ? RGB(255, 255, 255) : RGB(240, 240, 240));
  Frame(hdc, r, kFrame);
  std::u16string text = TextOf(hwnd);
  if (Style(hwnd) & ES_PASSWORD) text.assign(text.size(), u'\u25CF');
  Text(hdc, text, RECT{r.left + 3, r.top, r.right - 3, r.bottom}, DT_SINGLELINE | DT_VCENTER,
       TextColor(hwnd));
}

void PaintCombo(HWND hwnd, HDC hdc, RECT r) {
  PaintEdit(hwnd, hdc, RECT{r.left, r.top, r.right, std::min<LONG>(r.bottom, r.top + 22)});
  const int sel = static_cast<int>(SendMessageW(hwnd, CB_GETCURSEL, 0, 0));
  if (sel >= 0) {
    std::u16string item(static_cast<size_t>(SendMessageW(hwnd, CB_GETLBTEXTLEN, sel, 0)) + 1,
                        u'\0');
    SendMessageW(hwnd, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(item.data()));
    item.resize(std::char_traits<char16_t>::length(item.c_str()));
    Text(hdc, item, RECT{r.left + 3, r.top, r.right - 18, std::min<LONG>(r.bottom, r.top + 22)},
         DT_SINGLELINE | DT_VCENTER, TextColor(hwnd));
  }
  Fill(hdc, RECT{r.right - 16, r.top + 1, r.right - 1, std::min<LONG>(r.bottom, r.top + 21)},
       kFace);
}

void PaintDatePicker(HWND hwnd, HDC hdc, RECT r) {
  PaintEdit(hwnd, hdc, r);
  SYSTEMTIME t{};
  if (SendMessageW(hwnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t)) != GDT_VALID) return;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
  const std::u16string text(buffer, buffer + std::strlen(buffer));
  Text(hdc, text, RECT{r.left + 3, r.top, r.right - 3, r.bottom}, DT_SINGLELINE | DT_VCENTER,
       TextColor(hwnd));
}

void PaintListView(HWND hwnd, HDC hdc, RECT r) {
  Fill(hdc, r, RGB(255, 255, 255));
  const int columns = static_cast<int>(SendMessageW(hwnd, LVM_GETCOLUMNCOUNT, 0, 0));
  const int rows = static_cast<int>(SendMessageW(hwnd, LVM_GETITEMCOUNT, 0, 0));
  const int header = 20;
  const int rowHeight = 18;
  Fill(hdc, RECT{r.left, r.top, r.right, r.top + header}, kFace);
  std::vector<int> widths;
  for (int c = 0, x = r.left; c < columns; ++c) {
    char16_t title[128] = {};
    LVCOLUMNW column;
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = 128;
    SendMessageW(hwnd, LVM_GETCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    widths.push_back(column.cx);
    Text(hdc, title, RECT{x + 4, r.top, x + column.cx - 2, r.top + header},
         DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS, RGB(0, 0, 0));
    x += widths.back();
    Fill(hdc, RECT{x - 1, r.top + 2, x, r.top + header - 2}, kFrame);
  }
  for (int i = 0; i < rows; ++i) {
    const int top = r.top + header + i * rowHeight;
    if (top >= r.bottom) break;
    const bool selected =
        (SendMessageW(hwnd, LVM_GETITEMSTATE, i, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    if (selected) Fill(hdc, RECT{r.left, top, r.right, top + rowHeight}, RGB(0, 120, 215));
    for (int c = 0, x = r.left; c < columns; x += widths[c], ++c) {
      char16_t buffer[260] = {};
      LVITEMW item;
      item.iSubItem = c;
      item.pszText = buffer;
      item.cchTextMax = 260;
      SendMessageW(hwnd, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
      Text(hdc, buffer, RECT{x + 4, top, x + widths[c] - 2, top + rowHeight},
           DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS,
           selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    }
  }
  Frame(hdc, r, kFrame);
}

void PaintListBox(HWND hwnd, HDC hdc, RECT r) {
  Fill(hdc, r, RGB(255, 255, 255));
  const int count = static_cast<int>(SendMessageW(hwnd, LB_GETCOUNT, 0, 0));
  const int height = std::max(1, static_cast<int>(SendMessageW(hwnd, LB_GETITEMHEIGHT, 0, 0)));
  const int top = static_cast<int>(SendMessageW(hwnd, LB_GETTOPINDEX, 0, 0));
  const bool ownerDrawn = (Style(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
  for (int i = top; i < count; ++i) {
    RECT item{r.left, r.top + (i - top) * height, r.right, r.top + (i - top + 1) * height};
    if (item.top >= r.bottom) break;
    const bool selected = SendMessageW(hwnd, LB_GETSEL, i, 0) > 0;
    if (ownerDrawn) {
      DRAWITEMSTRUCT dis;
      dis.CtlType = ODT_LISTBOX;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
      dis.itemID = static_cast<UINT>(i);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = selected ? ODS_SELECTED : 0;
      dis.hwndItem = hwnd;
      dis.hDC = hdc;
      dis.rcItem = item;
      dis.itemData = static_cast<ULONG_PTR>(SendMessageW(hwnd, LB_GETITEMDATA, i, 0));
      SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    std::u16string text(static_cast<size_t>(SendMessageW(hwnd, LB_GETTEXTLEN, i, 0)) + 1, u'\0');
    SendMessageW(hwnd, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    if (selected) Fill(hdc, item, RGB(0, 120, 215));
    Text(hdc, text, RECT{item.left + 3, item.top, item.right, item.bottom},
         DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
  }
  if (!ownerDrawn) Frame(hdc, r, kFrame);
}

}  // namespace

void PaintStandardControl(HWND hwnd, HDC hdc) {
  RECT r;
  GetClientRect(hwnd, &r);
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
  else if (cls == DATETIMEPICK_CLASSW)
    PaintDatePicker(hwnd, hdc, r);
  else if (cls != WC_DIALOGW)
    Frame(hdc, r, kFrame);
}

}  // namespace platform::ui

BOOL SaveWindowToPng(HWND hwnd, const std::filesystem::path& file) {
  if (GetMenu(hwnd) == nullptr) {
    return platform::gdi::PrintWindowToPng(hwnd, file, platform::ui::PaintStandardControl);
  }
  // The menu bar belongs to the window's frame: drawn above the client area.
  HDC client = platform::gdi::RenderWindow(hwnd, platform::ui::PaintStandardControl);
  if (client == nullptr) return FALSE;
  HDC framed = platform::ui::AddMenuBar(hwnd, client);
  DeleteDC(client);
  if (framed == nullptr) return FALSE;
  const BOOL saved = SaveDCToPng(framed, file);
  DeleteDC(framed);
  return saved;
}
