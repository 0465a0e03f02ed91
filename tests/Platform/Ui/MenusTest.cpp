// Menus and accelerators: loaded from a resource library, a window's menu bar and system menu
// chosen from by the scripted user (answers files too), pop-up menus, the main window's loop with
// accelerators, and menus in pictures.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Ui/ControlPainter.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/MenuPainter.h"
#include "Platform/Ui/Menus.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Ui/WindowLoop.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"
#include "tests/Support/TestRoot.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::ScriptedUi;
using platform::ui::UiScript;

// Loads menu 109 and accelerator table 109 from a resource folder and uses them in a dialog, as
// pop-up menus and in a window with its own message loop, while a scripted user chooses. The
// window procedures note the commands they get, and the tests compare those with the problems,
// menus and dialogs that ScriptedUi recorded. Many expectations rest on the layout here: Exit is
// 105, About is 104 and the default, and Old is 106 and grayed. The last test reads single pixels
// of a drawn menu bar.
constexpr const char* kMenus =
    "# the test program's menus\n"
    "menu 109\n"
    "  popup \"&File\"\n"
    "    item 105 \"E&xit\"\n"
    "  end\n"
    "  popup \"&Help\"\n"
    "    item 104 \"&About ...\\tAlt+?\" default\n"
    "    separator\n"
    "    item 106 \"&Old\" grayed\n"
    "  end\n"
    "end\n"
    "menu 110\n"
    "  item 1 \"Broken\n"
    "end\n";

// Virtual key 112 is VK_F1. All three entries ask for Alt, so the same keys without it give no
// command.
constexpr const char* kAccelerators =
    "accelerators 109\n"
    "  \"?\" 104 alt\n"
    "  \"/\" 104 alt\n"
    "  vk 112 105 alt\n"
    "end\n";

class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path dir = root.path() / "res" / "MenuTestRes";
    fs::create_directories(dir);
    std::ofstream(dir / "menus.txt") << kMenus;
    std::ofstream(dir / "accelerators.txt") << kAccelerators;
    std::ofstream(dir / "dialogs.txt") << "dialog 40 \"Menus\" 0 0 200 100\n"
                                          "  defbutton 1 \"OK\" 10 60 50 14\n"
                                          "end\n";
    platform::ui::AddResourceSearchFolder(root.path() / "res");
    // The name has no extension here, and the folder is found all the same.
    hRes = LoadLibraryW(u"MenuTestRes");
    ASSERT_NE(hRes, nullptr);
  }
  void TearDown() override { FreeLibrary(hRes); }

  tamber::test::TestRoot root;
  HINSTANCE hRes = nullptr;
};

TEST_F(MenusTest, LoadedMenuHasItsPopupsAndStatesAndEndsWithDestroy) {
  // Menu 110 in the same file cannot be read; 109 loads in spite of it.
  HMENU menu = LoadMenuW(hRes, MAKEINTRESOURCEW(109));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(-1)) << "a pop-up item has no command";
  HMENU help = GetSubMenu(menu, 1);
  ASSERT_NE(help, nullptr);
  char16_t text[32];
  // Six characters for "&About", one space, three dots, a tab and five for "Alt+?" make 16.
  EXPECT_EQ(GetMenuStringW(menu, 104, text, 32, MF_BYCOMMAND), 16) << "found inside its pop-up";
  EXPECT_EQ(std::u16string(text), u"&About ...\tAlt+?");
  EXPECT_EQ(GetMenuDefaultItem(help, FALSE, 0), 104u);
  EXPECT_NE(GetMenuState(menu, 106, MF_BYCOMMAND) & MF_GRAYED, 0u);
  // The answer is the state before the call, so enabling a grayed item returns MF_GRAYED; the next
  // line reads the new state.
  EXPECT_EQ(EnableMenuItem(menu, 106, MF_ENABLED), static_cast<DWORD>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(menu, 106, MF_BYCOMMAND) & MF_GRAYED, 0u);
  // A separator has no command to be found by, so it is asked for by position, in the Help menu
  // itself.
  EXPECT_NE(GetMenuState(help, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
  EXPECT_EQ(EnableMenuItem(menu, 999, MF_GRAYED), static_cast<DWORD>(-1));

  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_EQ(GetMenuItemCount(help), -1) << "the pop-up menus go with their menu";
  EXPECT_FALSE(DestroyMenu(menu));

  EXPECT_EQ(LoadMenuW(hRes, MAKEINTRESOURCEW(110)), nullptr) << "an unclosed quote";
  EXPECT_EQ(LoadMenuW(hRes, MAKEINTRESOURCEW(111)), nullptr);
  EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(109)), nullptr);
}

