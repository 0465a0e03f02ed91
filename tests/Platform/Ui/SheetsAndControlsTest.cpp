// Property sheets, wizards, the tree view's check boxes and walking, and the date-time picker,
// each driven by a script the way a user drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/CommonDialogs.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Prsht.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Windows.h"
#include "tests/Support/TestRoot.h"

namespace {

using platform::ui::ScriptedUi;
using platform::ui::UiScript;

// The two control ids have to match the ids in the dialogs.txt that SetUp writes: the tree view of
// dialog 54 and the date picker of dialog 55.
constexpr int kTree = 60;
constexpr int kPicker = 70;
// TreeDlgProc posts this message to itself, so it is handled only after the click notification has
// returned.
constexpr UINT kCheckClicked = WM_USER + 101;

// The fixture writes a small resource library as text files under the test's own folder and loads
// it by name, so every sheet and dialog here comes from templates 51 to 55. The dialog procedures
// are free functions; they report what they saw through s_events, which the tests compare with the
// expected order.
class SheetsAndControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = m_root.path() / "res" / "SheetRes";
    std::filesystem::create_directories(dir);
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete on disk before LoadLibraryW looks for them.
    std::ofstream(dir / "strings.txt") << "5 Sheet caption\n";
    std::ofstream(dir / "bitmaps.txt") << "1 tiny.bmp\n";
    // Just enough of a BMP to carry a size: the signature, then the low bytes of the width at
    // offset 18 and of the height at 22, both little-endian. The 26 bytes end right after the
    // height, giving a 4 by 4 picture with no pixel data.
    std::string bmp(26, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[18] = 4;
    bmp[22] = 4;
    std::ofstream(dir / "tiny.bmp", std::ios::binary) << bmp;
    std::ofstream(dir / "dialogs.txt")
        << "dialog 51 \"One\" 0 0 200 100\n  edit 10 \"\" 0 0 50 10\nend\n"
           "dialog 52 \"Two\" 0 0 200 100\n  edit 11 \"\" 0 0 50 10\nend\n"
           "dialog 53 \"Three\" 0 0 200 100\n  edit 12 \"\" 0 0 50 10\nend\n"
           "dialog 54 \"Tree\" 0 0 200 200\n"
           "  treeview 60 \"\" 10 20 180 170 checkboxes\n"
           "  defbutton 1 \"OK\" 0 0 50 10\nend\n"
           "dialog 55 \"Date\" 0 0 200 100\n"
           "  datepicker 70 \"\" 10 10 100 14\n"
           "  defbutton 1 \"OK\" 0 0 50 10\nend\n";
    // The parent folder is registered, not SheetRes itself; the load below then names the library,
    // with the extension that the folder lacks.
    platform::ui::AddResourceSearchFolder(m_root.path() / "res");
    m_hRes = LoadLibraryW(u"SheetRes.dll");
    ASSERT_NE(m_hRes, nullptr);
    // The list is static and outlives each fixture object, so events of an earlier test would
    // otherwise stand in front of this one's.
    s_events.clear();
  }
  void TearDown() override { FreeLibrary(m_hRes); }

  tamber::test::TestRoot m_root;
  HINSTANCE m_hRes = nullptr;

 public:
  // Public and static because PageProc and TreeDlgProc are given window handles, not a pointer to
  // the fixture.
  static inline std::vector<std::string> s_events;
};

// What each page answers; a count of refusals still to give per notification.
struct PageScript {
  // Each count falls by one per refusal and the page accepts once it is zero: with 1, the first
  // notification is refused and the second accepted.
  int refuseKill = 0;
  int refuseApply = 0;
  int refuseNext = 0;
  int refuseCancel = 0;
  // Zero leaves the wizard's buttons as they are.
  DWORD buttons = 0;  // wizard buttons set on PSN_SETACTIVE
};
// Indexed by the lParam that Pages gives each page. The array outlives a test, so each test that
// opens a sheet resets it first.
PageScript g_pages[3];
// The wizard's row of buttons as the last PSN_WIZFINISH found it.
std::string g_rowAtFinish;

