// The report list view: columns with header texts and widths, items with one text per column,
// a state (selected, focused) and item data, extended styles (full-row selection), item
// rectangles, hit tests and mouse clicks. State changes tell the parent with LVN_ITEMCHANGED
// through WM_NOTIFY. A single-selection list keeps at most one item selected. Rows are not
// scrolled: item i lies at the same place whatever is shown.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Controls.h"
#include "Platform/Ui/DialogUnits.h"
#include "Platform/Ui/ListViewGeometry.h"
#include "Platform/Ui/PaintKit.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {
namespace {

// Widths come from character counts, not from measuring the font, so a column of 10 characters
// gets 10 * 6 + 12 = 72.
constexpr int kUnitsPerChar = 6;
constexpr int kColumnPadding = 12;
// CellRect's code for a cell from edge to edge (LVIR_BOUNDS of the first column is the row).
constexpr int kCell = -1;

// A column's index in the list is also the index of its text in Item::texts.
struct Column {
  std::u16string header;
  int width = 0;
};

struct Item {
  // May be shorter than the column list, since SetText grows it on demand; code that reads a cell
  // checks the size first.
  std::vector<std::u16string> texts;
  UINT state = 0;
  LPARAM data = 0;
  int image = -1;  // index in the small image list; -1 none
};

class ListViewState : public WindowObject {
 public:
  std::vector<Column> columns;
  std::vector<Item> items;
  LPARAM smallImages = 0;  // the caller's image list (LVSIL_SMALL), not owned
  DWORD extendedStyle = 0;
};

// The caller holds a shared pointer, so the state object outlives a notification during which the
// parent destroys the window.
std::shared_ptr<ListViewState> StateOf(HWND hwnd) { return WindowObjectOf<ListViewState>(hwnd); }

// A null text counts as an empty one, so setting a cell to null clears it.
std::u16string TextOf(LPCWSTR text) { return text != nullptr ? std::u16string(text) : u""; }

// Grows the item's texts up to the wanted cell: setting index 2 of an item with one text resizes
// the list to 3 and leaves index 1 empty. A negative index changes nothing.
void SetText(Item& item, int subItem, const std::u16string& text) {
  if (subItem < 0) return;
  if (item.texts.size() <= static_cast<std::size_t>(subItem)) item.texts.resize(subItem + 1);
  item.texts[subItem] = text;
}

// Changes the state bits of |mask| of one item and tells the parent when they changed.
void ChangeState(HWND hwnd, ListViewState& s, int index, UINT state, UINT mask) {
  // The caller must have checked |index|; there is no range test here.
  Item& item = s.items[index];
  UINT old = item.state;
  // Bits outside |mask| survive. With selected (2) and focused (1) set, state 0 and mask 2 give (3
  // & ~2) | 0 = 1: still focused, no longer selected.
  item.state = (item.state & ~mask) | (state & mask);
  // Setting bits that are already so stays silent, which lets callers run over whole lists without
  // flooding the parent with notifications.
  if (item.state == old) return;
  NMLISTVIEW nm;
  nm.iItem = index;
  nm.uNewState = item.state;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.lParam = item.data;
  // Comes last because the parent may send messages back that change the item list, after which
  // |item| could dangle.
  SendNotify(hwnd, LVN_ITEMCHANGED, nm.hdr);
}

// Takes the longest text of the column, and with |useHeader| also the header. A header of 4
// characters over a longest text of 9 gives 9 * 6 + 12 = 66; a column without texts gives just the
// padding, 12. With |useHeader| the column must exist.
int AutoWidth(const ListViewState& s, std::size_t column, bool useHeader) {
  std::size_t chars = useHeader ? s.columns[column].header.size() : 0;
  for (const auto& item : s.items) {
    if (column < item.texts.size()) chars = std::max(chars, item.texts[column].size());
  }
  return static_cast<int>(chars) * kUnitsPerChar + kColumnPadding;
}

// Without an image list the width stays 0.
int SmallImageWidth(const ListViewState& s) {
  int cx = 0;
  int cy = 0;
  if (s.smallImages != 0)
    ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(s.smallImages), &cx, &cy);
  return cx;
}

