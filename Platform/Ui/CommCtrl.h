// Stands in for the control interface the dialogs use (the control parts of winuser.h and
// commctrl.h): class names, styles, messages and notifications of static, edit, button, combo
// box, list box (owner-drawn too), list-view, tree-view, date-time picker, month calendar and
// progress controls, their records and the ListView_*, TreeView_*, DateTime_* and MonthCal_*
// helpers. The controls themselves are in Controls.h. Not provided: image lists (a tree's check
// boxes are its state images 1 and 2 without a list), drawing, icons, label editing, drag and
// drop.
#pragma once

#include <cstring>

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Time.h"
#include "Platform/Win32/WinUser.h"

inline constexpr const char16_t* WC_STATICW = u"Static";
inline constexpr const char16_t* WC_EDITW = u"Edit";
inline constexpr const char16_t* WC_BUTTONW = u"Button";
inline constexpr const char16_t* WC_COMBOBOXW = u"ComboBox";
inline constexpr const char16_t* WC_LISTVIEWW = u"SysListView32";
inline constexpr const char16_t* WC_DIALOGW = u"#32770";
inline constexpr const char16_t* WC_LISTBOXW = u"ListBox";
inline constexpr const char16_t* WC_TREEVIEWW = u"SysTreeView32";
inline constexpr const char16_t* DATETIMEPICK_CLASSW = u"SysDateTimePick32";
inline constexpr const char16_t* PROGRESS_CLASSW = u"msctls_progress32";

// Static. A static with SS_NOTIFY tells its parent of a click (STN_CLICKED), as a link does.
constexpr DWORD SS_NOTIFY = 0x0100;
constexpr WORD STN_CLICKED = 0;

// Edit.
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_NUMBER = 0x2000;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr WORD EN_CHANGE = 0x0300;

// Button.
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;
constexpr WORD BN_CLICKED = 0;

// Combo box.
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_SORT = 0x0100;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr LRESULT CB_ERR = -1;
constexpr WORD CBN_SELCHANGE = 1;

// Dialog manager.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// List view.
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;
constexpr UINT LVM_GETCOLUMNCOUNT = LVM_FIRST + 200;  // ours: the real control uses its header

constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;
constexpr UINT LVN_FIRST = static_cast<UINT>(-100);
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr UINT NM_CLICK = static_cast<UINT>(-2);

struct LVCOLUMNW {
  UINT mask = 0;
  int fmt = 0;
  int cx = 0;
  LPWSTR pszText = nullptr;
  int cchTextMax = 0;
  int iSubItem = 0;
};

struct LVITEMW {
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  LPWSTR pszText = nullptr;
  int cchTextMax = 0;
  int iImage = 0;
  LPARAM lParam = 0;
};

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = 0;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction;
  LPARAM lParam = 0;
};

