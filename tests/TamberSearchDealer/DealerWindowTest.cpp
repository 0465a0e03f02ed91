// The launcher's window as a user (an answers file) drives it: the menu bar, the keys of the
// about box, the about box itself, Exit, and the window's picture with its menu bar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Ui/ControlPainter.h"
#include "Platform/Ui/DialogUnits.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchDealer/CDealerWindow.h"
#include "tests/Support/TestRoot.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::ScriptedUi;
using platform::ui::UiScript;

TEST(DealerWindowTest, MenuAndKeysOpenTheAboutBoxAndExitEndsTheLoop) {
  tamber::test::TestRoot root;
  platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
  const fs::path answers = root.path() / "answers.txt";
  std::ofstream(answers) << "# the launcher's window\n"
                            "menu 104\nclick 1\n"
                            "key alt+?\nkey escape\n"
                            "key alt+/\nclick 1\n"
                            "key ?\n"
                            "menu 105\n";
  std::string error;
  auto script = UiScript::FromAnswersFile(answers, error);
  ASSERT_FALSE(script.has_value()) << "a key without Alt is only enter, escape or f1..f12";
  std::ofstream(answers, std::ios::trunc) << "menu 104\nclick 1\n"
                                             "key alt+?\nkey escape\n"
                                             "key alt+/\nclick 1\n"
                                             "key alt+x\n"
                                             "menu 105\n";
  script = UiScript::FromAnswersFile(answers, error);
  ASSERT_TRUE(script.has_value()) << error;
  ScriptedUi ui(*script);

  CDealerWindow window;
  ASSERT_TRUE(window.Create(SW_SHOWNORMAL));
  HWND hWnd = window.GetSafeHwnd();
  char16_t title[64] = {};
  GetWindowTextW(hWnd, title, 64);
  EXPECT_EQ(std::u16string(title), u"TamberSearchDealer");
  EXPECT_EQ(platform::WindowClassName(hWnd), u"TAMBERSEARCHDEALER");
  ASSERT_NE(GetMenu(hWnd), nullptr);

  // The picture shows the caption and the menu bar above the window's client area.
  MoveWindow(hWnd, 0, 0, 400, 300, TRUE);
  const fs::path picture = root.path() / "dealer.png";
  ASSERT_TRUE(SaveWindowToPng(hWnd, picture));
  RECT client;
  GetClientRect(hWnd, &client);
  std::ifstream png(picture, std::ios::binary);
  unsigned char header[24] = {};
  png.read(reinterpret_cast<char*>(header), 24);
  const int height = (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23];
  // The menu bar (20 pixels) and the caption bar with its border (24 + 1) above the client area.
  EXPECT_EQ(height, client.bottom - client.top + 20 + 25);

  EXPECT_EQ(window.Run(), 0);
  EXPECT_FALSE(IsWindow(hWnd)) << "Exit destroyed the window";
  const auto dialogs = ui.Dialogs();
  ASSERT_EQ(dialogs.size(), 3u) << "the menu, Alt+? and Alt+/ each opened the about box";
  for (const auto& dialog : dialogs) {
    EXPECT_EQ(dialog.templateId, CDealerWindow::IDD_ABOUTBOX);
    EXPECT_EQ(dialog.caption, u"About");
  }
  EXPECT_EQ(dialogs[1].result, IDCANCEL);
  EXPECT_EQ(ui.StepsLeft(), 0u);
  EXPECT_TRUE(ui.Problems().empty());
}

// How many pixels of |picture| inside |area| have the blue of the launcher's globe icon.
int GlobePixels(const fs::path& picture, RECT area) {
  auto bitmap = static_cast<HBITMAP>(
      LoadImageW(nullptr, picture.u16string().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  if (bitmap == nullptr) return -1;
  HDC screen = CreateSurfaceDC(1, 1);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      count += std::abs(GetRValue(c) - 30) < 12 && std::abs(GetGValue(c) - 90) < 12 &&
               std::abs(GetBValue(c) - 200) < 12;
    }
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteDC(screen);
  DeleteObject(bitmap);
  return count;
}

// The window shows as its start asks (the tray program starts the launcher hidden), its class
// carries the launcher's icons, the small one leads its caption, and the about box shows the
// large one.
TEST(DealerWindowTest, ItsIconsComeFromItsLibraryAndItShowsAsItsStartAsks) {
  tamber::test::TestRoot root;
  platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
  const fs::path pictures = root.path() / "pictures";
  fs::create_directories(pictures);
  setenv("TAMBER_SNAPSHOT_DIR", pictures.c_str(), 1);
  ScriptedUi ui(UiScript()
                    .ChooseMenu(CDealerWindow::IDM_ABOUT)
                    .Click(IDOK)
                    .ChooseMenu(CDealerWindow::IDM_EXIT));
  CDealerWindow window;
  ASSERT_TRUE(window.Create(SW_SHOWNORMAL));
  HWND hWnd = window.GetSafeHwnd();
  auto small = reinterpret_cast<HBITMAP>(SendMessageW(hWnd, WM_GETICON, ICON_SMALL2, 0));
  ASSERT_NE(small, nullptr) << "the class's small icon";
  BITMAP bm{};
  GetObjectW(small, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 16);
  MoveWindow(hWnd, 0, 0, 400, 300, TRUE);
  ASSERT_TRUE(SaveWindowToPng(hWnd, pictures / "dealer.png"));
  EXPECT_EQ(window.Run(), 0);
  unsetenv("TAMBER_SNAPSHOT_DIR");
  EXPECT_GT(GlobePixels(pictures / "dealer.png", RECT{0, 0, 24, 24}), 20) << "caption icon";
  // The about box's icon control, at 14,14 dialog units of its client area, below the caption
  // (24 pixels) inside the one-pixel border.
  RECT icon = platform::ui::DialogUnitsToPixels(RECT{14, 14, 35, 34});
  OffsetRect(&icon, 1, 24);
  EXPECT_GT(GlobePixels(pictures / "dialog-103.png", icon), 100) << "about box icon";
  EXPECT_TRUE(ui.Problems().empty());
  EXPECT_EQ(ui.StepsLeft(), 0u);

  // (Each window's end posts the thread's quit: these come after the loop above.)
  for (int show : {SW_HIDE, SW_SHOWNORMAL}) {
    CDealerWindow shown;
    ASSERT_TRUE(shown.Create(show));
    EXPECT_EQ(IsWindowVisible(shown.GetSafeHwnd()) != FALSE, show != SW_HIDE) << show;
  }
}

}  // namespace
