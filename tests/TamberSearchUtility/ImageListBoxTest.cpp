// CImageListBoxI: items go where they are inserted with copies of their texts, are read back cut
// to the caller's buffers, leave with those copies when deleted, and a double click on an item
// (not below the last one) is told to the owner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Controls.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchUtility/Controls/CImageListBoxI.h"

namespace {

constexpr int kListId = 1024;
constexpr int kItemHeight = 20;

// The list box's owner: hands drawing and deletion back to the list box, as the program's pages
// do, and notes each notification it is sent.
class Owner {
 public:
  Owner() {
    // As a dialog's creation would (the program's list box lives in one).
    platform::ui::RegisterControlClasses();
    WNDCLASSEXW wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"ImageListBoxTestOwner";
    RegisterClassExW(&wc);
    hwnd = CreateWindowExW(0, wc.lpszClassName, u"", WS_OVERLAPPED, 0, 0, 300, 300, nullptr,
                           nullptr, nullptr, this);
  }
  ~Owner() {
    if (hwnd != nullptr && IsWindow(hwnd)) DestroyWindow(hwnd);
  }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;

  HWND hwnd = nullptr;
  std::vector<NMHDR> notes;

 private:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      return TRUE;
    }
    auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    HWND item = nullptr;
    if (message == WM_DRAWITEM) item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem;
    if (message == WM_DELETEITEM) item = reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->hwndItem;
    if (CWnd* control = item != nullptr ? CWnd::FromHandlePermanent(item) : nullptr) {
      LRESULT result = 0;
      if (control->OnChildNotify(message, wParam, lParam, &result)) return result;
    }
    if (message == WM_NOTIFY && owner != nullptr) {
      owner->notes.push_back(*reinterpret_cast<NMHDR*>(lParam));
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
};

// Inserts an item with every field set; the caller's texts are overwritten afterwards, so that
// only the list box's own copies can give them back.
int Insert(CImageListBoxI& list, int at, std::u16string title, std::u16string detail,
           std::u16string badge, LPARAM value) {
  IMAGELISTBOX_ITEM item;
  item.nItem = at;
  item.uMask = ILBIF_TEXT | ILBIF_DETAIL | ILBIF_BADGE | ILBIF_IMAGE | ILBIF_SELIMAGE |
               ILBIF_FLAGS | ILBIF_PARAM;
  item.uFlags = ILBF_IMAGE_RIGHT;
  item.pszText = title.data();
  item.pszDetail = detail.data();
  item.pszBadge = badge.data();
  item.iImage = static_cast<int>(value);
  item.iSelImage = static_cast<int>(value) + 10;
  item.lParam = value;
  const int position = list.InsertItem(&item);
  for (std::u16string* text : {&title, &detail, &badge}) text->assign(text->size(), u'#');
  return position;
}

struct Read {
  int found = 0;
  std::u16string title, detail, badge;
  int image = -1, selImage = -1;
  UINT flags = 0;
  LPARAM value = 0;
};

Read Get(const CImageListBoxI& list, int position, int titleRoom = 64) {
  char16_t title[64] = {}, detail[64] = {}, badge[64] = {};
  IMAGELISTBOX_ITEM item;
  item.nItem = position;
  item.uMask = ILBIF_TEXT | ILBIF_DETAIL | ILBIF_BADGE | ILBIF_IMAGE | ILBIF_SELIMAGE |
               ILBIF_FLAGS | ILBIF_PARAM;
  item.pszText = title;
  item.cchText = titleRoom;
  item.pszDetail = detail;
  item.cchDetail = 64;
  item.pszBadge = badge;
  Read read;
  read.found = list.GetItem(&item);
  read.title = title;
  read.detail = detail;
  read.badge = badge;
  read.image = item.iImage;
  read.selImage = item.iSelImage;
  read.flags = item.uFlags;
  read.value = item.lParam;
  return read;
}

std::vector<std::u16string> Titles(const CImageListBoxI& list) {
  std::vector<std::u16string> titles;
  for (int i = 0; i < list.GetCount(); ++i) titles.push_back(Get(list, i).title);
  return titles;
}

void DoubleClick(const CImageListBoxI& list, int y) {
  SendMessageW(list.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(30, y));
}

TEST(ImageListBoxTest, InsertsDeletesAndTellsItsOwnerOfADoubleClickOnAnItem) {
  Owner owner;
  ASSERT_NE(owner.hwnd, nullptr);
  HWND hwnd = CreateWindowExW(
      0, WC_LISTBOXW, u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 0, 0, 200, 200, owner.hwnd,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  CImageListBoxI list;
  ASSERT_TRUE(list.Attach(kListId, owner.hwnd));
  list.SetItemHeight(kItemHeight);

  // At the end (-1), and between two items.
  EXPECT_EQ(Insert(list, -1, u"first", u"one", u"1", 1), 0);
  EXPECT_EQ(Insert(list, -1, u"third", u"three", u"3", 3), 1);
  EXPECT_EQ(Insert(list, 1, u"second", u"two", u"2", 2), 1);
  EXPECT_LT(Insert(list, 7, u"nowhere", u"", u"", 7), 0) << "no position 7 in three items";
  EXPECT_EQ(Titles(list), (std::vector<std::u16string>{u"first", u"second", u"third"}));

  const Read second = Get(list, 1);
  EXPECT_EQ(second.found, 1);
  EXPECT_EQ(second.detail, u"two");
  EXPECT_EQ(second.badge, u"2");
  EXPECT_EQ(second.image, 2);
  EXPECT_EQ(second.selImage, 12);
  EXPECT_EQ(second.flags, ILBF_IMAGE_RIGHT);
  EXPECT_EQ(second.value, 2);
  EXPECT_EQ(Get(list, 1, 4).title, u"sec") << "cut to the buffer, terminated";
  EXPECT_EQ(Get(list, 3).found, 0) << "no item there";

  // Deleting the first item frees its copies; the others keep theirs and move up.
  EXPECT_EQ(SendMessageW(hwnd, LB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(Titles(list), (std::vector<std::u16string>{u"second", u"third"}));
  EXPECT_EQ(Get(list, 1).detail, u"three");
  EXPECT_EQ(Get(list, 2).found, 0);

  // A double click on the second item is told once, with the list box as sender and
  // identifier 0; one below the last item is not told.
  DoubleClick(list, kItemHeight + kItemHeight / 2);
  ASSERT_EQ(owner.notes.size(), 1u);
  EXPECT_EQ(owner.notes[0].hwndFrom, hwnd);
  EXPECT_EQ(owner.notes[0].idFrom, 0u);
  EXPECT_EQ(owner.notes[0].code, static_cast<UINT>(NM_DBLCLK));
  DoubleClick(list, 2 * kItemHeight + kItemHeight / 2);
  EXPECT_EQ(owner.notes.size(), 1u) << "below the last item";

  list.ResetContent();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(Get(list, 0).found, 0);
  DoubleClick(list, kItemHeight / 2);
  EXPECT_EQ(owner.notes.size(), 1u) << "an empty list tells nothing";

  // Items left when the window goes are freed with it (the leak checker watches).
  Insert(list, -1, u"left", u"behind", u"!", 4);
  Insert(list, -1, u"also", u"left", u"!", 5);
  DestroyWindow(owner.hwnd);
}

}  // namespace