inline int ListView_InsertColumn(HWND hwnd, int index, const LVCOLUMNW* column) {
  return static_cast<int>(SendMessageW(hwnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index),
                                       reinterpret_cast<LPARAM>(column)));
}
inline BOOL ListView_SetColumnWidth(HWND hwnd, int column, int width) {
  return static_cast<BOOL>(
      SendMessageW(hwnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0)));
}
inline int ListView_GetColumnWidth(HWND hwnd, int column) {
  return static_cast<int>(SendMessageW(hwnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}
inline int ListView_InsertItem(HWND hwnd, const LVITEMW* item) {
  return static_cast<int>(SendMessageW(hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(item)));
}
inline BOOL ListView_DeleteItem(HWND hwnd, int item) {
  return static_cast<BOOL>(SendMessageW(hwnd, LVM_DELETEITEM, static_cast<WPARAM>(item), 0));
}
inline BOOL ListView_DeleteAllItems(HWND hwnd) {
  return static_cast<BOOL>(SendMessageW(hwnd, LVM_DELETEALLITEMS, 0, 0));
}
inline int ListView_GetItemCount(HWND hwnd) {
  return static_cast<int>(SendMessageW(hwnd, LVM_GETITEMCOUNT, 0, 0));
}
inline int ListView_GetNextItem(HWND hwnd, int start, UINT flags) {
  return static_cast<int>(SendMessageW(hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(start),
                                       MAKELPARAM(static_cast<WORD>(flags), 0)));
}
inline void ListView_GetItemText(HWND hwnd, int item, int subItem, LPWSTR text, int textMax) {
  LVITEMW lvi;
  lvi.iSubItem = subItem;
  lvi.pszText = text;
  lvi.cchTextMax = textMax;
  SendMessageW(hwnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lvi));
}
inline void ListView_SetItemText(HWND hwnd, int item, int subItem, LPWSTR text) {
  LVITEMW lvi;
  lvi.iSubItem = subItem;
  lvi.pszText = text;
  SendMessageW(hwnd, LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lvi));
}
inline void ListView_SetItemState(HWND hwnd, int item, UINT state, UINT mask) {
  LVITEMW lvi;
  lvi.state = state;
  lvi.stateMask = mask;
  SendMessageW(hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lvi));
}
inline UINT ListView_GetItemState(HWND hwnd, int item, UINT mask) {
  return static_cast<UINT>(
      SendMessageW(hwnd, LVM_GETITEMSTATE, static_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
}
inline BOOL ListView_EnsureVisible(HWND hwnd, int item, BOOL partialOk) {
  return static_cast<BOOL>(SendMessageW(hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(item),
                                        static_cast<LPARAM>(partialOk)));
}

// List box; an owner-drawn one asks its parent for item heights (WM_MEASUREITEM) and has its
// items "drawn" (WM_DRAWITEM) when they are added or their selection changes.
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_GETSELITEMS = 0x0191;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
constexpr LRESULT LB_ERR = -1;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;

// Owner drawing.
using HDC = void*;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_FOCUS = 0x0010;

struct MEASUREITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  ULONG_PTR itemData = 0;
};

struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = nullptr;
  HDC hDC = nullptr;  // always null: nothing is drawn
  RECT rcItem;
  ULONG_PTR itemData = 0;
};

struct DELETEITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  HWND hwndItem = nullptr;
  ULONG_PTR itemData = 0;
};

// Tree view.
struct TreeItem;
using HTREEITEM = TreeItem*;
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD));

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_CHECKBOXES = 0x0100;
constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
constexpr UINT TVM_EXPAND = TV_FIRST + 2;
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
constexpr UINT TVM_HITTEST = TV_FIRST + 17;
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;
constexpr UINT TVM_SETITEMW = TV_FIRST + 63;

constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT index) { return index << 12; }

constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr UINT TVGN_CARET = 0x0009;
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr UINT TVN_FIRST = static_cast<UINT>(-400);
constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;
constexpr UINT TVN_ITEMEXPANDEDW = TVN_FIRST - 55;
constexpr UINT TVN_DELETEITEMW = TVN_FIRST - 58;
constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;

// TVN_KEYDOWN: a key pressed in the tree, told to the parent before the tree acts on it.
struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};

struct TVITEMW {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  UINT stateMask = 0;
  LPWSTR pszText = nullptr;
  int cchTextMax = 0;
  int iImage = 0;
  int iSelectedImage = 0;
  int cChildren = 0;
  LPARAM lParam = 0;
};
using TV_ITEMW = TVITEMW;
using LPTVITEMW = TVITEMW*;

struct TVINSERTSTRUCTW {
  HTREEITEM hParent = nullptr;
  HTREEITEM hInsertAfter = nullptr;
  TVITEMW item;
};
using TV_INSERTSTRUCTW = TVINSERTSTRUCTW;

struct TVHITTESTINFO {
  POINT pt;
  UINT flags = 0;
  HTREEITEM hItem = nullptr;
};

struct NMTREEVIEWW {
  NMHDR hdr;
  UINT action = 0;
  TVITEMW itemOld;
  TVITEMW itemNew;
  POINT ptDrag;
};

