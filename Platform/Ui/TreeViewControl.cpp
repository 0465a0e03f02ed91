// The tree view: items with a text, item data and a state (selected, expanded, state image),
// inserted first, last, sorted or after a sibling; walking, expanding, selecting, hit testing and
// the check boxes of TVS_CHECKBOXES (state image 1 unchecked, 2 checked). A click (WM_LBUTTONDOWN)
// tells the parent with NM_CLICK first and then toggles a check box under the cursor, as the real
// control does, so that a parent that posts itself a note on NM_CLICK reads the new state; a key
// is told with TVN_KEYDOWN before the space bar toggles the selected item's box.
//
// Layout, for hit testing, item rectangles and painting: one row (a line of the dialog font, at
// least 16 pixels) per visible item from the
// top (no scrolling); each level indents by Indent() (the root level too with TVS_LINESATROOT);
// the expand button takes the indent before an item, then come the state icon (with
// TVS_CHECKBOXES) and the label of kUnitsPerChar per character.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Controls.h"
#include "Platform/Ui/DialogUnits.h"
#include "Platform/Ui/PaintKit.h"
#include "Platform/Win32/Windows.h"

// One node of the tree; its address is the HTREEITEM that callers hold. The parent and children
// pointers do not own: TreeViewState::items owns each node except the root, so a node must leave
// both its parent's children and the map when it goes.
struct TreeItem {
  TreeItem* parent = nullptr;
  std::vector<TreeItem*> children;
  std::u16string text;
  // TVIS_ bits, with the state image index in the bits of TVIS_STATEIMAGEMASK.
  UINT state = 0;
  // The caller's own value; it is stored and handed back but not interpreted here.
  LPARAM data = 0;
};

namespace platform::ui {
namespace {

// Hit testing, item rectangles and layout all divide the control by this height, so they must
// share it. A base unit height of 13 gives 16, and one of 20 gives 23.
int RowHeight() { return std::max(16, static_cast<int>(DialogBaseUnits().cy) + 3); }
// The indent and the state icon grow with the screen's resolution, as the painter draws them.
int Indent() { return paint::Scaled(19); }
int StateIconWidth() { return paint::Scaled(16); }
constexpr int kUnitsPerChar = 6;
constexpr int kLabelPadding = 4;

// Per-window state of a tree view. The map owns the items and also tells which handles are live;
// the root is a plain member outside the map, so Find does not return it and TVM_GETCOUNT does not
// count it.
class TreeViewState : public WindowObject {
 public:
  TreeItem root;  // the invisible parent of the top-level items
  std::map<TreeItem*, std::unique_ptr<TreeItem>> items;
  // Null when nothing is selected. Select keeps it in step with the TVIS_SELECTED bit, and
  // DeleteSubtree clears it before the item is freed.
  TreeItem* selected = nullptr;