// Each shown button of a wizard's row, left to right: its text, "(disabled)" when it is,
// "[default]" when it carries the default frame.
std::string DescribeWizardRow(HWND sheet) {
  // The left edge is kept beside the text so that sorting yields the order on screen, whatever the
  // order of the ids in the loop.
  std::vector<std::pair<LONG, std::string>> shown;
  for (int id : {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDCANCEL}) {
    HWND button = GetDlgItem(sheet, id);
    // A hidden button is left out altogether, whereas a disabled one stays in the row with a mark;
    // the two expected rows of the Finish test differ in just this for Next.
    if (button == nullptr || !IsWindowVisible(button)) continue;
    char16_t text[32] = {};
    GetWindowTextW(button, text, 32);
    std::string look = platform::Utf16ToUtf8(text);
    if (!IsWindowEnabled(button)) look += " (disabled)";
    // Button types are values, not separate flags, so the type is masked out and compared whole;
    // testing a single bit would also match other types.
    if ((GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) look += " [default]";
    RECT r;
    GetWindowRect(button, &r);
    shown.emplace_back(r.left, look);
  }
  std::sort(shown.begin(), shown.end());
  std::string row;
  for (const auto& [left, look] : shown) row += (row.empty() ? "" : ", ") + look;
  return row;
}

// Codes without a name give nullptr, and PageProc then neither records nor answers them, which
// keeps other notifications out of the expected lists.
const char* CodeName(UINT code) {
  switch (code) {
    case PSN_SETACTIVE:
      return "set";
    case PSN_KILLACTIVE:
      return "kill";
    case PSN_APPLY:
      return "apply";
    case PSN_RESET:
      return "reset";
    case PSN_WIZNEXT:
      return "next";
    case PSN_WIZBACK:
      return "back";
    case PSN_WIZFINISH:
      return "finish";
    case PSN_QUERYCANCEL:
      return "querycancel";
    default:
      return nullptr;
  }
}

INT_PTR PageProc(HWND page, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // On creation lParam points to the page's own PROPSHEETPAGEW. Its lParam, the page index, is
    // stored in the window because later messages do not bring the structure again.
    auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
    SetWindowLongPtrW(page, DWLP_USER, psp->lParam);
    SheetsAndControlsTest::s_events.push_back("init " + std::to_string(psp->lParam));
    return TRUE;
  }
  if (msg != WM_NOTIFY) return FALSE;
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  const char* name = CodeName(nm->code);
  if (name == nullptr) return FALSE;
  int index = static_cast<int>(GetWindowLongPtrW(page, DWLP_USER));
  SheetsAndControlsTest::s_events.push_back(std::string(name) + " " + std::to_string(index));
  // A reference, so that the refusals counted down below are still spent at the next notification.
  PageScript& p = g_pages[index];
  LRESULT answer = 0;
  if (nm->code == PSN_SETACTIVE && p.buttons != 0) PropSheet_SetWizButtons(nm->hwndFrom, p.buttons);
  // The row has to be read now, while the sheet exists: the test regains control only after
  // PropertySheetW has returned and the buttons are gone.
  if (nm->code == PSN_WIZFINISH) g_rowAtFinish = DescribeWizardRow(nm->hwndFrom);
  // The outer test keeps the count from going below zero; the decrement compares the old value, so
  // 1 gives an answer of 1 and leaves 0. The refusals below work alike, but each notification has
  // its own refusing value: PSNRET_INVALID for apply, -1 for next.
  if (nm->code == PSN_KILLACTIVE && p.refuseKill > 0) answer = p.refuseKill-- > 0;
  if (nm->code == PSN_APPLY && p.refuseApply > 0) answer = p.refuseApply-- > 0 ? PSNRET_INVALID : 0;
  if (nm->code == PSN_WIZNEXT && p.refuseNext > 0) answer = p.refuseNext-- > 0 ? -1 : 0;
  if (nm->code == PSN_QUERYCANCEL && p.refuseCancel > 0) answer = p.refuseCancel-- > 0;
  // A dialog procedure's return value only says that the message was handled; the sheet reads the
  // real answer from DWLP_MSGRESULT. It is written for acceptance too, as 0.
  SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
  return TRUE;
}