inline HTREEITEM TreeView_InsertItem(HWND hwnd, const TVINSERTSTRUCTW* insert) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(hwnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(insert)));
}
inline BOOL TreeView_DeleteItem(HWND hwnd, HTREEITEM item) {
  return static_cast<BOOL>(SendMessageW(hwnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
}
inline BOOL TreeView_DeleteAllItems(HWND hwnd) { return TreeView_DeleteItem(hwnd, TVI_ROOT); }
inline BOOL TreeView_Expand(HWND hwnd, HTREEITEM item, UINT code) {
  return static_cast<BOOL>(SendMessageW(hwnd, TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
}
inline UINT TreeView_GetCount(HWND hwnd) {
  return static_cast<UINT>(SendMessageW(hwnd, TVM_GETCOUNT, 0, 0));
}
inline HTREEITEM TreeView_GetNextItem(HWND hwnd, HTREEITEM item, UINT code) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(hwnd, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}
inline HTREEITEM TreeView_GetRoot(HWND hwnd) {
  return TreeView_GetNextItem(hwnd, nullptr, TVGN_ROOT);
}
inline HTREEITEM TreeView_GetChild(HWND hwnd, HTREEITEM item) {
  return TreeView_GetNextItem(hwnd, item, TVGN_CHILD);
}
inline HTREEITEM TreeView_GetNextSibling(HWND hwnd, HTREEITEM item) {
  return TreeView_GetNextItem(hwnd, item, TVGN_NEXT);
}
inline HTREEITEM TreeView_GetPrevSibling(HWND hwnd, HTREEITEM item) {
  return TreeView_GetNextItem(hwnd, item, TVGN_PREVIOUS);
}
inline HTREEITEM TreeView_GetParent(HWND hwnd, HTREEITEM item) {
  return TreeView_GetNextItem(hwnd, item, TVGN_PARENT);
}
inline HTREEITEM TreeView_GetSelection(HWND hwnd) {
  return TreeView_GetNextItem(hwnd, nullptr, TVGN_CARET);
}
inline HTREEITEM TreeView_GetFirstVisible(HWND hwnd) {
  return TreeView_GetNextItem(hwnd, nullptr, TVGN_FIRSTVISIBLE);
}
inline HTREEITEM TreeView_GetNextVisible(HWND hwnd, HTREEITEM item) {
  return TreeView_GetNextItem(hwnd, item, TVGN_NEXTVISIBLE);
}
inline BOOL TreeView_Select(HWND hwnd, HTREEITEM item, UINT code) {
  return static_cast<BOOL>(
      SendMessageW(hwnd, TVM_SELECTITEM, code, reinterpret_cast<LPARAM>(item)));
}
inline BOOL TreeView_SelectItem(HWND hwnd, HTREEITEM item) {
  return TreeView_Select(hwnd, item, TVGN_CARET);
}
inline BOOL TreeView_GetItem(HWND hwnd, TVITEMW* item) {
  return static_cast<BOOL>(SendMessageW(hwnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)));
}
inline BOOL TreeView_SetItem(HWND hwnd, const TVITEMW* item) {
  return static_cast<BOOL>(SendMessageW(hwnd, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)));
}
inline HTREEITEM TreeView_HitTest(HWND hwnd, TVHITTESTINFO* info) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(hwnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
}
inline BOOL TreeView_EnsureVisible(HWND hwnd, HTREEITEM item) {
  return static_cast<BOOL>(
      SendMessageW(hwnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)));
}
// |textOnly| TRUE: the label's rectangle; FALSE: the whole row.
inline BOOL TreeView_GetItemRect(HWND hwnd, HTREEITEM item, RECT* rect, BOOL textOnly) {
  if (rect == nullptr) return FALSE;
  std::memcpy(static_cast<void*>(rect), &item, sizeof item);  // the item travels in the rectangle
  return static_cast<BOOL>(SendMessageW(hwnd, TVM_GETITEMRECT, static_cast<WPARAM>(textOnly),
                                        reinterpret_cast<LPARAM>(rect)));
}
inline UINT TreeView_GetItemState(HWND hwnd, HTREEITEM item, UINT mask) {
  return static_cast<UINT>(SendMessageW(hwnd, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item),
                                        static_cast<LPARAM>(mask)));
}
inline BOOL TreeView_SetItemState(HWND hwnd, HTREEITEM item, UINT state, UINT mask) {
  TVITEMW tvi;
  tvi.mask = TVIF_STATE;
  tvi.hItem = item;
  tvi.state = state;
  tvi.stateMask = mask;
  return TreeView_SetItem(hwnd, &tvi);
}
// A check box's state: TRUE checked, FALSE unchecked, -1 no check box.
inline BOOL TreeView_GetCheckState(HWND hwnd, HTREEITEM item) {
  UINT image = TreeView_GetItemState(hwnd, item, TVIS_STATEIMAGEMASK) >> 12;
  return image == 0 ? -1 : static_cast<BOOL>(image - 1);
}
inline BOOL TreeView_SetCheckState(HWND hwnd, HTREEITEM item, BOOL checked) {
  return TreeView_SetItemState(hwnd, item, INDEXTOSTATEIMAGEMASK(checked ? 2 : 1),
                               TVIS_STATEIMAGEMASK);
}