// A dialog that adds an item to its system menu and has a menu bar, recording the commands.
struct MenuDialog {
  // Has no object of its own: the MenuDialog comes in as the lParam of WM_INITDIALOG and is kept
  // in DWLP_USER for the messages after it.
  static INT_PTR Proc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<MenuDialog*>(GetWindowLongPtrW(hDlg, DWLP_USER));
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
      // The value read at the top was taken before the pointer was stored, so it has to be set
      // again here.
      self = reinterpret_cast<MenuDialog*>(lParam);
      // FALSE asks for this window's own copy, which may be changed. Items are appended at its
      // end, where the test looks for About Test.
      HMENU system = GetSystemMenu(hDlg, FALSE);
      AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(system, MF_STRING, 16, u"&About Test...");
      self->bar = LoadMenuW(self->hRes, MAKEINTRESOURCEW(109));
      SetMenu(hDlg, self->bar);
      return TRUE;
    }
    // Messages can arrive before WM_INITDIALOG, when there is no object yet to record them.
    if (self == nullptr) return FALSE;
    if (message == WM_SYSCOMMAND) {
      self->sysCommands.push_back(static_cast<UINT>(wParam));
      // Windows uses the low four bits of a system command itself, so they are masked off. Command
      // 16 is kept as handled; for SC_CLOSE, 0xF060, this gives FALSE, and the default turns it
      // into IDCANCEL.
      return (wParam & 0xFFF0) == 16;  // the others keep their default effect
    }
    if (message == WM_COMMAND) {
      self->commands.push_back(LOWORD(wParam));
      // Exit and Cancel end the dialog with their own number; other commands, such as 104, are
      // only noted, and the script goes on.
      if (LOWORD(wParam) == 105 || LOWORD(wParam) == IDCANCEL) EndDialog(hDlg, LOWORD(wParam));
      return TRUE;
    }
    return FALSE;
  }
  ~MenuDialog() { DestroyMenu(bar); }

  HINSTANCE hRes = nullptr;
  HMENU bar = nullptr;
  std::vector<UINT> sysCommands;
  std::vector<UINT> commands;
};

TEST_F(MenusTest, AnswersFilePicksFromTheSystemMenuAndTheMenuBar) {
  const fs::path answers = root.path() / "answers.txt";
  // 61536 is 0xF060, SC_CLOSE. It has to be the last line, since it ends the dialog.
  std::ofstream(answers) << "sysmenu 16\nmenu 106\nmenu 999\nmenu 104\nsysmenu 61536\n";
  std::string error;
  auto script = UiScript::FromAnswersFile(answers, error);
  ASSERT_TRUE(script.has_value()) << error;
  ScriptedUi ui(*script);
  MenuDialog dialog;
  dialog.hRes = hRes;
  EXPECT_EQ(DialogBoxParamW(hRes, MAKEINTRESOURCEW(40), nullptr, MenuDialog::Proc,
                            reinterpret_cast<LPARAM>(&dialog)),
            IDCANCEL)
      << "the system menu's Close cancels the dialog";
  EXPECT_EQ(dialog.sysCommands, (std::vector<UINT>{16, SC_CLOSE}));
  // Only 104 was chosen in the menu bar; IDCANCEL follows from the system menu's Close.
  EXPECT_EQ(dialog.commands, (std::vector<UINT>{104, IDCANCEL}))
      << "the grayed and the missing item sent nothing";
  ASSERT_EQ(ui.Problems().size(), 2u);
  EXPECT_NE(ui.Problems()[0].find("disabled"), std::string::npos);
  EXPECT_NE(ui.Problems()[1].find("no such item"), std::string::npos);

  // Kept in a local so that the reference to its first entry stays valid below.
  const auto dialogs = ui.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  const auto& shown = dialogs[0];
  ASSERT_FALSE(shown.systemMenu.empty());
  EXPECT_EQ(shown.systemMenu.back().command, 16u);
  EXPECT_EQ(shown.systemMenu.back().text, u"&About Test...");
  // The tree is recorded as a flat list: each pop-up is followed by its items, one level deeper.
  // About, at index 3, is therefore on level 1 under Help.
  ASSERT_EQ(shown.menuBar.size(), 6u) << "File, Exit, Help, About, separator, Old";
  EXPECT_EQ(shown.menuBar[2].text, u"&Help");
  EXPECT_EQ(shown.menuBar[3].level, 1);
  EXPECT_NE(shown.menuBar[3].flags & MF_DEFAULT, 0u);
}

