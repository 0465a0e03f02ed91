// Whole texts of controls and of their items, however long, and the reads underneath them as
// Windows answers them: lengths asked first, sized reads cut to the room given.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"
#include "tests/Support/TestRoot.h"

namespace {

// Fills the controls of a small dialog with texts of up to 3000 characters and reads them back.
// The dialog comes from a resource folder that the fixture writes under the test root; it is
// created before each test and destroyed afterwards, so each test starts with empty controls. One
// test goes through the helpers that return a whole string, the other sends the messages and calls
// directly with a buffer of fixed size. The numbers below must match the control ids in the
// dialogs.txt that SetUp writes.
constexpr int kEdit = 10;
constexpr int kCombo = 11;
constexpr int kListBox = 12;
constexpr int kListView = 13;
constexpr int kTree = 14;

// Claims no message, so the dialog's default handling takes everything; the tests only need its
// controls.
INT_PTR PlainProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A text far longer than any fixed buffer of the programs, different at every position.
std::u16string LongText(char16_t first) {
  std::u16string text;
  // The letters go round in 26 steps: from u'a', i = 25 gives z and i = 26 gives a again. Texts
  // started at u'a' and at u'A' share no character, so mixing them up would show.
  for (int i = 0; i < 3000; ++i) text += static_cast<char16_t>(first + i % 26);
  return text;
}

class ControlTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = m_root.path() / "res" / "TextRes";
    std::filesystem::create_directories(dir);
    // The stream is a temporary: it is flushed and closed at the end of the statement, before the
    // library is loaded.
    std::ofstream(dir / "dialogs.txt") << "dialog 50 \"Texts\" 0 0 300 200\n"
                                          "  edit 10 \"\" 8 8 100 12\n"
                                          "  combobox 11 \"\" 8 24 100 60\n"
                                          "  listbox 12 \"\" 8 40 100 40\n"
                                          "  listview 13 \"\" 120 8 150 60\n"
                                          "  treeview 14 \"\" 120 80 150 60\nend\n";
    // Has to come before LoadLibraryW, which is given a bare name and finds the folder TextRes
    // below this one.
    platform::ui::AddResourceSearchFolder(m_root.path() / "res");
    m_hRes = LoadLibraryW(u"TextRes.dll");
    ASSERT_NE(m_hRes, nullptr);
    m_dialog = CreateDialogParamW(m_hRes, MAKEINTRESOURCEW(50), nullptr, PlainProc, 0);
    ASSERT_NE(m_dialog, nullptr);
  }
  void TearDown() override {
    // Null when SetUp stopped early, since gtest runs TearDown even then. The dialog goes before
    // the library it was made from.
    if (m_dialog != nullptr) DestroyWindow(m_dialog);
    FreeLibrary(m_hRes);
  }

  HWND Item(int id) const { return GetDlgItem(m_dialog, id); }

  tamber::test::TestRoot m_root;
  HINSTANCE m_hRes = nullptr;
  HWND m_dialog = nullptr;
};

TEST_F(ControlTextTest, EveryKindOfTextIsReadWholeHoweverLong) {
  using namespace platform::ui;
  const std::u16string shortText = u"Ann";
  const std::u16string longText = LongText(u'a');
  const std::u16string otherLong = LongText(u'A');

  SetDlgItemTextW(m_dialog, kEdit, longText.c_str());
  EXPECT_EQ(WindowText(Item(kEdit)).str(), longText);
  EXPECT_EQ(DlgItemText(m_dialog, kEdit).str(), longText);

  for (const std::u16string* text : {&shortText, &longText, &otherLong}) {
    SendMessageW(Item(kCombo), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text->c_str()));
    SendMessageW(Item(kListBox), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text->c_str()));
  }
  LVCOLUMNW column;
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = 100;
  column.pszText = const_cast<LPWSTR>(u"Name");
  // Two columns, so that the row has a column 1 to hold the second long text.
  for (int c = 0; c < 2; ++c) ListView_InsertColumn(Item(kListView), c, &column);
  LVITEMW row;
  row.mask = LVIF_TEXT;
  row.iItem = 0;
  row.pszText = const_cast<LPWSTR>(longText.c_str());
  ListView_InsertItem(Item(kListView), &row);
  // Inserting the row gave it only the text of column 0; column 1 can be set once row 0 exists.
  ListView_SetItemText(Item(kListView), 0, 1, const_cast<LPWSTR>(otherLong.c_str()));
  TVINSERTSTRUCTW insert;
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<LPWSTR>(longText.c_str());
  HTREEITEM node = TreeView_InsertItem(Item(kTree), &insert);
  // Exactly as long as the first room the growing reads try, less its zero, and one more.
  const std::u16string edge(255, u'e');
  // With its zero, edge takes 256 places and just fits the first room; beyond takes 257, so its
  // read has to grow.
  const std::u16string beyond(256, u'b');
  insert.item.pszText = const_cast<LPWSTR>(edge.c_str());
  HTREEITEM edgeNode = TreeView_InsertItem(Item(kTree), &insert);
  // The parent, the position and the mask stay as set above; only the text changes between the
  // three nodes.
  insert.item.pszText = const_cast<LPWSTR>(beyond.c_str());
  HTREEITEM beyondNode = TreeView_InsertItem(Item(kTree), &insert);

  // Combo and list boxes may sort their items: the three read back whole, in any order.
  std::set<std::u16string> combo, list;
  // A text read twice in place of another would leave only two members in the set, and the
  // comparison below would fail.
  for (int i = 0; i < 3; ++i) {
    combo.insert(ComboItemText(Item(kCombo), i).str());
    list.insert(ListBoxItemText(Item(kListBox), i).str());
  }
  const std::set<std::u16string> all{shortText, longText, otherLong};
  EXPECT_EQ(combo, all);
  EXPECT_EQ(list, all);
  EXPECT_EQ(ListViewItemText(Item(kListView), 0, 0).str(), longText);
  EXPECT_EQ(ListViewItemText(Item(kListView), 0, 1).str(), otherLong);
  EXPECT_EQ(TreeViewItemText(Item(kTree), node).str(), longText);
  EXPECT_EQ(TreeViewItemText(Item(kTree), edgeNode).str(), edge);
  EXPECT_EQ(TreeViewItemText(Item(kTree), beyondNode).str(), beyond);

  // What is not there reads as nothing.
  EXPECT_TRUE(DlgItemText(m_dialog, 99).IsEmpty());
  // The items have the indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_TRUE(ComboItemText(Item(kCombo), 3).IsEmpty());
  EXPECT_TRUE(ListBoxItemText(Item(kListBox), -1).IsEmpty());
  EXPECT_TRUE(ListViewItemText(Item(kListView), 5, 0).IsEmpty());

  CString typed = DlgItemText(m_dialog, kEdit);
  WipeText(typed);
  EXPECT_TRUE(typed.IsEmpty());
}