// Date-time picker.
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
constexpr DWORD DTS_UPDOWN = 0x0001;
constexpr DWORD DTS_SHOWNONE = 0x0002;
constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
constexpr DWORD DTS_TIMEFORMAT = 0x0009;
constexpr UINT DTM_FIRST = 0x1000;
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;
constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;
constexpr UINT DTM_GETRANGE = DTM_FIRST + 3;
constexpr UINT DTM_SETRANGE = DTM_FIRST + 4;
constexpr UINT DTM_SETFORMATW = DTM_FIRST + 50;
constexpr DWORD GDT_ERROR = static_cast<DWORD>(-1);
constexpr DWORD GDT_VALID = 0;
constexpr DWORD GDT_NONE = 1;
constexpr DWORD GDTR_MIN = 0x0001;
constexpr DWORD GDTR_MAX = 0x0002;
constexpr UINT DTN_FIRST2 = static_cast<UINT>(-753);
constexpr UINT DTN_DATETIMECHANGE = DTN_FIRST2 - 6;

struct NMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags = 0;  // GDT_VALID or GDT_NONE
  SYSTEMTIME st{};
};

inline DWORD DateTime_GetSystemtime(HWND hwnd, SYSTEMTIME* time) {
  return static_cast<DWORD>(
      SendMessageW(hwnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(time)));
}
inline BOOL DateTime_SetSystemtime(HWND hwnd, DWORD flag, const SYSTEMTIME* time) {
  return static_cast<BOOL>(
      SendMessageW(hwnd, DTM_SETSYSTEMTIME, flag, reinterpret_cast<LPARAM>(time)));
}
// |times| holds the minimum and the maximum; |flags| says which of them apply.
inline BOOL DateTime_SetRange(HWND hwnd, DWORD flags, const SYSTEMTIME* times) {
  return static_cast<BOOL>(
      SendMessageW(hwnd, DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(times)));
}

// Month calendar: one month on show as a grid of six weeks (Monday first), the selected day
// marked; the arrows of its title turn the month. A day the user picks reaches the parent as
// MCN_SELCHANGE and then MCN_SELECT; MCM_SETCURSEL itself does not notify.
inline constexpr const char16_t* MONTHCAL_CLASSW = u"SysMonthCal32";
constexpr UINT MCM_FIRST = 0x1000;
constexpr UINT MCM_GETCURSEL = MCM_FIRST + 1;
constexpr UINT MCM_SETCURSEL = MCM_FIRST + 2;
constexpr UINT MCM_GETMONTHRANGE = MCM_FIRST + 7;
constexpr UINT MCM_GETMINREQRECT = MCM_FIRST + 9;
constexpr UINT MCM_SETCOLOR = MCM_FIRST + 10;
constexpr UINT MCM_GETCOLOR = MCM_FIRST + 11;
constexpr UINT MCM_HITTEST = MCM_FIRST + 14;
constexpr int MCSC_BACKGROUND = 0;    // around the month grid
constexpr int MCSC_TEXT = 1;          // the days of the month on show
constexpr int MCSC_TITLEBK = 2;       // the title with month, year and arrows
constexpr int MCSC_TITLETEXT = 3;     // its text and arrows
constexpr int MCSC_MONTHBK = 4;       // behind the days
constexpr int MCSC_TRAILINGTEXT = 5;  // the days of the neighbour months
constexpr DWORD GMR_VISIBLE = 0;      // MCM_GETMONTHRANGE: the month on show, first to last day
constexpr DWORD GMR_DAYSTATE = 1;     // ... with the neighbour months' days of the grid
constexpr UINT MCN_FIRST = static_cast<UINT>(-746);
constexpr UINT MCN_SELECT = MCN_FIRST;
constexpr UINT MCN_SELCHANGE = MCN_FIRST - 3;