TEST_F(MenusTest, APopupMenuTakesTheScriptsChoiceOrClosesUnchosen) {
  // One step for each of the first three pop-ups below: an item that can be chosen, a grayed one,
  // and a click that no menu can use.
  ScriptedUi ui{UiScript().ChooseMenu(105).ChooseMenu(106).Click(1)};
  HMENU menu = LoadMenuW(hRes, MAKEINTRESOURCEW(109));
  HMENU file = GetSubMenu(menu, 0);
  HMENU help = GetSubMenu(menu, 1);
  WNDCLASSEXW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"MenuOwner";
  RegisterClassExW(&wc);
  HWND owner = CreateWindowExW(0, u"MenuOwner", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr, nullptr);
  // With TPM_RETURNCMD the result is the command itself, and 0 means that nothing was chosen.
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD | TPM_NONOTIFY, 5, 5, 0, owner, nullptr), 105);
  EXPECT_EQ(TrackPopupMenu(help, TPM_RETURNCMD, 5, 5, 0, owner, nullptr), 0)
      << "the grayed item cannot be chosen";
  EXPECT_EQ(TrackPopupMenu(help, 0, 5, 5, 0, owner, nullptr), FALSE)
      << "the next step is a click, meant for something else: closed unchosen";
  EXPECT_EQ(ui.StepsLeft(), 1u) << "the click stays for whatever it is meant for";
  ASSERT_EQ(ui.Menus().size(), 3u);
  EXPECT_EQ(ui.Menus()[0].chosen, 105u);
  EXPECT_EQ(ui.Menus()[1].chosen, 0u);
  EXPECT_EQ(ui.Menus()[2].items.size(), 3u);
  // One for the grayed item, one for the menu that found a click as its next step.
  EXPECT_EQ(ui.Problems().size(), 2u);
  // Without TPM_RETURNCMD the choice reaches the owner as a posted command.
  ScriptedUi next{UiScript().ChooseMenu(104)};
  // The first ScriptedUi still exists with its click unplayed, yet the newer one is asked. Here
  // the result says only that an item was chosen, not which.
  EXPECT_EQ(TrackPopupMenu(help, TPM_RIGHTBUTTON, 5, 5, 0, owner, nullptr), TRUE);
  MSG msg{};
  // The command is posted, not sent, so it waits in the queue until it is fetched.
  ASSERT_TRUE(PeekMessageW(&msg, owner, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_COMMAND);
  EXPECT_EQ(LOWORD(msg.wParam), 104);
  DestroyWindow(owner);
  DestroyMenu(menu);
}

// The program's own window with its menu bar, accelerators and loop, as the launcher has them.
struct MainWindow {
  // Notes each command with its source, the high word: 1 for an accelerator, 0 for a menu.
  // Everything else, closing included, is left to DefWindowProcW.
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
      Commands().push_back({LOWORD(wParam), HIWORD(wParam)});
      return 0;
    }
    if (message == WM_DESTROY) {
      // The exit code comes back as the result of RunMessageLoop, which is how the test knows that
      // the loop ended through this window.
      PostQuitMessage(7);
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  static std::vector<std::pair<WORD, WORD>>& Commands() {
    // One list for the whole program, as Proc has no object to keep it in. It outlives a test, so
    // the test clears it first.
    static std::vector<std::pair<WORD, WORD>> commands;
    return commands;
  }
};