// Adds up the widths before |column|. Passing the number of columns gives the width of a whole
// row: widths 100 and 50 give 150 for index 2.
int ColumnLeft(const ListViewState& s, std::size_t column) {
  int x = 0;
  for (std::size_t c = 0; c < column && c < s.columns.size(); ++c) x += s.columns[c].width;
  return x;
}

// The place of |code| (LVIR_..., or kCell) of a cell; nullopt for no such item or column.
std::optional<RECT> CellRect(const ListViewState& s, std::size_t item, std::size_t column,
                             int code) {
  if (item >= s.items.size() || column >= s.columns.size()) return std::nullopt;
  // Rows follow the header without gaps. With a header of 22 and rows of 20, item 2 runs from 22 +
  // 2 * 20 = 62 to 82.
  const LONG top = ListViewHeaderHeight() + static_cast<LONG>(item) * ListViewRowHeight();
  const LONG bottom = top + ListViewRowHeight();
  const LONG left = ColumnLeft(s, column);
  const LONG right = left + s.columns[column].width;
  // The row's bounds reach over all columns, so this has to be decided before the general case
  // below. Callers that want just the first cell pass kCell.
  if (column == 0 && code == LVIR_BOUNDS) {
    return RECT{0, top, ColumnLeft(s, s.columns.size()), bottom};
  }
  // The first column's small image stands before its label; other columns have none.
  const int image = column == 0 && s.smallImages != 0 ? 2 + SmallImageWidth(s) : 0;
  // Where there is no image this rectangle has no width, so a hit test can't land in it. A 16 wide
  // image takes 18 with its gap of 2.
  if (code == LVIR_ICON) return RECT{left, top, left + image, bottom};
  if (code == LVIR_LABEL) return RECT{left + image, top, right, bottom};
  // kCell ends here, and so does LVIR_BOUNDS for columns after the first.
  return RECT{left, top, right, bottom};
}

// Right and bottom edges lie outside, so a point on the border of two cells belongs to one of
// them, and a column of width 0 can't be hit.
bool Inside(const RECT& r, POINT pt) {
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

// The cell at |pt| whatever the styles, with where on it |pt| lies.
void SubItemHitTest(const ListViewState& s, LVHITTESTINFO& info) {
  // The miss is written first, so each early way out leaves a complete answer. |info.pt| is the
  // input and stays as it was.
  info.flags = LVHT_NOWHERE;
  info.iItem = -1;
  info.iSubItem = 0;
  // Points above the rows must go before the division, which rounds toward zero: 5 above the first
  // row with rows of 20 would give -5 / 20 = 0 and hit item 0.
  if (info.pt.y < ListViewHeaderHeight() || info.pt.x < 0) return;
  const auto item =
      static_cast<std::size_t>((info.pt.y - ListViewHeaderHeight()) / ListViewRowHeight());
  for (std::size_t c = 0; c < s.columns.size(); ++c) {
    // LVIR_BOUNDS would be wrong here: for column 0 it is the entire row, so every hit in a row
    // would be reported in the first column. Below the last item CellRect gives nothing and the
    // miss stands.
    auto cell = CellRect(s, item, c, kCell);
    if (!cell || !Inside(*cell, info.pt)) continue;
    auto icon = CellRect(s, item, c, LVIR_ICON);
    info.flags = icon && Inside(*icon, info.pt) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
    info.iItem = static_cast<int>(item);
    info.iSubItem = static_cast<int>(c);
    return;
  }
}

// The item a click at |pt| is on: any column with full-row selection, the first column only
// without it.
void HitTest(const ListViewState& s, LVHITTESTINFO& info) {
  SubItemHitTest(s, info);
  // Turns a hit on a later column into a miss. |iSubItem| keeps the column that was hit.
  if (info.iItem >= 0 && info.iSubItem != 0 && (s.extendedStyle & LVS_EX_FULLROWSELECT) == 0) {
    info.flags = LVHT_NOWHERE;
    info.iItem = -1;
  }
}

// A click of the user: the item hit becomes the only selected (and the focused) one, a click
// beside every item clears the selection; the parent hears NM_CLICK or NM_DBLCLK.
void Click(HWND hwnd, ListViewState& s, LPARAM at, UINT code) {
  LVHITTESTINFO info;
  // The words are signed: a mouse at x = -1 arrives as 0xFFFF and would otherwise count as 65535.
  info.pt = POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(at))),
                  static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(at)))};
  HitTest(s, info);
  SetFocus(hwnd);
  // The other items are cleared before the hit one is set, so the parent hears of the deselection
  // first and doesn't meet two selected items on the way. After a miss |iItem| is -1, which equals
  // no index, and the loop clears them all.
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    if (static_cast<int>(i) != info.iItem)
      ChangeState(hwnd, s, static_cast<int>(i), 0, LVIS_SELECTED | LVIS_FOCUSED);
  }
  if (info.iItem >= 0) {
    ChangeState(hwnd, s, info.iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // Sent after the state changes, so a parent that asks for the selection while handling the click
  // gets the new one. A click beside the items is reported too, with item -1.
  NMITEMACTIVATE nm;
  nm.iItem = info.iItem;
  nm.iSubItem = info.iSubItem;
  nm.ptAction = info.pt;
  SendNotify(hwnd, code, nm.hdr);
}

}  // namespace