// MCM_HITTEST's answers.
constexpr UINT MCHT_NOWHERE = 0x00000000;
constexpr UINT MCHT_TITLE = 0x00010000;
constexpr UINT MCHT_CALENDAR = 0x00020000;
constexpr UINT MCHT_NEXT = 0x01000000;
constexpr UINT MCHT_PREV = 0x02000000;
constexpr UINT MCHT_TITLEBK = MCHT_TITLE;
constexpr UINT MCHT_TITLEBTNNEXT = MCHT_TITLE | MCHT_NEXT | 0x0003;
constexpr UINT MCHT_TITLEBTNPREV = MCHT_TITLE | MCHT_PREV | 0x0003;
constexpr UINT MCHT_CALENDARBK = MCHT_CALENDAR;
constexpr UINT MCHT_CALENDARDATE = MCHT_CALENDAR | 0x0001;
constexpr UINT MCHT_CALENDARDATENEXT = MCHT_CALENDARDATE | MCHT_NEXT;
constexpr UINT MCHT_CALENDARDATEPREV = MCHT_CALENDARDATE | MCHT_PREV;
constexpr UINT MCHT_CALENDARDAY = MCHT_CALENDAR | 0x0002;  // the weekday header

struct MCHITTESTINFO {
  UINT cbSize = sizeof(MCHITTESTINFO);
  POINT pt;
  UINT uHit = 0;
  SYSTEMTIME st{};  // the day under a MCHT_CALENDARDATE... point
};

// MCN_SELCHANGE and MCN_SELECT: the day picked is the first and last day of the selection.
struct NMSELCHANGE {
  NMHDR nmhdr;
  SYSTEMTIME stSelStart{};
  SYSTEMTIME stSelEnd{};
};
using NMSELECT = NMSELCHANGE;

inline BOOL MonthCal_GetCurSel(HWND hwnd, SYSTEMTIME* time) {
  return static_cast<BOOL>(SendMessageW(hwnd, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(time)));
}
inline BOOL MonthCal_SetCurSel(HWND hwnd, const SYSTEMTIME* time) {
  return static_cast<BOOL>(SendMessageW(hwnd, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(time)));
}
// The previous colour of |part| (an MCSC_ value), or -1 for an unknown part.
inline COLORREF MonthCal_SetColor(HWND hwnd, int part, COLORREF color) {
  return static_cast<COLORREF>(SendMessageW(hwnd, MCM_SETCOLOR, static_cast<WPARAM>(part), color));
}
inline COLORREF MonthCal_GetColor(HWND hwnd, int part) {
  return static_cast<COLORREF>(SendMessageW(hwnd, MCM_GETCOLOR, static_cast<WPARAM>(part), 0));
}
inline BOOL MonthCal_GetMinReqRect(HWND hwnd, RECT* rect) {
  return static_cast<BOOL>(
      SendMessageW(hwnd, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(rect)));
}
inline UINT MonthCal_HitTest(HWND hwnd, MCHITTESTINFO* info) {
  return static_cast<UINT>(SendMessageW(hwnd, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
}

// Progress bar.
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PBM_SETMARQUEE = WM_USER + 10;
constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_MARQUEE = 0x08;
// Ours: where a running marquee's block is (0 to PB_MARQUEE_STEPS - 1), -1 when none runs; for
// the painter.
constexpr UINT PBM_GETMARQUEESTEP = WM_USER + 150;
constexpr int PB_MARQUEE_STEPS = 20;

struct PBRANGE {
  int iLow = 0;
  int iHigh = 0;
};

// Static kinds drawn by the runtime: an icon (its text is the icon's one glyph), no prefix.
constexpr DWORD SS_ICON = 0x0003;
constexpr DWORD SS_TYPEMASK = 0x001F;
constexpr DWORD SS_NOPREFIX = 0x0080;

// List-view images: the small image list draws each item's iImage before its first column.
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr int LVSIL_SMALL = 1;
constexpr UINT LVIF_IMAGE = 0x0002;

// List-view extended styles, item rectangles and hit tests. With LVS_EX_FULLROWSELECT a selected
// row is drawn selected across every column and a click anywhere on the row selects it; without
// it only the first column's image and label belong to the item. A click (WM_LBUTTONDOWN, or
// WM_LBUTTONDBLCLK) selects the item it hits alone, or clears the selection when it hits none,
// and tells the parent with NM_CLICK (NM_DBLCLK).
constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_GETSUBITEMRECT = LVM_FIRST + 56;
constexpr UINT LVM_SUBITEMHITTEST = LVM_FIRST + 57;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;
constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEM = 0x000E;
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);

struct LVHITTESTINFO {
  POINT pt;
  UINT flags = 0;
  int iItem = -1;
  int iSubItem = 0;
  int iGroup = 0;
};

struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction;
  LPARAM lParam = 0;
  UINT uKeyFlags = 0;
};

