// The edit box of a bar laid out on the explorer's window: its "RichEdit20W" window made where a
// CBT hook of the thread sees it, its place on the screen, the typed text taken on Enter and on
// leaving the box, and the window going with the bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Office/CommandBarObjects.h"
#include "Platform/Win32/Hooks.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/ThreadId.h"
#include "Platform/Win32/Windows.h"

namespace platform::office {
namespace {

using namespace Office;

// The fixture ties a CommandBarsObject to a real top-level window and gives it one visible bar
// without a name. Tests add controls to that bar, take the HWND of an edit box from FindEditBox,
// and compare what the control reports with what Win32 says about the window. The explorer window
// is handed over before any bar exists and is destroyed only after the bar objects are released.
VARIANT Kind(long type) {
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = type;
  return v;
}

std::vector<std::u16string> g_created;  // class names the hook saw, this thread only

LRESULT RecordCreation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
    g_created.push_back(create->lpcs->lpszClass);
  }
  // Passing the call on also supplies the return value; a nonzero one from a CBT hook would stop
  // the window from being created.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

class EditBoxWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = u"EditBoxWindowTestExplorer";
    RegisterClassExW(&wc);
    // Placed away from the screen's corner, so that client and screen coordinates differ and a
    // mix-up between them shows.
    m_explorer = CreateWindowExW(0, u"EditBoxWindowTestExplorer", u"Inbox", 0, 100, 50, 800, 600,
                                 nullptr, nullptr, nullptr, nullptr);
    m_bars->SetHostWindow(m_explorer);
    VARIANT none;
    none.vt = VT_EMPTY;
    CommandBar* bar = nullptr;
    ASSERT_EQ(m_bars->Add(none, none, none, none, &bar), S_OK);
    m_bar = ComPtr<CommandBar>(bar);
    m_bar->put_Visible(VARIANT_TRUE);
    CommandBarControls* controls = nullptr;
    m_bar->get_Controls(&controls);
    m_controls = ComPtr<CommandBarControls>(controls);
  }
  void TearDown() override {
    // The bars were given m_explorer as their host, so they are let go while that window still
    // exists.
    m_bar.Reset();
    m_controls.Reset();
    m_bars.Reset();
    DestroyWindow(m_explorer);
  }
  ComPtr<CommandBarComboBox> AddEdit(CommandBarControls* where) {
    VARIANT none;
    none.vt = VT_EMPTY;
    CommandBarControl* control = nullptr;
    EXPECT_EQ(where->Add(Kind(msoControlEdit), none, none, none, none, &control), S_OK);
    void* edit = nullptr;
    control->QueryInterface(IID__CommandBarComboBox, &edit);
    // Drops the reference from Add; the one from QueryInterface is left for the returned pointer.
    control->Release();
    // The void pointer is first turned back into the CommandBarControl it is taken to hold and
    // only then cast down, since a direct cast from void* would skip any pointer adjustment
    // between the two classes.
    return ComPtr<CommandBarComboBox>(
        static_cast<CommandBarComboBox*>(static_cast<CommandBarControl*>(edit)));
  }
  void AddButton() {
    VARIANT none;
    none.vt = VT_EMPTY;
    CommandBarControl* control = nullptr;
    EXPECT_EQ(m_controls->Add(Kind(msoControlButton), none, none, none, none, &control), S_OK);
    // Gives up the caller's reference only. The button stays in the bar and still takes up width
    // in the layout.
    control->Release();
  }

  HWND m_explorer = nullptr;
  ComPtr<CommandBarsObject> m_bars = MakeCom<CommandBarsObject>();
  ComPtr<CommandBar> m_bar;
  ComPtr<CommandBarControls> m_controls;
};

