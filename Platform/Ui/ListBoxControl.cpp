// The list box: items with a text (unless owner-drawn without LBS_HASSTRINGS) and item data,
// single or multiple selection, sorting. An owner-drawn list box asks its parent for the item
// height (WM_MEASUREITEM: once for LBS_OWNERDRAWFIXED, per item for LBS_OWNERDRAWVARIABLE),
// has the parent "draw" an item (WM_DRAWITEM) when it is added or its selection changes, and
// tells the parent of each removed item (WM_DELETEITEM), so that records kept as item data are
// freed. Clicks select (LBN_SELCHANGE with LBS_NOTIFY); a double click on an item sends
// LBN_DBLCLK. Items are kItemHeight high unless the parent measures them; no scrolling.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Controls.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {
namespace {

// Starting height in pixels for rows, kept when no parent answers WM_MEASUREITEM.
constexpr UINT kItemHeight = 16;

// One row of the list. In a list without strings text stays empty and data holds the value passed
// when the row was added; in a list with strings data stays 0 until LB_SETITEMDATA. Each row
// carries its own height, because ItemRect adds these up to place the rows.
struct Item {
  std::u16string text;
  LPARAM data = 0;
  bool selected = false;
  UINT height = kItemHeight;
};

// fixedHeight is the common row height of every list that is not LBS_OWNERDRAWVARIABLE. measured
// records that this height is settled, by the parent's answer or by LB_SETITEMHEIGHT; emptying the
// list does not clear it, so the parent is not asked again.
class ListBoxState : public WindowObject {
 public:
  std::vector<Item> items;
  UINT fixedHeight = kItemHeight;
  bool measured = false;
};

std::shared_ptr<ListBoxState> StateOf(HWND hwnd) { return WindowObjectOf<ListBoxState>(hwnd); }

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
bool OwnerDrawn(HWND hwnd) {
  return (StyleOf(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
// Decides how the lParam of an add or insert is read: as a pointer to text when true, as plain
// item data when false.
bool HasStrings(HWND hwnd) { return !OwnerDrawn(hwnd) || (StyleOf(hwnd) & LBS_HASSTRINGS) != 0; }
bool Multiple(HWND hwnd) { return (StyleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// The height is preset, so a missing parent or one that leaves the message alone yields
// kItemHeight. SendMessageW returns only after the parent has handled the message, which is why a
// local struct can be passed by address.
UINT Measure(HWND hwnd, UINT index, LPARAM data) {
  MEASUREITEMSTRUCT mis;
  mis.CtlType = ODT_LISTBOX;
  mis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  mis.itemID = index;
  mis.itemHeight = kItemHeight;
  mis.itemData = static_cast<ULONG_PTR>(data);
  if (HWND parent = GetParent(hwnd)) {
    SendMessageW(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  }
  return mis.itemHeight;
}

// Adds up the heights of the rows before index, which must be valid. With heights 16, 20 and 16,
// row 2 gets top 36 and bottom 52. The result is not clipped, so it may lie below the client area.
RECT ItemRect(HWND hwnd, const ListBoxState& s, std::size_t index) {
  RECT client;
  GetClientRect(hwnd, &client);
  LONG top = 0;
  for (std::size_t i = 0; i < index; ++i) top += static_cast<LONG>(s.items[i].height);
  return RECT{0, top, client.right, top + static_cast<LONG>(s.items[index].height)};
}

// Tells the parent that a row was added or changed its selection. No hDC is filled in here;
// PaintListBox sends its own WM_DRAWITEM with one when the control is painted.
void Draw(HWND hwnd, const ListBoxState& s, std::size_t index, UINT action) {
  if (!OwnerDrawn(hwnd) || index >= s.items.size()) return;
  DRAWITEMSTRUCT dis;
  dis.CtlType = ODT_LISTBOX;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  dis.itemID = static_cast<UINT>(index);
  dis.itemAction = action;
  dis.itemState = s.items[index].selected ? ODS_SELECTED : 0;
  dis.hwndItem = hwnd;
  dis.rcItem = ItemRect(hwnd, s, index);
  dis.itemData = static_cast<ULONG_PTR>(s.items[index].data);
  if (HWND parent = GetParent(hwnd)) {
    SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  }
}

// Takes the data as a parameter because the row has already left s.items by the time this runs;
// index is the position it used to have.
void Deleted(HWND hwnd, std::size_t index, LPARAM data) {
  if (!OwnerDrawn(hwnd)) return;
  DELETEITEMSTRUCT dis;
  dis.CtlType = ODT_LISTBOX;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  dis.itemID = static_cast<UINT>(index);
  dis.hwndItem = hwnd;
  dis.itemData = static_cast<ULONG_PTR>(data);
  if (HWND parent = GetParent(hwnd)) {
    SendMessageW(parent, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  }
}

// A negative position appends, and a position equal to the count does too; anything beyond that is
// refused with LB_ERR. Returns the index the row really got, which sorting may have changed.
LRESULT InsertAt(HWND hwnd, ListBoxState& s, long at, LPARAM lParam, bool sortable) {
  Item item;
  if (HasStrings(hwnd)) {
    auto* text = reinterpret_cast<LPCWSTR>(lParam);
    item.text = text != nullptr ? text : u"";
  } else {
    item.data = lParam;  // an owner-drawn list without strings keeps the value as item data
  }
  std::size_t index = at < 0 ? s.items.size() : static_cast<std::size_t>(at);
  if (index > s.items.size()) return LB_ERR;
  // The new row goes before the first greater text, so equal texts keep the order in which they
  // were added: "b" put into "a", "b", "c" lands at index 2. The comparison is by code unit, which
  // places "Z" before "a". LB_INSERTSTRING passes sortable as false and keeps the caller's
  // position.
  if (sortable && (StyleOf(hwnd) & LBS_SORT) && HasStrings(hwnd)) {
    index = static_cast<std::size_t>(
        std::find_if(s.items.begin(), s.items.end(),
                     [&](const Item& other) { return other.text > item.text; }) -
        s.items.begin());
  }
  // The height must be known before the row is inserted, since the Draw below computes the row's
  // rectangle from it.
  if (StyleOf(hwnd) & LBS_OWNERDRAWVARIABLE) {
    item.height = Measure(hwnd, static_cast<UINT>(index), item.data);
  } else if (OwnerDrawn(hwnd)) {
    if (!s.measured) {
      s.fixedHeight = Measure(hwnd, 0, item.data);
      s.measured = true;
    }
    item.height = s.fixedHeight;
  }
  s.items.insert(s.items.begin() + static_cast<long>(index), item);
  Draw(hwnd, s, index, ODA_DRAWENTIRE);
  return static_cast<LRESULT>(index);
}

// An unchanged state returns early, so the parent gets ODA_SELECT only for rows that really
// change. The index must be valid.
void SetSelected(HWND hwnd, ListBoxState& s, std::size_t index, bool selected) {
  if (s.items[index].selected == selected) return;
  s.items[index].selected = selected;
  Draw(hwnd, s, index, ODA_SELECT);
}

// Single selection: exactly |index| (or nothing for -1).
void SelectOnly(HWND hwnd, ListBoxState& s, long index) {
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    SetSelected(hwnd, s, i, static_cast<long>(i) == index);
  }
}

// Bottom edges are exclusive: with two rows of 16, y = 15 hits row 0 and y = 16 hits row 1.
// Returns -1 below the last row or in an empty list.
long ItemAt(HWND hwnd, const ListBoxState& s, LONG y) {
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    RECT r = ItemRect(hwnd, s, i);
    if (y >= r.top && y < r.bottom) return static_cast<long>(i);
  }
  return -1;
}

void NotifyIfAsked(HWND hwnd, WORD code) {
  if (StyleOf(hwnd) & LBS_NOTIFY) NotifyParent(hwnd, code);
}

}  // namespace

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The local shared_ptr keeps the state alive for the whole call, even while messages to the
  // parent run its code in the middle of a case.
  auto state = StateOf(hwnd);
  ListBoxState& s = *state;
  // WPARAM is unsigned, so an index of -1 turns into a huge number and fails this one comparison.
  auto valid = [&](WPARAM i) { return i < s.items.size(); };
  switch (message) {
    case LB_ADDSTRING:
      return InsertAt(hwnd, s, -1, lParam, true);
    case LB_INSERTSTRING:
      // Going through int restores the sign, so a wParam of -1 arrives as -1 and appends.
      return InsertAt(hwnd, s, static_cast<long>(static_cast<int>(wParam)), lParam, false);
    case LB_DELETESTRING: {
      if (!valid(wParam)) return LB_ERR;
      // The data is copied out before the erase destroys the row. The parent hears of the removal
      // afterwards, so a handler that queries the list no longer finds the row.
      LPARAM data = s.items[wParam].data;
      s.items.erase(s.items.begin() + static_cast<long>(wParam));
      Deleted(hwnd, wParam, data);
      return static_cast<LRESULT>(s.items.size());
    }
    case LB_RESETCONTENT:
    case WM_DESTROY: {
      // Swapping the rows out first means the list is already empty while the parent handles
      // WM_DELETEITEM. Destruction takes the same path, so item data still held by the list can be
      // freed by the parent.
      std::vector<Item> old;
      old.swap(s.items);
      for (std::size_t i = 0; i < old.size(); ++i) Deleted(hwnd, i, old[i].data);
      return message == WM_DESTROY ? DefWindowProcW(hwnd, message, wParam, lParam) : 0;
    }
    case LB_GETCOUNT:
      return static_cast<LRESULT>(s.items.size());
    case LB_GETTEXTLEN:
      if (!valid(wParam)) return LB_ERR;
      return HasStrings(hwnd) ? static_cast<LRESULT>(s.items[wParam].text.size())
                              : static_cast<LRESULT>(sizeof(LPARAM));
    case LB_GETTEXT: {
      if (!valid(wParam) || lParam == 0) return LB_ERR;
      // Without strings the buffer receives the item data itself, matching the size that
      // LB_GETTEXTLEN reports.
      if (!HasStrings(hwnd)) {
        *reinterpret_cast<LPARAM*>(lParam) = s.items[wParam].data;
        return sizeof(LPARAM);
      }
      const std::u16string& text = s.items[wParam].text;
      // The message carries no buffer size: the caller must provide LB_GETTEXTLEN characters plus
      // one for the terminator.
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      std::copy(text.begin(), text.end(), out);
      out[text.size()] = 0;
      return static_cast<LRESULT>(text.size());
    }
    case LB_GETITEMDATA:
      // Item data of -1 cannot be told apart from LB_ERR by the return value.
      return valid(wParam) ? s.items[wParam].data : LB_ERR;
    case LB_SETITEMDATA:
      if (!valid(wParam)) return LB_ERR;
      s.items[wParam].data = lParam;
      return TRUE;
    case LB_SETCURSEL: {
      long index = static_cast<int>(wParam);
      if (Multiple(hwnd)) return LB_ERR;
      // An index of -1 or one out of range clears the selection, and the call then returns LB_ERR
      // even though the clearing took effect.
      SelectOnly(hwnd, s, valid(static_cast<WPARAM>(index)) ? index : -1);
      return valid(static_cast<WPARAM>(index)) ? index : LB_ERR;
    }
    case LB_GETCURSEL:
      for (std::size_t i = 0; i < s.items.size(); ++i) {
        if (s.items[i].selected) return static_cast<LRESULT>(i);
      }
      return LB_ERR;
    case LB_SETSEL: {
      if (!Multiple(hwnd)) return LB_ERR;
      // Here the index is in lParam and the new state in wParam; -1 applies the state to every
      // row.
      long index = static_cast<int>(lParam);
      if (index == -1) {
        for (std::size_t i = 0; i < s.items.size(); ++i) SetSelected(hwnd, s, i, wParam != 0);
        return 0;
      }
      if (!valid(static_cast<WPARAM>(index))) return LB_ERR;
      SetSelected(hwnd, s, static_cast<std::size_t>(index), wParam != 0);
      return 0;
    }
    case LB_GETSEL:
      return valid(wParam) ? (s.items[wParam].selected ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT:
      if (!Multiple(hwnd)) return LB_ERR;
      return std::count_if(s.items.begin(), s.items.end(),
                           [](const Item& i) { return i.selected; });
    case LB_GETSELITEMS: {
      if (!Multiple(hwnd)) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      LRESULT n = 0;
      // wParam is the capacity of the caller's array, and the scan stops once it is full. With a
      // null array nothing is counted and the result is 0.
      for (std::size_t i = 0; i < s.items.size() && n < static_cast<LRESULT>(wParam); ++i) {
        if (s.items[i].selected && out != nullptr) out[n++] = static_cast<int>(i);
      }
      return n;
    }
    // The list does not scroll, so row 0 is always on top; PaintListBox reads this value.
    case LB_GETTOPINDEX:
    case LB_SETTOPINDEX:
      return 0;
    case LB_GETITEMRECT:
      if (!valid(wParam) || lParam == 0) return LB_ERR;
      *reinterpret_cast<RECT*>(lParam) = ItemRect(hwnd, s, wParam);
      return TRUE;
    case LB_SETITEMHEIGHT: {
      UINT height = LOWORD(static_cast<DWORD_PTR>(lParam));
      if (height == 0) return LB_ERR;
      if (StyleOf(hwnd) & LBS_OWNERDRAWVARIABLE) {
        if (!valid(wParam)) return LB_ERR;
        s.items[wParam].height = height;
      } else {
        // Marking the height as measured keeps the next insertion from asking the parent and
        // replacing the value set here. Existing rows take it at once.
        s.fixedHeight = height;
        s.measured = true;
        for (Item& item : s.items) item.height = height;
      }
      return 0;
    }
    case LB_GETITEMHEIGHT:
      if (StyleOf(hwnd) & LBS_OWNERDRAWVARIABLE) {
        return valid(wParam) ? s.items[wParam].height : LB_ERR;
      }
      return s.fixedHeight;
    case LB_FINDSTRINGEXACT: {
      auto* text = reinterpret_cast<LPCWSTR>(lParam);
      if (text == nullptr) return LB_ERR;
      std::u16string wanted(text);
      for (std::size_t i = 0; i < s.items.size(); ++i) {
        if (HasStrings(hwnd) ? s.items[i].text == wanted : s.items[i].data == lParam) {
          return static_cast<LRESULT>(i);
        }
      }
      return LB_ERR;
    }
    case WM_LBUTTONDOWN: {
      if (!IsWindowEnabled(hwnd)) return 0;
      long index = ItemAt(hwnd, s, GET_Y_LPARAM(lParam));
      if (index < 0) return 0;
      if (Multiple(hwnd)) {
        // A click toggles the row under it and leaves the others alone.
        SetSelected(hwnd, s, static_cast<std::size_t>(index), !s.items[index].selected);
      } else {
        SelectOnly(hwnd, s, index);
      }
      // Sent after the state has changed, so the parent reads the new selection, and also when the
      // clicked row was already selected. LB_SETCURSEL and LB_SETSEL send no such notice.
      NotifyIfAsked(hwnd, LBN_SELCHANGE);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (IsWindowEnabled(hwnd) && ItemAt(hwnd, s, GET_Y_LPARAM(lParam)) >= 0) {
        NotifyIfAsked(hwnd, LBN_DBLCLK);
      }
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::ui
