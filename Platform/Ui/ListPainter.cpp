/*
 * Paints the list view, the list box and the tree view into a device context and rectangle given
 * by the caller. Nothing is kept between calls: rows, texts, selection and images are asked from
 * the control by messages on each paint. The three painters share one order: fill the background,
 * work out how many rows fit, paint the scroll bar, then the rows. The width returned for the
 * scroll bar is taken off the right edge, so the rows must come after it.
 */
#include "Platform/Ui/ListPainter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/ListViewGeometry.h"
#include "Platform/Ui/PaintKit.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {

using namespace paint;

namespace {

// DT_NOPREFIX shows an ampersand in the data as it is instead of turning it into an underline;
// text too wide for its cell ends in an ellipsis.
constexpr UINT kCell = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

COLORREF RowText(HWND hwnd, bool selected) {
  return selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : TextColor(hwnd);
}

}  // namespace

// Rows are painted from item 0, and the scroll bar is given position 0 to match.
void PaintListView(HWND hwnd, HDC hdc, RECT r) {
  Fill(hdc, r, FieldColor(hwnd));
  const int columns = static_cast<int>(SendMessageW(hwnd, LVM_GETCOLUMNCOUNT, 0, 0));
  const int rows = static_cast<int>(SendMessageW(hwnd, LVM_GETITEMCOUNT, 0, 0));
  const int header = ListViewHeaderHeight();
  const int rowHeight = ListViewRowHeight();
  const bool fullRow =
      (SendMessageW(hwnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT) != 0;
  // Counts only rows that fit completely, with 2 pixels set aside for the frame. A rectangle 200
  // high with a header of 20 and rows of 17 gives 178 / 17 = 10. The max covers a rectangle
  // smaller than the header.
  const int visible = std::max(0, static_cast<int>(r.bottom - r.top - header - 2) / rowHeight);
  const int scroll = PaintVerticalScrollBar(
      hdc, RECT{r.left, r.top + header, r.right - 1, r.bottom - 1}, rows, visible, 0);
  const LONG right = r.right - 1 - scroll;
  auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(hwnd, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
  int imageWidth = 0;
  int imageHeight = 0;
  if (images != nullptr) ImageList_GetIconSize(images, &imageWidth, &imageHeight);
  Fill(hdc, RECT{r.left, r.top, r.right, r.top + header}, GetSysColor(COLOR_BTNFACE));
  // Filled for every column, even those beyond the right edge, so that the row loop can index it
  // by column without asking the control again.
  std::vector<int> widths;
  for (int c = 0, x = r.left; c < columns; ++c) {
    char16_t title[128] = {};
    LVCOLUMNW column;
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = 128;
    SendMessageW(hwnd, LVM_GETCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    widths.push_back(column.cx);
    if (x < right) {
      Text(hdc, title, RECT{x + 4, r.top, std::min<LONG>(x + column.cx - 2, right), r.top + header},
           kCell, GetSysColor(COLOR_BTNTEXT));
    }
    x += widths.back();
    // The divider takes the last pixel of the column. A column at x = 0 with width 100 has its
    // title from 4 to 98 and the divider at 99.
    Fill(hdc, RECT{x - 1, r.top + 2, x, r.top + header - 2}, GetSysColor(COLOR_3DDKSHADOW));
  }
  for (int i = 0; i < rows && i < visible; ++i) {
    const int top = r.top + header + i * rowHeight;
    LVITEMW state;
    state.mask = LVIF_STATE | LVIF_IMAGE;
    state.iItem = i;
    // Names the state bits wanted from the control; only the selection matters here.
    state.stateMask = LVIS_SELECTED;
    SendMessageW(hwnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&state));
    const bool selected = (state.state & LVIS_SELECTED) != 0;
    // Selected: the whole row with full-row selection, else only the first column's label.
    RECT highlight{r.left, top, right, top + rowHeight};
    if (selected && !fullRow) {
      ListView_GetSubItemRect(hwnd, i, 0, LVIR_LABEL, &highlight);
      // The label rectangle comes from the control, which knows nothing of the scroll bar painted
      // here, so it is cut at the right edge of the rows.
      highlight.right = std::min(highlight.right, right);
    }
    if (selected) Fill(hdc, highlight, GetSysColor(COLOR_HIGHLIGHT));
    // The step adds the width of the current column before c moves on; the other order would use
    // the next column's width.
    for (int c = 0, x = r.left; c < columns && x < right; x += widths[c], ++c) {
      int textLeft = x + 4;
      // The small image goes before the first column's text.
      if (c == 0 && images != nullptr) {
        if (state.iImage >= 0) {
          ImageList_Draw(images, state.iImage, hdc, x + 2, top + (rowHeight - imageHeight) / 2,
                         ILD_TRANSPARENT);
        }
        // The text is indented even when this item has no image, so that the labels line up. With
        // images 16 wide and x = 0, the image starts at 2 and the text at 22.
        textLeft = x + 2 + imageWidth + 4;
      }
      Text(hdc, ListViewItemText(hwnd, i, c).str(),
           RECT{textLeft, top, std::min<LONG>(x + widths[c] - 2, right), top + rowHeight}, kCell,
           RowText(hwnd, selected && (fullRow || c == 0)));
    }
  }
  // Comes last because the header and row highlights are filled from r.left and would cover the
  // frame's left edge.
  Frame(hdc, r, GetSysColor(COLOR_3DDKSHADOW));
}

void PaintListBox(HWND hwnd, HDC hdc, RECT r) {
  const bool ownerDrawn = (Style(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
  Fill(hdc, r, FieldColor(hwnd));
  const int count = static_cast<int>(SendMessageW(hwnd, LB_GETCOUNT, 0, 0));
  // The height of row 0 is used for all rows; the lower bound of 1 keeps the division below valid.
  const int height = std::max(1, static_cast<int>(SendMessageW(hwnd, LB_GETITEMHEIGHT, 0, 0)));
  const int top = static_cast<int>(SendMessageW(hwnd, LB_GETTOPINDEX, 0, 0));
  const int visible = static_cast<int>(r.bottom - r.top) / height;
  const int scroll = PaintVerticalScrollBar(hdc, r, count, visible, top);
  const LONG right = r.right - scroll;
  // Goes on past the count given to the scroll bar to include a row cut off at the bottom. With a
  // height of 100 and rows of 16, visible is 6, yet a seventh row is painted from 96.
  for (int i = top; i < count; ++i) {
    RECT item{r.left, r.top + (i - top) * height, right, r.top + (i - top + 1) * height};
    if (item.top >= r.bottom) break;
    // The comparison with 0 also treats LB_ERR as not selected.
    const bool selected = SendMessageW(hwnd, LB_GETSEL, i, 0) > 0;
    // The parent paints the whole row, highlight included, going by itemState; the default text
    // and highlight below are skipped.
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
    const std::u16string text = ListBoxItemText(hwnd, static_cast<int>(i)).str();
    if (selected) Fill(hdc, item, GetSysColor(COLOR_HIGHLIGHT));
    Text(hdc, text, RECT{item.left + 3, item.top, item.right, item.bottom}, kCell,
         RowText(hwnd, selected));
  }
  if (!ownerDrawn) Frame(hdc, r, GetSysColor(COLOR_3DDKSHADOW));
}

namespace {

// The box with + or - before an item that has children.
void PaintExpandButton(HDC hdc, int left, int top, int rowHeight, bool expanded, COLORREF ink) {
  // If Scaled leaves its values unchanged, a box of 9 is centred in a slot of 19, which puts it 5
  // pixels from the left. The horizontal bar is always drawn; the vertical one turns the minus
  // into a plus for a collapsed item.
  const int size = Scaled(9);
  const int x = left + (Scaled(19) - size) / 2;
  const int y = top + (rowHeight - size) / 2;
  Frame(hdc, RECT{x, y, x + size, y + size}, ink);
  Fill(hdc, RECT{x + 2, y + size / 2, x + size - 2, y + size / 2 + 1}, ink);
  if (!expanded) Fill(hdc, RECT{x + size / 2, y + 2, x + size / 2 + 1, y + size - 2}, ink);
}

// Centres the box vertically in the row and starts it one pixel inside its slot.
void PaintStateBox(HDC hdc, int left, int top, int rowHeight, bool checked, COLORREF ink,
                   COLORREF field) {
  const int size = Scaled(13);
  const int y = top + (rowHeight - size) / 2;
  CheckSquare(hdc, RECT{left + 1, y, left + 1 + size, y + size}, checked, ink, field);
}

}  // namespace

void PaintTreeView(HWND hwnd, HDC hdc, RECT r) {
  const COLORREF field = FieldColor(hwnd);
  Fill(hdc, r, field);
  const DWORD style = Style(hwnd);
  std::vector<HTREEITEM> rows;
  // The rows are gathered first because the scroll bar needs their number, and its width must be
  // known before labels can be cut.
  for (HTREEITEM item = TreeView_GetFirstVisible(hwnd); item != nullptr;
       item = TreeView_GetNextVisible(hwnd, item)) {
    rows.push_back(item);
  }
  // Stands in when there are no rows to measure or the control gives no rectangle.
  int rowHeight = 16;
  if (!rows.empty()) {
    RECT first;
    if (TreeView_GetItemRect(hwnd, rows.front(), &first, FALSE))
      rowHeight = first.bottom - first.top;
  }
  const int visible = static_cast<int>(r.bottom - r.top - 2) / std::max(1, rowHeight);
  const int scroll =
      PaintVerticalScrollBar(hdc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
                             static_cast<int>(rows.size()), visible, 0);
  const LONG right = r.right - 1 - scroll;
  const HTREEITEM selection = TreeView_GetSelection(hwnd);
  const COLORREF ink = TextColor(hwnd);
  for (int i = 0; i < static_cast<int>(rows.size()) && i < visible; ++i) {
    HTREEITEM item = rows[static_cast<std::size_t>(i)];
    RECT label;
    // TRUE asks for the label's rectangle alone, whose left edge already includes the item's
    // indentation; FALSE above asked for the full row.
    if (!TreeView_GetItemRect(hwnd, item, &label, TRUE)) continue;
    TVITEMW tvi;
    tvi.mask = TVIF_STATE | TVIF_CHILDREN;
    tvi.hItem = item;
    tvi.stateMask = TVIS_EXPANDED | TVIS_STATEIMAGEMASK;
    TreeView_GetItem(hwnd, &tvi);
    const int top = label.top;
    const int left = label.left;
    // The parts are placed leftwards from the label: first the check box slot, then the button
    // slot. With unscaled sizes and a label at 60, the check box slot starts at 44 and the button
    // slot at 25; without check boxes the button slot starts at 41.
    const int stateWidth = (style & TVS_CHECKBOXES) ? Scaled(16) : 0;
    if (style & TVS_CHECKBOXES) {
      // The state image index sits in bits 12 to 15, and 2 is the checked image: a state of 0x2000
      // shifted by 12 gives 2.
      PaintStateBox(hdc, left - stateWidth, top, rowHeight,
                    ((tvi.state & TVIS_STATEIMAGEMASK) >> 12) == 2, ink, field);
    }
    if ((style & TVS_HASBUTTONS) && tvi.cChildren) {
      PaintExpandButton(hdc, left - stateWidth - Scaled(19), top, rowHeight,
                        (tvi.state & TVIS_EXPANDED) != 0, ink);
    }
    // The label takes its text's width (the control's nominal width is only for hit tests).
    const std::u16string caption = TreeViewItemText(hwnd, item).str();
    RECT measured{left, top, right, top + rowHeight};
    DrawTextW(hdc, caption.c_str(), static_cast<int>(caption.size()), &measured,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    // The 4 extra pixels leave room for the text's 2 pixel inset on the left and the same on the
    // right.
    RECT cell{left, top, std::min<LONG>(measured.right + 4, right), top + rowHeight};
    // A disabled tree shows no highlight, though its selection remains.
    const bool selected = item == selection && IsWindowEnabled(hwnd);
    if (selected) Fill(hdc, cell, GetSysColor(COLOR_HIGHLIGHT));
    Text(hdc, caption, RECT{cell.left + 2, cell.top, cell.right, cell.bottom}, kCell,
         RowText(hwnd, selected));
  }
  Frame(hdc, r, GetSysColor(COLOR_3DDKSHADOW));
}

}  // namespace platform::ui