int ListViewRowHeight() {
  // One row of the dialog font and a little air.
  return std::max(paint::Scaled(18), static_cast<int>(DialogBaseUnits().cy) + 5);
}

int ListViewHeaderHeight() { return ListViewRowHeight() + paint::Scaled(2); }

// Answers the list's messages from its ListViewState. Indexes from the caller are checked before
// use, and a bad one gives the message's failure value. LVCOLUMNW and LVITEMW fields are read or
// written where their mask bit asks for it.
LRESULT ListViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto state = StateOf(hwnd);
  ListViewState& s = *state;
  // The index is unsigned, so this one comparison also refuses negative ones: -1 becomes the
  // largest WPARAM.
  auto validItem = [&](WPARAM i) { return i < s.items.size(); };
  switch (message) {
    case LVM_INSERTCOLUMNW: {
      auto* col = reinterpret_cast<const LVCOLUMNW*>(lParam);
      if (col == nullptr) return -1;
      // A position past the end appends: 99 in a list of 3 columns inserts at 3, and 3 is
      // returned.
      std::size_t at = std::min<std::size_t>(wParam, s.columns.size());
      Column c;
      if (col->mask & LVCF_TEXT) c.header = TextOf(col->pszText);
      if (col->mask & LVCF_WIDTH) c.width = col->cx;
      s.columns.insert(s.columns.begin() + static_cast<long>(at), c);
      return static_cast<LRESULT>(at);
    }
    case LVM_GETCOLUMNCOUNT:
      return static_cast<LRESULT>(s.columns.size());
    case LVM_GETCOLUMNW: {
      auto* col = reinterpret_cast<LVCOLUMNW*>(lParam);
      if (col == nullptr || wParam >= s.columns.size()) return FALSE;
      const Column& c = s.columns[wParam];
      if (col->mask & LVCF_WIDTH) col->cx = c.width;
      if ((col->mask & LVCF_TEXT) && col->pszText != nullptr && col->cchTextMax > 0) {
        // Leaves room for the terminator: a buffer of 5 takes the first 4 characters of a longer
        // header.
        const std::size_t n = std::min<std::size_t>(c.header.size(), col->cchTextMax - 1);
        std::copy_n(c.header.begin(), n, col->pszText);
        col->pszText[n] = u'\0';
      }
      return TRUE;
    }
    case LVM_SETCOLUMNWIDTH: {
      if (wParam >= s.columns.size()) return FALSE;
      // The width is a signed word, because the two automatic sizes are negative: 0xFFFF is -1,
      // LVSCW_AUTOSIZE, and 0xFFFE is -2, LVSCW_AUTOSIZE_USEHEADER.
      int width = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
      if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        int fit = AutoWidth(s, wParam, width == LVSCW_AUTOSIZE_USEHEADER);
        // The last column sized by its header fills what is left of the control.
        if (width == LVSCW_AUTOSIZE_USEHEADER && wParam + 1 == s.columns.size()) {
          RECT rect;
          GetWindowRect(hwnd, &rect);
          int others = 0;
          for (std::size_t i = 0; i + 1 < s.columns.size(); ++i) others += s.columns[i].width;
          // Takes the wider of text and remaining room: in a control 400 wide, with other columns
          // of 150 and a fit of 80, the last column gets 250. If the others already fill the
          // control, the fit stands.
          fit = std::max(fit, static_cast<int>(rect.right - rect.left) - others);
        }
        width = fit;
      }
      s.columns[wParam].width = width;
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
      return wParam < s.columns.size() ? s.columns[wParam].width : 0;
    case LVM_SETIMAGELIST:
      if (wParam != LVSIL_SMALL) return 0;
      // Hands the previous list back to the caller, who has to destroy it if it is no longer
      // needed.
      return std::exchange(s.smallImages, lParam);
    case LVM_GETIMAGELIST:
      return wParam == LVSIL_SMALL ? s.smallImages : 0;
    case LVM_GETITEMCOUNT:
      return static_cast<LRESULT>(s.items.size());
    case LVM_INSERTITEMW: {
      auto* lvi = reinterpret_cast<const LVITEMW*>(lParam);
      if (lvi == nullptr || lvi->iItem < 0) return -1;
      // As with columns, a position past the end appends; the returned index is where the item
      // really went.
      std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(lvi->iItem), s.items.size());
      Item item;
      // Insertion fills the first column whatever |iSubItem| says; later columns are set with
      // LVM_SETITEMTEXTW or LVM_SETITEMW.
      if (lvi->mask & LVIF_TEXT) SetText(item, 0, TextOf(lvi->pszText));
      if (lvi->mask & LVIF_PARAM) item.data = lvi->lParam;
      // Written directly instead of through ChangeState, so inserting an item sends no
      // LVN_ITEMCHANGED.
      if (lvi->mask & LVIF_STATE) item.state = lvi->state & lvi->stateMask;
      if (lvi->mask & LVIF_IMAGE) item.image = lvi->iImage;
      s.items.insert(s.items.begin() + static_cast<long>(at), item);
      return static_cast<LRESULT>(at);
    }
    case LVM_DELETEITEM:
      if (!validItem(wParam)) return FALSE;
      // Later items move up by one, so an index that the caller kept for them now names the next
      // item.
      s.items.erase(s.items.begin() + static_cast<long>(wParam));
      return TRUE;
    case LVM_DELETEALLITEMS:
      s.items.clear();
      return TRUE;
    case LVM_SETITEMTEXTW: {
      auto* lvi = reinterpret_cast<const LVITEMW*>(lParam);
      if (lvi == nullptr || !validItem(wParam)) return FALSE;
      SetText(s.items[wParam], lvi->iSubItem, TextOf(lvi->pszText));
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* lvi = reinterpret_cast<LVITEMW*>(lParam);
      if (lvi == nullptr || lvi->pszText == nullptr || lvi->cchTextMax <= 0) return 0;
      // Stays empty for an unknown item or a cell without text; the buffer then gets an empty
      // string and the result is 0.
      std::u16string text;
      if (validItem(wParam) && lvi->iSubItem >= 0 &&
          static_cast<std::size_t>(lvi->iSubItem) < s.items[wParam].texts.size()) {
        text = s.items[wParam].texts[lvi->iSubItem];
      }
      int n = std::min<int>(static_cast<int>(text.size()), lvi->cchTextMax - 1);
      std::copy_n(text.data(), n, lvi->pszText);
      lvi->pszText[n] = 0;
      return n;
    }
    case LVM_GETITEMW: {
      auto* lvi = reinterpret_cast<LVITEMW*>(lParam);
      if (lvi == nullptr || !validItem(static_cast<WPARAM>(lvi->iItem))) return FALSE;
      const Item& item = s.items[lvi->iItem];
      if (lvi->mask & LVIF_PARAM) lvi->lParam = item.data;
      if (lvi->mask & LVIF_STATE) lvi->state = item.state & lvi->stateMask;
      if (lvi->mask & LVIF_IMAGE) lvi->iImage = item.image;
      if ((lvi->mask & LVIF_TEXT) && lvi->pszText != nullptr && lvi->cchTextMax > 0) {
        // The same structure serves as the text request: its |iSubItem| picks the column, and the
        // buffer is cut to size by the same rule.
        ListViewProc(hwnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(lvi->iItem), lParam);
      }
      return TRUE;
    }
    case LVM_SETITEMW: {
      auto* lvi = reinterpret_cast<const LVITEMW*>(lParam);
      if (lvi == nullptr || !validItem(static_cast<WPARAM>(lvi->iItem))) return FALSE;
      Item& item = s.items[lvi->iItem];
      if (lvi->mask & LVIF_TEXT) SetText(item, lvi->iSubItem, TextOf(lvi->pszText));
      if (lvi->mask & LVIF_PARAM) item.data = lvi->lParam;
      // Goes through ChangeState so that the parent is told of a change.
      if (lvi->mask & LVIF_STATE) ChangeState(hwnd, s, lvi->iItem, lvi->state, lvi->stateMask);
      if (lvi->mask & LVIF_IMAGE) item.image = lvi->iImage;
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      auto* lvi = reinterpret_cast<const LVITEMW*>(lParam);
      if (lvi == nullptr) return FALSE;
      int index = static_cast<int>(wParam);
      bool single = (GetWindowLongPtrW(hwnd, GWL_STYLE) & LVS_SINGLESEL) != 0;
      // Both the mask and the state must carry the bit; a mask alone means deselecting, which
      // needs no care for other items.
      bool selecting = (lvi->stateMask & LVIS_SELECTED) && (lvi->state & LVIS_SELECTED);
      // Index -1 addresses the list as a whole. It has to be tested before validItem, which would
      // refuse it.
      if (index == -1) {
        for (std::size_t i = 0; i < s.items.size(); ++i) {
          if (single && selecting && i > 0) break;
          ChangeState(hwnd, s, static_cast<int>(i), lvi->state, lvi->stateMask);
        }
        return TRUE;
      }
      if (!validItem(wParam)) return FALSE;
      // Deselects the others before selecting this one, so that the parent isn't told of a second
      // selected item while the first still is. With item 1 selected, selecting 3 reports 1 and
      // then 3.
      if (single && selecting) {
        for (std::size_t i = 0; i < s.items.size(); ++i) {
          if (static_cast<int>(i) != index) {
            ChangeState(hwnd, s, static_cast<int>(i), 0, LVIS_SELECTED);
          }
        }
      }
      ChangeState(hwnd, s, index, lvi->state, lvi->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return validItem(wParam)
                 ? static_cast<LRESULT>(s.items[wParam].state & static_cast<UINT>(lParam))
                 : 0;
    case LVM_GETSELECTEDCOUNT:
      // Counted from the items at each request, so there is no counter to keep in step with
      // insertions and deletions.
      return std::count_if(s.items.begin(), s.items.end(),
                           [](const Item& i) { return (i.state & LVIS_SELECTED) != 0; });
    case LVM_GETNEXTITEM: {
      UINT flags = LOWORD(static_cast<DWORD_PTR>(lParam));
      // The search starts after |wParam|, and -1 starts at the top. With items 1 and 4 selected,
      // passing each answer back in gives 1, 4 and then -1.
      for (int i = static_cast<int>(wParam) + 1; i < static_cast<int>(s.items.size()); ++i) {
        if ((flags & LVNI_SELECTED) && !(s.items[i].state & LVIS_SELECTED)) continue;
        return i;
      }
      return -1;
    }
    case LVM_ENSUREVISIBLE:
      // With rows that don't scroll there is nothing to move; the answer just tells whether the
      // item exists.
      return validItem(wParam) ? TRUE : FALSE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      // A mask of 0 means all bits, so the new style then replaces the old one entirely.
      const DWORD mask = wParam != 0 ? static_cast<DWORD>(wParam) : ~DWORD{0};
      const DWORD old = s.extendedStyle;
      s.extendedStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return static_cast<LRESULT>(s.extendedStyle);
    case LVM_GETSUBITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      // The rectangle is input as well as output: |top| holds the column and |left| the LVIR_
      // code. A negative column is refused before it is converted to an unsigned index.
      if (rect == nullptr || rect->top < 0) return FALSE;
      auto cell = CellRect(s, wParam, static_cast<std::size_t>(rect->top), rect->left);
      if (!cell) return FALSE;
      *rect = *cell;
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (info == nullptr) return -1;
      // Both store their result in the caller's structure and return the item; LVM_HITTEST also
      // respects full-row selection.
      if (message == LVM_HITTEST) {
        HitTest(s, *info);
      } else {
        SubItemHitTest(s, *info);
      }
      return info->iItem;
    }
    case WM_LBUTTONDOWN:
      Click(hwnd, s, lParam, NM_CLICK);
      return 0;
    case WM_LBUTTONDBLCLK:
      Click(hwnd, s, lParam, NM_DBLCLK);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::ui