// Page i uses template 51 + i and carries i as its lParam, so page 2 is template 53. The header's
// ppsp points into the returned vector, which must therefore live until PropertySheetW returns.
std::vector<PROPSHEETPAGEW> Pages(HINSTANCE res) {
  std::vector<PROPSHEETPAGEW> pages(3);
  for (int i = 0; i < 3; ++i) {
    pages[i].hInstance = res;
    pages[i].pszTemplate = MAKEINTRESOURCEW(static_cast<WORD>(51 + i));
    pages[i].pfnDlgProc = PageProc;
    pages[i].lParam = i;
  }
  return pages;
}

TEST_F(SheetsAndControlsTest, SheetRefusalsKeepThePageAndApplyReachesOnlyCreatedPages) {
  for (auto& p : g_pages) p = PageScript{};
  g_pages[1].refuseKill = 1;
  g_pages[1].refuseApply = 1;
  auto pages = Pages(m_hRes);
  PROPSHEETHEADERW psh;
  psh.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  psh.hInstance = m_hRes;
  // The caption is a string id, not a pointer to text: it is looked up as string 5 in the library
  // given by hInstance.
  psh.pszCaption = MAKEINTRESOURCEW(5);
  psh.nPages = 3;
  psh.ppsp = pages.data();
  // Page 1, then page 3 refused by page 2, back to page 1; OK: page 2 refuses its apply and is
  // shown again; OK once more closes.
  ScriptedUi ui(
      UiScript().SelectPage(1).Type(11, u"x").SelectPage(2).SelectPage(0).Click(IDOK).Click(IDOK));
  EXPECT_EQ(PropertySheetW(&psh), 1);
  // Events number the pages from 0, while the remarks beside them count from 1. The first "kill 1"
  // uses up the only kill refusal, so the second one lets the sheet move on; likewise the second
  // "apply 1" succeeds.
  std::vector<std::string> expected = {
      "init 0", "set 0",                        // start page
      "kill 0", "init 1",  "set 1",             // page 2 made when first shown
      "kill 1",                                 // refused: page 2 stays
      "kill 1", "set 0",                        // back to page 1
      "kill 0", "apply 0", "apply 1", "set 1",  // page 2 invalid: shown, sheet open
      "kill 1", "apply 0", "apply 1"};          // closes; page 3 never applied
  EXPECT_EQ(s_events, expected);
  EXPECT_TRUE(ui.Problems().empty());
  ASSERT_EQ(ui.Dialogs().size(), 1u);
  EXPECT_EQ(ui.Dialogs()[0].caption, u"Sheet caption");
  // All three templates are listed although the third page was never created, as the missing "init
  // 2" shows.
  EXPECT_EQ(ui.Dialogs()[0].pages, (std::vector<int>{51, 52, 53}));
}

TEST_F(SheetsAndControlsTest, SheetCancelAsksTheShownPageAndResetsCreatedOnes) {
  for (auto& p : g_pages) p = PageScript{};
  // Escape and the close box both ask the shown page first. The one refusal is spent on Escape, so
  // the close box ends the sheet.
  g_pages[2].refuseCancel = 1;
  auto pages = Pages(m_hRes);
  PROPSHEETHEADERW psh;
  psh.dwFlags = PSH_PROPSHEETPAGE;
  psh.nPages = 3;
  psh.nStartPage = 2;
  psh.ppsp = pages.data();
  ScriptedUi ui(UiScript().PressKey(VK_ESCAPE).CloseBox());
  EXPECT_EQ(PropertySheetW(&psh), 0);
  // The sheet starts on index 2 and never leaves it, so the other pages are not created and get no
  // reset. Cancelling sends no kill either.
  std::vector<std::string> expected = {"init 2", "set 2", "querycancel 2", "querycancel 2",
                                       "reset 2"};
  EXPECT_EQ(s_events, expected);
}