TEST_F(EditBoxWindowTest, TheBoxGetsAWindowInTheExplorerWhereTheHookSeesIt) {
  AddButton();
  AddButton();
  g_created.clear();
  // Hooked around AddEdit alone, so the explorer's own window and the buttons are not recorded and
  // the list must hold exactly one name.
  HHOOK hook = SetWindowsHookExW(WH_CBT, RecordCreation, nullptr, GetCurrentThreadId());
  auto edit = AddEdit(m_controls.get());
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(g_created, std::vector<std::u16string>{u"RichEdit20W"});
  auto found = m_bars->FindEditBox();
  ASSERT_TRUE(found && found->window);
  HWND window = found->window;
  EXPECT_TRUE(IsChild(m_explorer, window));

  // Two buttons before it: the box starts two button widths into the bar.
  POINT origin{0, 0};
  ClientToScreen(m_explorer, &origin);
  // Each button is 50 wide, so the box begins at 100 from the client area's left edge, in screen
  // coordinates.
  EXPECT_EQ(edit->GetLeft(), origin.x + 100);
  EXPECT_EQ(edit->GetTop(), origin.y);
  EXPECT_EQ(edit->GetHeight(), 22);
  // Doubles the default 100 to 200; the window must already have the new size when its rectangle
  // is read next.
  edit->put_Width(2 * edit->GetWidth());
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(window, &rect));
  EXPECT_EQ(rect.left, edit->GetLeft());
  EXPECT_EQ(rect.right - rect.left, 200);
  EXPECT_EQ(rect.bottom - rect.top, 22);

  // The box's centre lies inside its window, as the add-in's search for it expects.
  int x = edit->GetLeft() + edit->GetWidth() / 2, y = edit->GetTop() + edit->GetHeight() / 2;
  // With width 200 and height 22, the centre is 200 right of and 11 below the client origin,
  // between the edges at 100 and 300 and at 0 and 22.
  EXPECT_TRUE(rect.left < x && x < rect.right && rect.top < y && y < rect.bottom);

  m_bar->Delete();
  // The window goes although edit still holds a reference to the control.
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(EditBoxWindowTest, TypedTextBecomesTheBoxTextOnEnterOrWhenTheBoxIsLeft) {
  auto edit = AddEdit(m_controls.get());
  HWND window = m_bars->FindEditBox()->window;
  ASSERT_EQ(edit->SetFocus(), S_OK);
  EXPECT_EQ(GetFocus(), window);
  // Changes the window's text only, as typing does; the control's own text must lag behind until
  // Enter.
  SetWindowTextW(window, u"budget");
  EXPECT_EQ(edit->GetText(), u"");  // still being typed
  // SendMessageW returns after the message has been handled, so the text can be checked at once.
  SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(edit->GetText(), u"budget");
  // A different word, so that the text taken on Enter cannot pass for the one taken when the focus
  // moves away.
  SetWindowTextW(window, u"report");
  SetFocus(m_explorer);
  EXPECT_EQ(edit->GetText(), u"report");
}

TEST_F(EditBoxWindowTest, ABoxInsideAPopupHasNoWindowAndNoPlace) {
  VARIANT none;
  none.vt = VT_EMPTY;
  CommandBarControl* popup = nullptr;
  ASSERT_EQ(m_controls->Add(Kind(msoControlPopup), none, none, none, none, &popup), S_OK);
  CommandBarControls* inside = nullptr;
  static_cast<CommandBarPopup*>(popup)->get_Controls(&inside);
  auto edit = AddEdit(inside);
  // A box laid out on the bar would report a height of 22 and a left edge in screen coordinates;
  // zeros mean it has no place.
  EXPECT_EQ(edit->GetLeft(), 0);
  EXPECT_EQ(edit->GetHeight(), 0);
  // Succeeds even though there is no window to receive the focus.
  EXPECT_EQ(edit->SetFocus(), S_OK);
  // These two raw pointers were never put in a ComPtr, so their references are released by hand.
  inside->Release();
  popup->Release();
}

}  // namespace
}  // namespace platform::office
