// The whole text of a window or of an item of a list control, however long it is, as MFC's
// CWnd::GetWindowText, CComboBox::GetLBText, CListBox::GetText, CListCtrl::GetItemText and
// CTreeCtrl::GetItemText give it.
//
// CB_GETLBTEXT and LB_GETTEXT copy the whole item, whatever room the caller has: a fixed buffer
// overflows on a long item. GetWindowText, GetDlgItemText and the list-view and tree-view reads
// cut the text to the room given instead. These helpers ask the length first (WM_GETTEXTLENGTH,
// CB_GETLBTEXTLEN, LB_GETTEXTLEN) and read into room for exactly that; list-view and tree-view
// items, whose controls answer no length, are read into room that doubles until the text fits.
// A window's text is read straight into the storage of the text returned, so a typed password
// leaves no copy behind but the one the caller wipes. Any thread; an item or control that does
// not exist gives the empty text.
#pragma once

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

namespace platform::ui {

CString WindowText(HWND hwnd);
// The text of control |id| of |dialog|.
CString DlgItemText(HWND dialog, int id);
// Item |item| of a combo box.
CString ComboItemText(HWND combo, int item);
// Item |item| of a list box that keeps strings.
CString ListBoxItemText(HWND listBox, int item);
// Column |subItem| of row |item| of a list view.
CString ListViewItemText(HWND listView, int item, int subItem);
CString TreeViewItemText(HWND treeView, HTREEITEM item);

// Overwrites and empties a text read from a control that may hold a password.
void WipeText(CString& text);

}  // namespace platform::ui