TEST_F(SheetsAndControlsTest, WizardMovesInOrderRefusesNextAndCancelAndFinishes) {
  for (auto& p : g_pages) p = PageScript{};
  g_pages[0].refuseNext = 1;
  g_pages[0].refuseCancel = 1;
  g_pages[0].buttons = PSWIZB_NEXT | PSWIZB_DISABLEDFINISH;
  g_pages[1].buttons = PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH;
  g_pages[2].buttons = PSWIZB_BACK | PSWIZB_FINISH;
  // The PSH_USEHBM flags make the sheet take bitmap handles instead of resource names. The handles
  // stay the test's own, so it deletes them after the sheet has closed.
  HBITMAP watermark = LoadBitmapW(m_hRes, MAKEINTRESOURCEW(1));
  HBITMAP header = LoadBitmapW(m_hRes, MAKEINTRESOURCEW(1));
  auto pages = Pages(m_hRes);
  PROPSHEETHEADERW psh;
  psh.dwFlags = PSH_WIZARD97 | PSH_WATERMARK | PSH_USEHBMWATERMARK | PSH_HEADER | PSH_USEHBMHEADER |
                PSH_WIZARDHASFINISH | PSH_PROPSHEETPAGE;
  psh.nPages = 3;
  psh.ppsp = pages.data();
  psh.hbmWatermark = watermark;
  psh.hbmHeader = header;
  ScriptedUi ui(UiScript()
                    .Click(ID_WIZNEXT)    // refused: stays on page 1
                    .Click(ID_WIZNEXT)    // page 2
                    .Click(ID_WIZFINISH)  // disabled on page 2: a problem, nothing happens
                    .Click(ID_WIZBACK)    // page 1
                    .PressKey(VK_ESCAPE)  // cancel refused
                    .Click(ID_WIZNEXT)
                    .Click(ID_WIZNEXT)  // page 3
                    .Click(ID_WIZFINISH));
  EXPECT_EQ(PropertySheetW(&psh), 1);
  // A refused next is not followed by a kill; an accepted one is. The second visit to page 1
  // brings "set 1" without "init 1", because the page is kept once made. The click on the disabled
  // Finish leaves no event between "set 1" and "back 1".
  std::vector<std::string> expected = {"init 0",        "set 0",  "next 0",           // refused
                                       "next 0",        "kill 0", "init 1", "set 1",  // to page 2
                                       "back 1",        "kill 1", "set 0",            // back
                                       "querycancel 0",                               // refused
                                       "next 0",        "kill 0", "set 1",  "next 1",
                                       "kill 1",        "init 2", "set 2",  "finish 2"};
  EXPECT_EQ(s_events, expected);
  ASSERT_EQ(ui.Problems().size(), 1u);
  EXPECT_NE(ui.Problems()[0].find("disabled"), std::string::npos);
  EXPECT_TRUE(ui.Dialogs()[0].watermark);
  EXPECT_TRUE(ui.Dialogs()[0].header);
  DeleteObject(watermark);
  DeleteObject(header);
}