  // Looks the handle up by its address without following it, so a handle whose item has been
  // deleted gives null instead of a read of freed memory.
  TreeItem* Find(HTREEITEM handle) {
    auto it = items.find(handle);
    return it != items.end() ? it->second.get() : nullptr;
  }
  // Like Find, but null and TVI_ROOT mean the invisible root. Insertion uses this for top-level
  // items and deletion uses it to empty the tree.
  TreeItem* ParentOf(HTREEITEM handle) {
    if (handle == nullptr || handle == TVI_ROOT) return &root;
    return Find(handle);
  }
};

std::shared_ptr<TreeViewState> StateOf(HWND hwnd) { return WindowObjectOf<TreeViewState>(hwnd); }

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

// Counts the ancestors below the invisible root, which is the one node without a parent. A
// top-level item is at level 0 and its child at level 1.
int LevelOf(const TreeItem* item) {
  int level = 0;
  for (const TreeItem* p = item->parent; p != nullptr && p->parent != nullptr; p = p->parent) {
    ++level;
  }
  return level;
}

// True when every ancestor below the root is expanded; the item's own expanded bit plays no part.
// This is the same rule by which CollectVisible picks its rows.
bool IsVisible(const TreeItem* item) {
  for (const TreeItem* p = item->parent; p != nullptr && p->parent != nullptr; p = p->parent) {
    if ((p->state & TVIS_EXPANDED) == 0) return false;
  }
  return true;
}

// Visible items from the top, depth first.
void CollectVisible(const TreeItem& parent, std::vector<TreeItem*>& out) {
  for (TreeItem* child : parent.children) {
    out.push_back(child);
    if (child->state & TVIS_EXPANDED) CollectVisible(*child, out);
  }
}

// Horizontal edges and top of one row in client pixels. From left to right come button, state icon
// and label, each part ending where the next begins.
struct RowLayout {
  int top = 0;
  int buttonLeft = 0;
  int stateLeft = 0;
  int labelLeft = 0;
  int labelRight = 0;
};

// The row is the item's index in the list from CollectVisible; the caller must pass the matching
// one, since it is not checked here.
RowLayout LayoutOf(HWND hwnd, const TreeItem* item, int row) {
  DWORD style = StyleOf(hwnd);
  RowLayout l;
  l.top = row * RowHeight();
  // A level 1 item starts at two indents with TVS_LINESATROOT and at one without it.
  int start = (LevelOf(item) + ((style & TVS_LINESATROOT) ? 1 : 0)) * Indent();
  // For a top-level item without TVS_LINESATROOT this is negative, so its button lies off the left
  // edge, where HitTest finds nothing.
  l.buttonLeft = start - Indent();
  l.stateLeft = start;
  // Without check boxes the state icon has no width, and the label starts at stateLeft.
  l.labelLeft = start + ((style & TVS_CHECKBOXES) ? StateIconWidth() : 0);
  // The width is counted in characters, not measured: 5 characters give 5 * 6 + 4 = 34 pixels.
  l.labelRight = l.labelLeft + static_cast<int>(item->text.size()) * kUnitsPerChar + kLabelPadding;
  return l;
}

// Sends a TVN_ notification with a snapshot of the old and new item. Either may be null, and its
// half of the structure is then not filled in here. The parent runs inside this call and may send
// messages back to the control.
void Notify(HWND hwnd, UINT code, TreeItem* oldItem, TreeItem* newItem, UINT action) {
  NMTREEVIEWW nm;
  nm.action = action;
  if (oldItem != nullptr) {
    nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    nm.itemOld.hItem = oldItem;
    nm.itemOld.lParam = oldItem->data;
    nm.itemOld.state = oldItem->state;
  }
  if (newItem != nullptr) {
    nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    nm.itemNew.hItem = newItem;
    nm.itemNew.lParam = newItem->data;
    nm.itemNew.state = newItem->state;
  }
  SendNotify(hwnd, code, nm.hdr);
}

// Deletes the item and everything below it, children before their parent, with one TVN_DELETEITEMW
// for each. For the root only the contents go and the root itself stays.
void DeleteSubtree(HWND hwnd, TreeViewState& s, TreeItem* item) {
  // A copy, because each recursive call erases its item from the very vector that would otherwise
  // be walked.
  std::vector<TreeItem*> children = item->children;
  for (TreeItem* child : children) DeleteSubtree(hwnd, s, child);
  if (item == &s.root) return;
  // Sent while the item still exists, so the parent can read its data and release what belongs to
  // it.
  Notify(hwnd, TVN_DELETEITEMW, item, nullptr, 0);
  // The selection just becomes empty; no TVN_SELCHANGEDW is sent for it.
  if (s.selected == item) s.selected = nullptr;
  auto& siblings = item->parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
  // Frees the item, so this must come last, after it has been unlinked from its siblings.
  s.items.erase(item);
}

// Creates an item under the given parent and returns its handle, or null when the parent handle is
// unknown. The position depends on hInsertAfter; null or a handle that is not a sibling puts the
// item last.
HTREEITEM Insert(HWND hwnd, TreeViewState& s, const TVINSERTSTRUCTW& insert) {
  TreeItem* parent = s.ParentOf(insert.hParent);
  if (parent == nullptr) return nullptr;
  auto item = std::make_unique<TreeItem>();
  item->parent = parent;
  const TVITEMW& tvi = insert.item;
  if ((tvi.mask & TVIF_TEXT) && tvi.pszText != nullptr) item->text = tvi.pszText;
  if (tvi.mask & TVIF_PARAM) item->data = tvi.lParam;
  // Only the bits named in stateMask are taken; the others start at zero.
  if (tvi.mask & TVIF_STATE) item->state = tvi.state & tvi.stateMask;
  // With check boxes every item has one; unchecked unless the caller said otherwise.
  if ((StyleOf(hwnd) & TVS_CHECKBOXES) && (item->state & TVIS_STATEIMAGEMASK) == 0) {
    item->state |= INDEXTOSTATEIMAGEMASK(1);
  }
  auto& siblings = parent->children;
  auto at = siblings.end();
  if (insert.hInsertAfter == TVI_FIRST) {
    at = siblings.begin();
  } else if (insert.hInsertAfter == TVI_SORT) {
    // Goes before the first sibling with a greater text, so equal texts keep their order of
    // insertion: "b" goes between "a" and "c", and a second "b" after the first. The comparison is
    // by code unit, with case significant, and it relies on the siblings being in order already.
    at = std::find_if(siblings.begin(), siblings.end(),
                      [&](const TreeItem* other) { return other->text > item->text; });
  } else if (insert.hInsertAfter != TVI_LAST && insert.hInsertAfter != nullptr) {
    auto after = std::find(siblings.begin(), siblings.end(), insert.hInsertAfter);
    if (after != siblings.end()) at = after + 1;
  }
  // Taken before the move below empties the unique pointer; the same address serves as sibling
  // entry, map key and handle.
  TreeItem* raw = item.get();
  siblings.insert(at, raw);
  s.items.emplace(raw, std::move(item));
  return raw;
}

// The item step places away among its siblings, or null past either end. The index is signed so
// that one step back from the first item gives -1 and is caught.
TreeItem* Sibling(TreeItem* item, int step) {
  auto& siblings = item->parent->children;
  auto it = std::find(siblings.begin(), siblings.end(), item);
  long index = (it - siblings.begin()) + step;
  if (index < 0 || index >= static_cast<long>(siblings.size())) return nullptr;
  return siblings[static_cast<std::size_t>(index)];
}

// Answers TVM_GETNEXTITEM in two stages: the first switch handles the codes that need no starting
// item, the second those that do, and these give null without one.
TreeItem* NextItem(TreeViewState& s, TreeItem* item, UINT code) {
  std::vector<TreeItem*> visible;
  switch (code) {
    case TVGN_ROOT:
      return s.root.children.empty() ? nullptr : s.root.children.front();
    case TVGN_CARET:
      return s.selected;
    case TVGN_FIRSTVISIBLE:
      CollectVisible(s.root, visible);
      return visible.empty() ? nullptr : visible.front();
    default:
      break;
  }
  if (item == nullptr) return nullptr;
  switch (code) {
    case TVGN_NEXT:
      return Sibling(item, 1);
    case TVGN_PREVIOUS:
      return Sibling(item, -1);
    case TVGN_PARENT:
      // The invisible root is not handed out, so a top-level item has no parent for the caller.
      return item->parent != &s.root ? item->parent : nullptr;
    case TVGN_CHILD:
      return item->children.empty() ? nullptr : item->children.front();
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      CollectVisible(s.root, visible);
      auto it = std::find(visible.begin(), visible.end(), item);
      // An item under a collapsed ancestor is not in the list and has no visible neighbours.
      if (it == visible.end()) return nullptr;
      if (code == TVGN_NEXTVISIBLE) return it + 1 != visible.end() ? *(it + 1) : nullptr;
      return it != visible.begin() ? *(it - 1) : nullptr;
    }
    default:
      return nullptr;
  }
}

// Changes the expanded bit and notifies only if it really changed. Returns false for an action it
// does not know, but true when the item was already in the wanted state.
bool Expand(HWND hwnd, TreeItem* item, UINT code) {
  UINT old = item->state;
  // The low two bits hold the action (collapse 1, expand 2, toggle 3); flags in higher bits are
  // ignored.
  switch (code & 0x3) {
    case TVE_EXPAND:
      item->state |= TVIS_EXPANDED;
      break;
    case TVE_COLLAPSE:
      item->state &= ~TVIS_EXPANDED;
      break;
    case TVE_TOGGLE:
      item->state ^= TVIS_EXPANDED;
      break;
    default:
      return false;
  }
  if (old != item->state) Notify(hwnd, TVN_ITEMEXPANDEDW, nullptr, item, code & 0x3);
  return true;
}

// Expands all ancestors of the item but not the item itself. As there is no scrolling, this is all
// it takes to give it a row.
void EnsureVisible(HWND hwnd, TreeItem* item) {
  std::vector<TreeItem*> path;
  for (TreeItem* p = item->parent; p != nullptr && p->parent != nullptr; p = p->parent) {
    path.push_back(p);
  }
  // The path was gathered from the item upwards, so it is walked backwards to expand the outermost
  // ancestor first; TVN_ITEMEXPANDEDW goes out in that order.
  for (auto it = path.rbegin(); it != path.rend(); ++it) Expand(hwnd, *it, TVE_EXPAND);
}

// Moves the selection to the item, or clears it for null, and keeps the two TVIS_SELECTED bits and
// s.selected together. Selecting the current item again does nothing and notifies nobody.
void Select(HWND hwnd, TreeViewState& s, TreeItem* item) {
  if (item == s.selected) return;
  TreeItem* old = s.selected;
  if (old != nullptr) old->state &= ~TVIS_SELECTED;
  s.selected = item;
  if (item != nullptr) {
    item->state |= TVIS_SELECTED;
    EnsureVisible(hwnd, item);
  }
  // Sent last, so the parent sees the new selection in place and its ancestors expanded.
  Notify(hwnd, TVN_SELCHANGEDW, old, item, 0);
}

// Finds the row from y and then the part of it from x. Points left of or above the control, or
// below the last row, give null with TVHT_NOWHERE.
TreeItem* HitTest(HWND hwnd, TreeViewState& s, TVHITTESTINFO& info) {
  info.flags = TVHT_NOWHERE;
  info.hItem = nullptr;
  if (info.pt.y < 0 || info.pt.x < 0) return nullptr;
  std::vector<TreeItem*> visible;
  CollectVisible(s.root, visible);
  // With rows of 16 pixels, y = 35 falls in row 2, the third visible item.
  auto row = static_cast<std::size_t>(info.pt.y / RowHeight());
  if (row >= visible.size()) return nullptr;
  TreeItem* item = visible[row];
  RowLayout l = LayoutOf(hwnd, item, static_cast<int>(row));
  int x = info.pt.x;
  // The edges are tested from right to left, so each branch needs only its left edge. Without
  // check boxes stateLeft equals labelLeft and the state icon branch cannot be reached.
  if (x >= l.labelRight) {
    info.flags = TVHT_ONITEMRIGHT;
  } else if (x >= l.labelLeft) {
    info.flags = TVHT_ONITEMLABEL;
  } else if (x >= l.stateLeft) {
    info.flags = TVHT_ONITEMSTATEICON;
  } else if (x >= l.buttonLeft && !item->children.empty() && (StyleOf(hwnd) & TVS_HASBUTTONS)) {
    info.flags = TVHT_ONITEMBUTTON;
  } else {
    info.flags = TVHT_ONITEMINDENT;
  }
  info.hItem = item;
  return item;
}

// Copies as much text as fits with its terminator: "Hello" into a buffer of 4 gives "Hel". With no
// buffer or no room nothing is written.
void CopyText(const std::u16string& text, TVITEMW& tvi) {
  if (tvi.pszText == nullptr || tvi.cchTextMax <= 0) return;
  int n = std::min<int>(static_cast<int>(text.size()), tvi.cchTextMax - 1);
  std::copy_n(text.data(), n, tvi.pszText);
  tvi.pszText[n] = 0;
}

// A left click: NM_CLICK first (a non-zero answer stops the control's own handling), then the
// check box, the expand button or the selection under the cursor.
void Click(HWND hwnd, TreeViewState& s, POINT pt) {
  TVHITTESTINFO info;
  info.pt = pt;
  // Tested before NM_CLICK goes out, so the click acts on what was under the cursor at that time,
  // even if the parent changes the layout.
  TreeItem* item = HitTest(hwnd, s, info);
  NMHDR nm;
  if (SendNotify(hwnd, NM_CLICK, nm) != 0) return;
  if (item == nullptr || !s.Find(item)) return;  // the parent may have deleted it
  if (info.flags == TVHT_ONITEMSTATEICON && (StyleOf(hwnd) & TVS_CHECKBOXES)) {
    // The image index sits from bit 12 up, so 0x2000 gives 2 (checked) and becomes 0x1000. Any
    // index other than 2 becomes checked.
    UINT image = (item->state & TVIS_STATEIMAGEMASK) >> 12;
    item->state = (item->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2);
  } else if (info.flags == TVHT_ONITEMBUTTON) {
    Expand(hwnd, item, TVE_TOGGLE);
  } else if (info.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)) {
    Select(hwnd, s, item);
  }
}

}  // namespace