// The programs rely on these answers: the length before the read, and a read that takes a room
// never writing past it.
TEST_F(ControlTextTest, LengthsComeFirstAndSizedReadsAreCutToTheirRoom) {
  const std::u16string text = LongText(u'a');
  SetDlgItemTextW(m_dialog, kEdit, text.c_str());
  SendMessageW(Item(kCombo), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(Item(kListBox), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // Signed like the result of SendMessageW, so the comparisons below do not mix signed and
  // unsigned. The value is 3000; the closing zero is not counted.
  const auto length = static_cast<LRESULT>(text.size());
  EXPECT_EQ(SendMessageW(Item(kEdit), WM_GETTEXTLENGTH, 0, 0), length);
  EXPECT_EQ(GetWindowTextLengthW(Item(kEdit)), length);
  EXPECT_EQ(SendMessageW(Item(kCombo), CB_GETLBTEXTLEN, 0, 0), length);
  EXPECT_EQ(SendMessageW(Item(kListBox), LB_GETTEXTLEN, 0, 0), length);
  // The only item has index 0. The error value is negative and so cannot be taken for a length.
  EXPECT_EQ(SendMessageW(Item(kCombo), CB_GETLBTEXTLEN, 1, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(Item(kListBox), LB_GETTEXTLEN, 1, 0), LB_ERR);

  // A room of 8 behind a guard: seven characters and the zero, the guard untouched.
  struct Read {
    const char* name;
    // Returns the number of characters read, without the zero. The lambdas below turn into this
    // plain pointer only because they capture nothing, so the dialog is handed in as an argument.
    UINT (*read)(HWND dialog, LPWSTR buffer, int room);
  } reads[] = {
      {"GetWindowText",
       [](HWND dialog, LPWSTR buffer, int room) {
         return static_cast<UINT>(GetWindowTextW(GetDlgItem(dialog, kEdit), buffer, room));
       }},
      {"GetDlgItemText", [](HWND dialog, LPWSTR buffer,
                            int room) { return GetDlgItemTextW(dialog, kEdit, buffer, room); }},
      {"WM_GETTEXT",
       [](HWND dialog, LPWSTR buffer, int room) {
         return static_cast<UINT>(SendMessageW(GetDlgItem(dialog, kEdit), WM_GETTEXT,
                                               static_cast<WPARAM>(room),
                                               reinterpret_cast<LPARAM>(buffer)));
       }},
      {"ListView_GetItemText",
       [](HWND dialog, LPWSTR buffer, int room) {
         // The edit was filled above, but the list view is still empty, so this entry inserts its
         // own long row before reading it.
         HWND list = GetDlgItem(dialog, kListView);
         LVITEMW row;
         row.mask = LVIF_TEXT;
         row.iItem = 0;
         const std::u16string text = LongText(u'a');
         row.pszText = const_cast<LPWSTR>(text.c_str());
         ListView_InsertItem(list, &row);
         ListView_GetItemText(list, 0, 0, buffer, room);
         // ListView_GetItemText gives no count back, so the length is taken from the buffer, up to
         // the zero the read put there.
         return static_cast<UINT>(std::char_traits<char16_t>::length(buffer));
       }},
  };
  for (const Read& r : reads) {
    SCOPED_TRACE(r.name);
    char16_t buffer[10];
    // LongText never contains '#', so a changed guard place can only come from a write past the
    // room.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(r.read(m_dialog, buffer, 8), 7u);
    // The first seven letters, "abcdefg"; the eighth place holds the zero.
    EXPECT_EQ(std::u16string(buffer), text.substr(0, 7));
    EXPECT_EQ(buffer[8], u'#');
    EXPECT_EQ(buffer[9], u'#');
  }
}

}  // namespace