TEST_F(SheetsAndControlsTest, OnAWizardsLastPageFinishIsTheDefaultAndEnterFinishes) {
  // Both cases run the same pages and keys; only the flag differs, and with it the row expected on
  // the last page.
  const struct {
    DWORD flags;
    const char* row;
  } cases[] = {
      // Finish has a place of its own: Next stays, disabled and plain.
      {PSH_WIZARDHASFINISH, "< Back, Next > (disabled), Finish [default], Cancel"},
      // Finish takes Next's place.
      {0, "< Back, Finish [default], Cancel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    for (auto& p : g_pages) p = PageScript{};
    g_pages[0].buttons = PSWIZB_NEXT;
    g_pages[1].buttons = PSWIZB_BACK | PSWIZB_NEXT;
    g_pages[2].buttons = PSWIZB_BACK | PSWIZB_FINISH;
    // SetUp runs once per test, not once per case, so the recorded row and events are cleared
    // here.
    g_rowAtFinish.clear();
    s_events.clear();
    auto pages = Pages(m_hRes);
    PROPSHEETHEADERW psh;
    psh.dwFlags = PSH_WIZARD97 | PSH_PROPSHEETPAGE | c.flags;
    psh.nPages = 3;
    psh.ppsp = pages.data();
    // Enter presses the default button: twice Next, to go from page 1 to page 3, then Finish. No
    // steps left afterwards proves that the wizard did not close earlier.
    ScriptedUi ui(UiScript().PressKey(VK_RETURN).PressKey(VK_RETURN).PressKey(VK_RETURN));
    EXPECT_EQ(PropertySheetW(&psh), 1);
    ASSERT_FALSE(s_events.empty());
    EXPECT_EQ(s_events.back(), "finish 2");
    EXPECT_EQ(g_rowAtFinish, c.row);
    EXPECT_EQ(ui.StepsLeft(), 0u);
  }
}

// A three-level tree: A (A1 (A1a, A1b), A2), B (B1 (B1a)).
struct Node {
  const char16_t* text;
  std::vector<Node> children;
};
const std::vector<Node> kTreeNodes = {{u"A", {{u"A1", {{u"A1a", {}}, {u"A1b", {}}}}, {u"A2", {}}}},
                                      {u"B", {{u"B1", {{u"B1a", {}}}}}}};

// Inserts depth first: the handle of each new item becomes the parent of its children, and an
// empty list ends the recursion. TVI_LAST keeps the siblings in the order of the list.
void Insert(HWND tree, HTREEITEM parent, const std::vector<Node>& nodes) {
  for (const Node& n : nodes) {
    TVINSERTSTRUCTW tvis;
    tvis.hParent = parent;
    tvis.hInsertAfter = TVI_LAST;
    tvis.item.mask = TVIF_TEXT;
    // The field is not const because the same structure also serves for reading text back;
    // inserting only reads it.
    tvis.item.pszText = const_cast<LPWSTR>(n.text);
    Insert(tree, TreeView_InsertItem(tree, &tvis), n.children);
  }
}

std::string ItemText(HWND tree, HTREEITEM item) {
  char16_t text[64] = {};
  TVITEMW tvi;
  tvi.mask = TVIF_TEXT;
  tvi.hItem = item;
  tvi.pszText = text;
  tvi.cchTextMax = 64;
  TreeView_GetItem(tree, &tvi);
  return platform::Utf16ToUtf8(text);
}

// Lists a node before its children and the children before the next sibling, with one space per
// level: A1a, two levels down and ticked, becomes "  A1a=1". A null item, as for a leaf's child,
// ends the walk.
void Walk(HWND tree, HTREEITEM item, std::string prefix, std::vector<std::string>& out) {
  for (; item != nullptr; item = TreeView_GetNextSibling(tree, item)) {
    out.push_back(prefix + ItemText(tree, item) + "=" +
                  std::to_string(TreeView_GetCheckState(tree, item)));
    Walk(tree, TreeView_GetChild(tree, item), prefix + " ", out);
  }
}

// As the folder page does: on NM_CLICK, hit-test the click's position and post a note; the
// note reads the state after the tree toggled it.
INT_PTR TreeDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& events = SheetsAndControlsTest::s_events;
  HWND tree = GetDlgItem(dlg, kTree);
  switch (msg) {
    case WM_INITDIALOG:
      Insert(tree, TVI_ROOT, kTreeNodes);
      return TRUE;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lParam);
      if (nm->code != NM_CLICK) return FALSE;
      DWORD pos = GetMessagePos();
      TVHITTESTINFO ht;
      // The position packs two signed 16-bit screen coordinates. Without the SHORT casts, a point
      // left of or above the primary screen would turn into a large positive number.
      ht.pt = POINT{static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
      // The hit test expects coordinates relative to the tree, not to the screen.
      ScreenToClient(tree, &ht.pt);
      HTREEITEM item = TreeView_HitTest(tree, &ht);
      if (item == nullptr) return FALSE;
      events.push_back("click " + ItemText(tree, item) + " " +
                       ((ht.flags & TVHT_ONITEMSTATEICON) ? "box" : "label") + " " +
                       std::to_string(TreeView_GetCheckState(tree, item)));
      if (ht.flags & TVHT_ONITEMSTATEICON) {
        // Posted, not sent: a sent message would be handled at once, before the tree has toggled
        // the box, and would read the old state again.
        PostMessageW(dlg, kCheckClicked, reinterpret_cast<WPARAM>(tree),
                     reinterpret_cast<LPARAM>(item));
      }
      return FALSE;
    }
    case kCheckClicked: {
      auto item = reinterpret_cast<HTREEITEM>(lParam);
      events.push_back("now " + ItemText(tree, item) + " " +
                       std::to_string(TreeView_GetCheckState(tree, item)));
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // The final states are read before the dialog ends, since the tree is destroyed with it.
        Walk(tree, TreeView_GetRoot(tree), "", events);
        EndDialog(dlg, IDOK);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

TEST_F(SheetsAndControlsTest, TreeClickNotifiesBeforeTheBoxTogglesAndAWalkReachesEveryLevel) {
  // Every item by its path, the deepest ones through collapsed parents; one label click.
  UiScript script;
  // A path gives the index at each level: {0, 0, 1} is A, then A1, then A1b. The eight paths cover
  // each node of kTreeNodes once, parents first.
  for (std::vector<int> path : std::vector<std::vector<int>>{
           {0}, {0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1}, {1}, {1, 0}, {1, 0, 0}}) {
    script.ClickTreeItem(kTree, path);
  }
  // The false asks for the label instead of the box. The box click after it is the second one on
  // A1b, which is why that item alone ends unticked.
  script.ClickTreeItem(kTree, {0, 0, 1}, false).ClickTreeItem(kTree, {0, 0, 1}).Click(IDOK);
  ScriptedUi ui(script);
  EXPECT_EQ(DialogBoxParamW(m_hRes, MAKEINTRESOURCEW(54), nullptr, TreeDlgProc, 0), IDOK);
  EXPECT_TRUE(ui.Problems().empty());
  std::vector<std::string> expected;
  for (const char* name : {"A", "A1", "A1a", "A1b", "A2", "B", "B1", "B1a"}) {
    expected.push_back(std::string("click ") + name + " box 0");  // NM_CLICK sees the old state
    expected.push_back(std::string("now ") + name + " 1");
  }
  expected.push_back("click A1b label 1");  // a label click toggles nothing
  expected.push_back("click A1b box 1");
  expected.push_back("now A1b 0");
  for (const char* line :
       {"A=1", " A1=1", "  A1a=1", "  A1b=0", " A2=1", "B=1", " B1=1", "  B1a=1"}) {
    expected.push_back(line);
  }
  EXPECT_EQ(s_events, expected);
  // The record lists the tree as it was shown: every item with its depth.
  const auto shown = ui.Dialogs()[0].controls[0];
  EXPECT_EQ(shown.items.size(), 8u);
  EXPECT_EQ(shown.levels, (std::vector<int>{0, 1, 2, 2, 1, 0, 1, 2}));
}

// A date picked in local time and read back, stored as UTC the way the dates page does.
struct DateResult {
  // The date arrives by two ways: this one from the change notification, the other read from the
  // picker on OK and converted to UTC.
  SYSTEMTIME notified{};
  FILETIME utc{};
};
DateResult g_date;

INT_PTR DateDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_NOTIFY:
      if (reinterpret_cast<NMHDR*>(lParam)->code == DTN_DATETIMECHANGE) {
        g_date.notified = reinterpret_cast<NMDATETIMECHANGE*>(lParam)->st;
      }
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        SYSTEMTIME local{};
        DateTime_GetSystemtime(GetDlgItem(dlg, kPicker), &local);
        // The picker's date carries no time zone. It is first packed into a FILETIME still in
        // local time, and only the next call shifts it to UTC.
        FILETIME localFt;
        SystemTimeToFileTime(&local, &localFt);
        LocalFileTimeToFileTime(&localFt, &g_date.utc);
        EndDialog(dlg, IDOK);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

// Zero-padded fields of fixed width let a plain string comparison check the whole instant.
std::string UtcText(const FILETIME& ft) {
  SYSTEMTIME t;
  FileTimeToSystemTime(&ft, &t);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond);
  return buffer;
}

TEST_F(SheetsAndControlsTest, DatePickerRoundTripAcrossTheDaylightSavingChange) {
  // Central Europe: summer time begins on 2024-03-31 at 02:00 local time.
  const char* oldTz = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer from getenv; afterwards that pointer is only
  // tested for null.
  std::string saved = oldTz != nullptr ? oldTz : "";
  // In this notation CET is one hour ahead of UTC. Summer time runs from the last Sunday of March,
  // at the default hour of 02:00, to the last Sunday of October at 03:00.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  struct Case {
    int day, hour, minute, second;
    const char* utc;
  };
  // The offset must be the one in force at the picked time: midnight on the 31st loses one hour
  // and falls on the 30th, while 23:59:59 the same day loses two and gives 21:59:59.
  for (const Case& c : {Case{31, 0, 0, 0, "2024-03-30 23:00:00"},        // start of day, winter
                        Case{31, 23, 59, 59, "2024-03-31 21:59:59"},     // end of day, summer
                        Case{30, 23, 59, 59, "2024-03-30 22:59:59"}}) {  // the day before
    SCOPED_TRACE(c.utc);
    g_date = DateResult{};
    ScriptedUi ui(
        UiScript().SetDate(kPicker, 2024, 3, c.day, c.hour, c.minute, c.second).Click(IDOK));
    EXPECT_EQ(DialogBoxParamW(m_hRes, MAKEINTRESOURCEW(55), nullptr, DateDlgProc, 0), IDOK);
    EXPECT_EQ(g_date.notified.wDay, c.day);
    EXPECT_EQ(UtcText(g_date.utc), c.utc);
    // Back again: UTC to local into the picker and out gives the same instant.
    FILETIME local;
    FileTimeToLocalFileTime(&g_date.utc, &local);
    SYSTEMTIME shown;
    FileTimeToSystemTime(&local, &shown);
    EXPECT_EQ(shown.wDay, c.day);
    EXPECT_EQ(shown.wHour, c.hour);
  }
  // A variable that was not set is removed again rather than left empty. The checks in the loop
  // are EXPECTs, so a failed one still reaches this restoring of the process-wide zone.
  if (oldTz != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST_F(SheetsAndControlsTest, PickersTakeTheScriptsPathOrCancel) {
  // The paths are used up in order: the first by the save dialog, the second by the folder
  // browser.
  ScriptedUi ui(UiScript().ChoosePath(u"D:\\Export\\mail").ChoosePath(u"E:\\Archive\\"));
  char16_t file[260] = u"message";
  OPENFILENAMEW ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = 260;
  // Given without its dot, and added because the chosen path has no extension of its own.
  ofn.lpstrDefExt = u"msg";
  ASSERT_TRUE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"D:\\Export\\mail.msg");
  // The folder part "D:\Export\" is 10 characters long, so the name starts at 10; "mail" and the
  // dot take 10 to 14, and the extension starts at 15.
  EXPECT_EQ(ofn.nFileOffset, 10);
  EXPECT_EQ(ofn.nFileExtension, 15);
  char16_t name[260];
  BROWSEINFOW bi;
  bi.pszDisplayName = name;
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  ASSERT_NE(pidl, nullptr);
  char16_t path[260];
  ASSERT_TRUE(SHGetPathFromIDListW(pidl, path));
  EXPECT_EQ(std::u16string(path), u"E:\\Archive\\");
  // The display name is only the last folder, without the trailing backslash that the full path
  // keeps.
  EXPECT_EQ(std::u16string(name), u"Archive");
  // The id list belongs to the caller, who has to free it.
  ILFree(pidl);
  EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);  // no step left: cancelled
  // The cancelled call is recorded too, as the third entry, marked as answered by default rather
  // than by the script.
  ASSERT_EQ(ui.Pickers().size(), 3u);
  EXPECT_TRUE(ui.Pickers()[2].defaultAnswer);
}

}  // namespace