TEST_F(MenusTest, TheMainWindowsLoopPlaysMenusAndAcceleratorKeysUntilTheCloseBox) {
  MainWindow::Commands().clear();
  // Alt+F4 is not in the accelerator table, so it takes the default way: the window closes,
  // WM_DESTROY posts the quit message and the loop ends. It must be the last step.
  ScriptedUi ui{UiScript()
                    .PressAltChar(u'?')
                    .PressAltChar(u'x')
                    .ChooseMenu(105)
                    .PressKey(VK_F1)
                    .PressAltKey(VK_F4)};
  WNDCLASSEXW wc{};
  wc.lpfnWndProc = MainWindow::Proc;
  wc.lpszClassName = u"MenuMainWindow";
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(0, u"MenuMainWindow", u"Main", WS_OVERLAPPED | WS_SYSMENU, 0, 0,
                              300, 200, nullptr, nullptr, nullptr, nullptr);
  HMENU menu = LoadMenuW(hRes, MAKEINTRESOURCEW(109));
  SetMenu(hwnd, menu);
  HACCEL accelerators = LoadAcceleratorsW(hRes, MAKEINTRESOURCEW(109));
  ASSERT_NE(accelerators, nullptr);
  // Loading the same table again gives the same handle, not a second table.
  EXPECT_EQ(LoadAcceleratorsW(hRes, MAKEINTRESOURCEW(109)), accelerators);

  // A picture of the window shows its menu bar above the client area.
  const fs::path picture = root.path() / "main.png";
  // The pictures are taken before the loop runs, because the window no longer exists when it
  // returns.
  ASSERT_TRUE(SaveWindowToPng(hwnd, picture));
  ASSERT_TRUE(platform::ui::SaveMenuToPng(GetSubMenu(menu, 1), root.path() / "help.png"));
  EXPECT_GT(fs::file_size(root.path() / "help.png"), 0u);

  EXPECT_EQ(platform::ui::RunMessageLoop(hwnd, accelerators), 7) << "Alt+F4 closed the window";
  EXPECT_FALSE(IsWindow(hwnd));
  // Had Exit come through the accelerators, its second number would be 1. F1 is in the table for
  // 105, but only with Alt.
  const std::vector<std::pair<WORD, WORD>> expected{{104, 1}, {105, 0}};
  EXPECT_EQ(MainWindow::Commands(), expected)
      << "Alt+? through the accelerators (code 1), Exit chosen in the menu (code 0); Alt+x and "
         "F1 without Alt match nothing";
  EXPECT_EQ(ui.StepsLeft(), 0u);
  DestroyMenu(menu);
}

TEST_F(MenusTest, APictureOfAWindowDrawsItsMenuBarAboveTheClientArea) {
  WNDCLASSEXW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"MenuPictureWindow";
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(0, u"MenuPictureWindow", u"", WS_OVERLAPPED, 0, 0, 120, 50, nullptr,
                              nullptr, nullptr, nullptr);
  HDC client = platform::gdi::RenderWindow(hwnd, nullptr);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(platform::ui::AddMenuBar(hwnd, client), nullptr) << "no menu bar, nothing to add";
  HMENU menu = LoadMenuW(hRes, MAKEINTRESOURCEW(109));
  SetMenu(hwnd, menu);
  // Gives a new, taller picture and leaves client as it was, so both have to be deleted at the
  // end.
  HDC framed = platform::ui::AddMenuBar(hwnd, client);
  ASSERT_NE(framed, nullptr);
  RECT box;
  // Nothing has been clipped, so the clip box is the size of the whole picture: the client area of
  // 120 by 50 with the bar's height added.
  GetClipBox(framed, &box);
  EXPECT_EQ(box.bottom - box.top, 50 + platform::ui::kMenuBarHeight);
  EXPECT_EQ(box.right - box.left, 120);
  // The bar's face, its bottom line, and dark pixels of the first item's text.
  EXPECT_EQ(GetPixel(framed, 115, 2), RGB(240, 240, 240));
  EXPECT_EQ(GetPixel(framed, 115, platform::ui::kMenuBarHeight - 1), RGB(200, 200, 200));
  bool text = false;
  for (int x = 0; x < 40 && !text; ++x) {
    for (int y = 2; y < platform::ui::kMenuBarHeight - 2 && !text; ++y) {
      text = GetRValue(GetPixel(framed, x, y)) < 100;
    }
  }
  EXPECT_TRUE(text) << "\"File\" is written on the bar";
  DeleteDC(framed);
  DeleteDC(client);
  DestroyWindow(hwnd);
  DestroyMenu(menu);
}

}  // namespace