LRESULT TreeViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The local shared pointer keeps the state alive while the parent handles notifications sent
  // from within this message.
  auto state = StateOf(hwnd);
  TreeViewState& s = *state;
  switch (message) {
    case TVM_INSERTITEMW: {
      auto* insert = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
      return insert != nullptr ? reinterpret_cast<LRESULT>(Insert(hwnd, s, *insert)) : 0;
    }
    case TVM_DELETEITEM: {
      auto handle = reinterpret_cast<HTREEITEM>(lParam);
      // ParentOf rather than Find, so that null or TVI_ROOT deletes every item.
      TreeItem* item = s.ParentOf(handle);
      if (item == nullptr) return FALSE;
      DeleteSubtree(hwnd, s, item);
      return TRUE;
    }
    case TVM_EXPAND: {
      TreeItem* item = s.Find(reinterpret_cast<HTREEITEM>(lParam));
      return item != nullptr && Expand(hwnd, item, static_cast<UINT>(wParam)) ? TRUE : FALSE;
    }
    case TVM_GETCOUNT:
      return static_cast<LRESULT>(s.items.size());
    case TVM_GETNEXTITEM: {
      TreeItem* item = s.Find(reinterpret_cast<HTREEITEM>(lParam));
      return reinterpret_cast<LRESULT>(NextItem(s, item, static_cast<UINT>(wParam)));
    }
    case TVM_SELECTITEM: {
      auto handle = reinterpret_cast<HTREEITEM>(lParam);
      TreeItem* item = s.Find(handle);
      // A null handle is a valid request to clear the selection; a non-null one that is not found
      // is refused.
      if (handle != nullptr && item == nullptr) return FALSE;
      if (wParam == TVGN_CARET) Select(hwnd, s, item);
      return TRUE;
    }
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
      return info != nullptr ? reinterpret_cast<LRESULT>(HitTest(hwnd, s, *info)) : 0;
    }
    case TVM_ENSUREVISIBLE: {
      TreeItem* item = s.Find(reinterpret_cast<HTREEITEM>(lParam));
      if (item == nullptr) return FALSE;
      EnsureVisible(hwnd, item);
      return TRUE;
    }
    case TVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (rect == nullptr) return FALSE;
      HTREEITEM handle = nullptr;
      // The caller passes the handle in the first bytes of the rectangle that receives the answer.
      // It is copied out before the rectangle is overwritten, and memcpy avoids reading a RECT as
      // a pointer.
      std::memcpy(&handle, static_cast<const void*>(rect), sizeof handle);
      TreeItem* item = s.Find(handle);
      if (item == nullptr || !IsVisible(item)) return FALSE;
      std::vector<TreeItem*> visible;
      CollectVisible(s.root, visible);
      // The item is surely found, since IsVisible has just confirmed that all its ancestors are
      // expanded.
      auto row = std::find(visible.begin(), visible.end(), item) - visible.begin();
      RowLayout l = LayoutOf(hwnd, item, static_cast<int>(row));
      RECT client;
      GetClientRect(hwnd, &client);
      *rect = wParam ? RECT{l.labelLeft, l.top, l.labelRight, l.top + RowHeight()}
                     : RECT{0, l.top, client.right, l.top + RowHeight()};
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      TreeItem* item = s.Find(reinterpret_cast<HTREEITEM>(wParam));
      // Here the handle comes in wParam and the mask of wanted bits in lParam; an unknown handle
      // gives 0.
      return item != nullptr ? static_cast<LRESULT>(item->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_GETITEMW: {
      auto* tvi = reinterpret_cast<TVITEMW*>(lParam);
      TreeItem* item = tvi != nullptr ? s.Find(tvi->hItem) : nullptr;
      if (item == nullptr) return FALSE;
      if (tvi->mask & TVIF_TEXT) CopyText(item->text, *tvi);
      if (tvi->mask & TVIF_PARAM) tvi->lParam = item->data;
      if (tvi->mask & TVIF_STATE) tvi->state = item->state & tvi->stateMask;
      if (tvi->mask & TVIF_CHILDREN) tvi->cChildren = item->children.empty() ? 0 : 1;
      return TRUE;
    }
    case TVM_SETITEMW: {
      auto* tvi = reinterpret_cast<const TVITEMW*>(lParam);
      TreeItem* item = tvi != nullptr ? s.Find(tvi->hItem) : nullptr;
      if (item == nullptr) return FALSE;
      if ((tvi->mask & TVIF_TEXT) && tvi->pszText != nullptr) item->text = tvi->pszText;
      if (tvi->mask & TVIF_PARAM) item->data = tvi->lParam;
      if (tvi->mask & TVIF_STATE) {
        // Selected and expanded are kept out of the plain bit copy. They go through Expand and
        // Select below, which notify the parent and keep s.selected in step.
        UINT mask = tvi->stateMask & ~(TVIS_SELECTED | TVIS_EXPANDED);
        item->state = (item->state & ~mask) | (tvi->state & mask);
        if (tvi->stateMask & TVIS_EXPANDED) {
          Expand(hwnd, item, (tvi->state & TVIS_EXPANDED) ? TVE_EXPAND : TVE_COLLAPSE);
        }
        if (tvi->stateMask & TVIS_SELECTED) {
          Select(hwnd, s, (tvi->state & TVIS_SELECTED) ? item : nullptr);
        }
      }
      return TRUE;
    }
    case WM_LBUTTONDOWN:
      if (IsWindowEnabled(hwnd)) Click(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_KEYDOWN: {
      NMTVKEYDOWN nm;
      nm.wVKey = static_cast<WORD>(wParam);
      // The selection and its state are read only after this returns, so the toggle below acts on
      // whatever the parent's handler left selected.
      SendNotify(hwnd, TVN_KEYDOWN, nm.hdr);
      // The space bar toggles the selected item's check box, as a click on it would.
      if (wParam == VK_SPACE && s.selected != nullptr && (StyleOf(hwnd) & TVS_CHECKBOXES)) {
        UINT image = (s.selected->state & TVIS_STATEIMAGEMASK) >> 12;
        s.selected->state =
            (s.selected->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2);
      }
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::ui
