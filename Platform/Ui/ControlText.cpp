#include "Platform/Ui/ControlText.h"

#include <string.h>

#include <climits>
#include <string>

#include "Platform/Ui/Dialogs.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {
namespace {

// Room for |length| characters and the terminating zero.
std::u16string RoomFor(LRESULT length) {
  return std::u16string(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, u'\0');
}

// The text |read| leaves in |text|, cut at its first zero: the text may have become shorter
// between asking its length and reading it.
CString Taken(std::u16string&& text) {
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return CString(std::move(text));
}

// Item |item| of a combo or list box: its length asked with |lengthMessage| (CB_ERR and LB_ERR,
// both negative, for no such item), then the whole item copied with |textMessage|.
CString BoxItemText(HWND box, int item, UINT lengthMessage, UINT textMessage) {
  const LRESULT length = SendMessageW(box, lengthMessage, static_cast<WPARAM>(item), 0);
  if (length < 0) return CString();
  std::u16string text = RoomFor(length);
  SendMessageW(box, textMessage, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.data()));
  return Taken(std::move(text));
}

// Reads with |read| (which fills room for |room - 1| characters and a zero and cuts what does not
// fit) into room that doubles until the text no longer fills it.
template <typename Read>
CString ReadGrowing(Read read) {
  std::size_t room = 256;
  for (;;) {
    std::u16string text(room, u'\0');
    read(text.data(), static_cast<int>(room));
    const std::size_t length = std::char_traits<char16_t>::length(text.c_str());
    // A text of room - 1 characters may have been cut; one shorter is whole.
    if (length + 1 < room || room > static_cast<std::size_t>(INT_MAX) / 2) {
      text.resize(length);
      return CString(std::move(text));
    }
    room *= 2;
  }
}

}  // namespace

CString WindowText(HWND hwnd) {
  if (hwnd == nullptr) return CString();
  std::u16string text = RoomFor(GetWindowTextLengthW(hwnd));
  GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
  return Taken(std::move(text));
}

CString DlgItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

CString ComboItemText(HWND combo, int item) {
  return BoxItemText(combo, item, CB_GETLBTEXTLEN, CB_GETLBTEXT);
}

CString ListBoxItemText(HWND listBox, int item) {
  return BoxItemText(listBox, item, LB_GETTEXTLEN, LB_GETTEXT);
}

CString ListViewItemText(HWND listView, int item, int subItem) {
  return ReadGrowing([&](LPWSTR buffer, int room) {
    ListView_GetItemText(listView, item, subItem, buffer, room);
  });
}

CString TreeViewItemText(HWND treeView, HTREEITEM item) {
  return ReadGrowing([&](LPWSTR buffer, int room) {
    TVITEMW tvi{};
    tvi.mask = TVIF_TEXT | TVIF_HANDLE;
    tvi.hItem = item;
    tvi.pszText = buffer;
    tvi.cchTextMax = room;
    TreeView_GetItem(treeView, &tvi);
  });
}

void WipeText(CString& text) {
  explicit_bzero(text.GetBuffer(), static_cast<std::size_t>(text.GetLength()) * sizeof(char16_t));
  text.Empty();
}

}  // namespace platform::ui