// |mask| 0 changes every style bit; answers the styles before.
inline DWORD ListView_SetExtendedListViewStyleEx(HWND hwnd, DWORD mask, DWORD styles) {
  return static_cast<DWORD>(SendMessageW(hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, mask, styles));
}
inline DWORD ListView_SetExtendedListViewStyle(HWND hwnd, DWORD styles) {
  return ListView_SetExtendedListViewStyleEx(hwnd, 0, styles);
}
inline DWORD ListView_GetExtendedListViewStyle(HWND hwnd) {
  return static_cast<DWORD>(SendMessageW(hwnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
}
// The cell of |subItem| of |item| in client coordinates: LVIR_BOUNDS (the whole row for subitem
// 0), LVIR_ICON (the small image's place) or LVIR_LABEL (the text's place). FALSE for no such
// item or column.
inline BOOL ListView_GetSubItemRect(HWND hwnd, int item, int subItem, int code, RECT* rect) {
  if (rect == nullptr) return FALSE;
  rect->top = subItem;
  rect->left = code;
  return static_cast<BOOL>(SendMessageW(hwnd, LVM_GETSUBITEMRECT, static_cast<WPARAM>(item),
                                        reinterpret_cast<LPARAM>(rect)));
}
// The item and column at info->pt (client coordinates); -1 with LVHT_NOWHERE when none.
inline int ListView_SubItemHitTest(HWND hwnd, LVHITTESTINFO* info) {
  return static_cast<int>(
      SendMessageW(hwnd, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info)));
}

// Tab control: the tabs of a property sheet, one per page, captioned with the page's title.
inline constexpr const char16_t* WC_TABCONTROLW = u"SysTabControl32";
constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
constexpr UINT TCM_HITTEST = TCM_FIRST + 13;
constexpr UINT TCM_INSERTITEMW = TCM_FIRST + 62;
constexpr UINT TCM_GETITEMW = TCM_FIRST + 60;
constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCN_FIRST = static_cast<UINT>(-550);
constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

struct TCITEMW {
  UINT mask = 0;
  DWORD dwState = 0;
  DWORD dwStateMask = 0;
  LPWSTR pszText = nullptr;
  int cchTextMax = 0;
  int iImage = -1;
  LPARAM lParam = 0;
};

struct TCHITTESTINFO {
  POINT pt;
  UINT flags = 0;
};

// Animation control: plays its clip (here a drawn spinner; the clip resource is only named)
// from ACM_PLAY until ACM_STOP, one frame per timer tick.
inline constexpr const char16_t* ANIMATE_CLASSW = u"SysAnimate32";
constexpr UINT ACM_OPENW = WM_USER + 103;
constexpr UINT ACM_PLAY = WM_USER + 101;
constexpr UINT ACM_STOP = WM_USER + 102;
constexpr UINT ACM_ISPLAYING = WM_USER + 104;
// Ours: the frame on show, for the painter.
constexpr UINT ACM_GETFRAME = WM_USER + 150;

// Static pictures: a bitmap (STM_SETIMAGE with IMAGE_BITMAP) drawn to fill the control.
constexpr DWORD SS_BITMAP = 0x000E;
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
// A sunken line, as between a wizard's pages and its buttons.
constexpr DWORD SS_ETCHEDHORZ = 0x0010;
// A frame around a panel that its dialog paints itself: the runtime leaves its inside alone.
constexpr DWORD SS_ETCHEDFRAME = 0x0012;
