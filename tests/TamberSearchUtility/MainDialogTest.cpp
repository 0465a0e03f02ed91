// The main dialog: both pages in the page area, switched by the page buttons and Alt+S / Alt+T,
// Enter and Escape never closing it while the close box does, the themed header and page-button
// pictures drawn, and the window placement kept between runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Common/Theme/CGlobalColors.h"
#include "Platform/Gdi/WindowPainting.h"
#include "Platform/Ui/ControlPainter.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Menus.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/NamedMutex.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchUtility/Pages/CSearchPage.h"
#include "TamberSearchUtility/Pages/CTamberSearchUtilityDlg.h"
#include "TamberSearchUtility/Pages/CTimeLinePage.h"
#include "tests/TamberSearchUtility/PagesTestSupport.h"

namespace {

using platform::ui::ScriptedUi;
using platform::ui::UiScript;

// Two pictures side by side of |width| each, |left| and |right| coloured.
std::filesystem::path Picture(const std::filesystem::path& file, int width, int height,
                              COLORREF left, COLORREF right) {
  HDC dc = CreateSurfaceDC(width * 2, height);
  HBRUSH a = CreateSolidBrush(left);
  HBRUSH b = CreateSolidBrush(right);
  RECT ra{0, 0, width, height}, rb{width, 0, 2 * width, height};
  FillRect(dc, &ra, a);
  FillRect(dc, &rb, b);
  SaveDCToPng(dc, file);
  DeleteObject(a);
  DeleteObject(b);
  DeleteDC(dc);
  return file;
}

class MainDialogTest : public ::testing::Test, public pages_test::PagesFixture {
 protected:
  void SetUp() override {
    BuildArchive({{1, 10, u"Budget one"}, {2, 20, u"Budget two"}});
    app.m_GlobalData.m_nTimelineListMaxItemsCount = 10;
  }
  void TearDown() override {
    CGlobalColors& colors = GetGlobalColors();
    for (auto image :
         {CGlobalColors::MainTab, CGlobalColors::SearchTab, CGlobalColors::TimeLineTab}) {
      colors.GetImage(image).SetFile(CString(), FALSE);
      colors.GetImage(image).DeleteObjects();
    }
  }
  void UseThemePictures() {
    CGlobalColors& colors = GetGlobalColors();
    const struct {
      CGlobalColors::Image image;
      std::filesystem::path file;
    } pictures[] = {
        {CGlobalColors::MainTab,
         Picture(root.path() / "main.png", 400, 40, RGB(0, 78, 152), RGB(0, 78, 152))},
        {CGlobalColors::SearchTab,
         Picture(root.path() / "search.png", 120, 32, RGB(97, 112, 148), RGB(250, 200, 0))},
        {CGlobalColors::TimeLineTab,
         Picture(root.path() / "timeline.png", 120, 32, RGB(97, 112, 148), RGB(250, 200, 0))},
    };
    for (const auto& p : pictures) {
      colors.GetImage(p.image).SetFile(CString(p.file.u16string().c_str()), FALSE);
      colors.GetImage(p.image).Load();
    }
  }
};

TEST_F(MainDialogTest, PagesSwitchByButtonsAndKeys) {
  CTamberSearchUtilityDlg dlg(app);
  ASSERT_TRUE(dlg.Create(nullptr));
  EXPECT_EQ(dlg.GetCurrentPageId(), 102u);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, 1019)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, 1020)));
  SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(1020, BN_CLICKED), 0);
  EXPECT_EQ(dlg.GetCurrentPageId(), 2243u);
  EXPECT_EQ(dlg.GetTimeLinePage()->GetMailList().GetCount(), 0) << "today has no message";

  struct Key {
    UINT key;
    BOOL alt;
    BOOL consumed;
    UINT pageAfter;
  } keys[] = {
      {'T', TRUE, FALSE, 2243},   // Alt+T on the timeline page does nothing
      {'S', FALSE, FALSE, 2243},  // S without Alt is typing
      {VK_ESCAPE, FALSE, TRUE, 2243},
      {'S', TRUE, TRUE, 102},  // Alt+S on the timeline page: back to the search page
      {'T', TRUE, TRUE, 2243},
  };
  for (const Key& k : keys) {
    EXPECT_EQ(dlg.ProcessShortcutKey(k.key, k.alt), k.consumed);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(dlg.GetCurrentPageId(), k.pageAfter);
  }
  EXPECT_TRUE(dlg.GetSearchPage()->IsReadyToSearch()) << "Alt+S switched pages, searched nothing";
  dlg.DestroyWindow();
}

TEST_F(MainDialogTest, EnterAndEscapeKeepItOpenTheCloseBoxEndsIt) {
  ScriptedUi ui{UiScript().PressKey(VK_RETURN).PressKey(VK_ESCAPE).Click(1020).CloseBox()};
  CTamberSearchUtilityDlg dlg(app);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(ui.StepsLeft(), 0u);
  ASSERT_EQ(ui.Dialogs().size(), 1u);
  EXPECT_FALSE(ui.Dialogs()[0].defaultAnswer) << "ended by the close box, not by running out";
}

TEST_F(MainDialogTest, AResultRowClickedAnywhereIsTheOneDetailsShow) {
  // Each details box leaves its picture as it closes: the subjects its text (1042) draws.
  setenv("TAMBER_SNAPSHOT_DIR", root.path().c_str(), 1);
  std::vector<std::u16string> detailsShown;
  platform::gdi::SetTextObserver([&](const platform::gdi::DrawnText& t) {
    if (GetDlgCtrlID(t.window) != 1042) return;
    for (const char16_t* subject : {u"Budget one", u"Budget two"}) {
      if (t.text.find(subject) != std::u16string::npos) detailsShown.emplace_back(subject);
    }
  });
  ScriptedUi ui{UiScript()
                    .Type(1000, u"budget")
                    .PressKey(VK_RETURN)
                    .AwaitEnabled(1011)  // the search has ended with results
                    .Click(1043)         // Details of the first row, selected by the search
                    .Click(IDOK)
                    .ClickListRow(1002, 1, 3)  // the second row, on its date
                    .Click(1043)
                    .Click(IDOK)
                    .CloseBox()};
  CTamberSearchUtilityDlg dlg(app);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  platform::gdi::SetTextObserver({});
  unsetenv("TAMBER_SNAPSHOT_DIR");
  EXPECT_EQ(ui.StepsLeft(), 0u);
  EXPECT_TRUE(ui.Problems().empty()) << (ui.Problems().empty() ? "" : ui.Problems()[0]);
  ASSERT_EQ(ui.Dialogs().size(), 3u);
  ASSERT_EQ(detailsShown.size(), 2u);
  EXPECT_NE(detailsShown[0], detailsShown[1]) << "the click chose the other row";
}

TEST_F(MainDialogTest, TheProgramIconIsTheWindowsBigAndSmallIcon) {
  CTamberSearchUtilityDlg dlg(app);
  ASSERT_TRUE(dlg.Create(nullptr));
  const auto small = SendMessageW(dlg.m_hWnd, WM_GETICON, ICON_SMALL, 0);
  EXPECT_NE(small, 0) << "icon 112 of the library";
  EXPECT_EQ(SendMessageW(dlg.m_hWnd, WM_GETICON, ICON_BIG, 0), small);
  EXPECT_EQ(SendMessageW(dlg.m_hWnd, WM_QUERYDRAGICON, 0, 0), small);
  dlg.DestroyWindow();
}

TEST_F(MainDialogTest, TheSystemMenusAboutItemAndTheMenuBarReachTheirCommands) {
  ScriptedUi ui{UiScript()
                    .ChooseSystemMenu(CTamberSearchUtilityDlg::IDM_ABOUTBOX)
                    .Click(IDOK)
                    .ChooseMenu(CTamberSearchUtilityDlg::ID_HELP_ABOUT)
                    .PressKey(VK_ESCAPE)
                    .ChooseSystemMenu(SC_MOVE)
                    .ChooseMenu(CTamberSearchUtilityDlg::ID_FILE_EXIT)};
  CTamberSearchUtilityDlg dlg(app);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL) << "File, Exit";
  const auto dialogs = ui.Dialogs();
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[1].templateId, 100) << "the system menu's about item";
  EXPECT_EQ(dialogs[2].templateId, 100) << "Help, About";
  ASSERT_FALSE(dialogs[0].systemMenu.empty());
  EXPECT_EQ(dialogs[0].systemMenu.back().command, 16u);
  EXPECT_EQ(dialogs[0].systemMenu.back().text, u"&About Tamber Search...") << "the library's text";
  ASSERT_FALSE(dialogs[0].menuBar.empty());
  EXPECT_EQ(dialogs[0].menuBar[0].text, u"&File");
  EXPECT_EQ(ui.StepsLeft(), 0u);
  EXPECT_TRUE(ui.Problems().empty());
}

TEST_F(MainDialogTest, AHandOverBringsItToTheFrontUnderTheCopyDataMutex) {
  CTamberSearchUtilityDlg dlg(app);
  ASSERT_TRUE(dlg.Create(nullptr));
  EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"KLV7_CopyDataMutex"), nullptr)
      << "made on the first hand-over";
  SetForegroundWindow(nullptr);
  const std::u16string line = u"-ignored";
  COPYDATASTRUCT data{};
  data.cbData = static_cast<DWORD>(line.size() * 2);
  data.lpData = const_cast<char16_t*>(line.data());
  EXPECT_EQ(SendMessageW(dlg.m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), TRUE);
  EXPECT_EQ(GetForegroundWindow(), dlg.m_hWnd);
  HANDLE mutex = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"KLV7_CopyDataMutex");
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "not left locked";
  ReleaseMutex(mutex);
  CloseHandle(mutex);

  // Its picture shows the menu bar and the caption above the dialog.
  const auto picture = root.path() / "main.png";
  ASSERT_TRUE(SaveWindowToPng(dlg.m_hWnd, picture));
  HDC client = platform::gdi::RenderWindow(dlg.m_hWnd, platform::ui::PaintStandardControl);
  RECT box;
  GetClipBox(client, &box);
  DeleteDC(client);
  std::ifstream png(picture, std::ios::binary);
  unsigned char header[24] = {};
  png.read(reinterpret_cast<char*>(header), 24);
  // The menu bar (20 pixels) and the caption bar with its border (24 + 1) above the client area.
  EXPECT_EQ((header[22] << 8) | header[23], box.bottom - box.top + 20 + 25);
  dlg.DestroyWindow();
}

TEST_F(MainDialogTest, HeaderAndPageButtonsShowTheThemePictures) {
  UseThemePictures();
  CTamberSearchUtilityDlg dlg(app);
  ASSERT_TRUE(dlg.Create(nullptr));
  const char* folder = std::getenv("TAMBER_SNAPSHOT_DIR");
  for (int page : {0, 1}) {
    SCOPED_TRACE(page);
    SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(page == 0 ? 1019 : 1020, BN_CLICKED), 0);
    HDC hdc = platform::gdi::RenderWindow(dlg.m_hWnd, platform::ui::PaintStandardControl);
    if (folder != nullptr) {
      SaveDCToPng(hdc, std::filesystem::path(folder) /
                           (page == 0 ? "main-search.png" : "main-timeline.png"));
    }
    // The header: the picture's colour at the top, and the tiled slices right of x = 643.
    EXPECT_EQ(GetPixel(hdc, 300, 31), RGB(0, 78, 152));
    EXPECT_EQ(GetPixel(hdc, 700, 31), RGB(0, 78, 152)) << "tiled part";
    EXPECT_EQ(GetPixel(hdc, 300, 10), RGB(255, 255, 255));
    // The shown page's button is disabled and shows its second picture (yellow); the other the
    // first (blue-grey).
    const COLORREF yellow = RGB(250, 200, 0), blue = RGB(97, 112, 148);
    EXPECT_EQ(GetPixel(hdc, 20, 50), page == 0 ? yellow : blue);
    EXPECT_EQ(GetPixel(hdc, 150, 50), page == 0 ? blue : yellow);
    DeleteDC(hdc);
  }
  dlg.DestroyWindow();
}

TEST_F(MainDialogTest, WindowPlacementIsKeptAndNeverComesBackMinimised) {
  struct Case {
    UINT savedShow;
    LONG left;
  } cases[] = {{3, 40}, {2, 60}, {1, 80}};
  app.m_GlobalData.m_RegistryData.Load();  // makes the user key
  for (const Case& c : cases) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    placement.showCmd = c.savedShow;
    placement.rcNormalPosition = RECT{c.left, 30, c.left + 820, 30 + 640};
    app.m_GlobalData.m_RegistryData.m_lWindowPosition = 1;
    app.m_GlobalData.m_RegistryData.SaveWindowPlacement(&placement);
    CTamberSearchUtilityDlg dlg(app);
    ASSERT_TRUE(dlg.Create(nullptr));
    RECT r;
    GetWindowRect(dlg.m_hWnd, &r);
    if (c.savedShow == 3) {
      // Maximised again: the whole full-screen area of the 1280 by 1024 screen.
      EXPECT_EQ(r.left, 0);
      EXPECT_EQ(r.right - r.left, 1280);
      EXPECT_EQ(r.bottom - r.top, 1024 - 23);
    } else {
      EXPECT_EQ(r.left, c.left);
      EXPECT_EQ(r.right - r.left, 820);
    }
    dlg.DestroyWindow();  // saves it again
    WINDOWPLACEMENT saved{};
    ASSERT_TRUE(app.m_GlobalData.m_RegistryData.LoadWindowPlacement(&saved));
    EXPECT_EQ(saved.showCmd, c.savedShow == 3 ? 3u : 1u);
    EXPECT_EQ(saved.rcNormalPosition.left, c.left) << "the normal place is kept";
    EXPECT_EQ(saved.rcNormalPosition.right - saved.rcNormalPosition.left, 820);
  }
}

TEST_F(MainDialogTest, ItOpensAt800By600CentredWhenTheScreenHasRoom) {
  struct Case {
    const char* screen;
  } cases[] = {{nullptr}, {"1024x768"}, {"1600x1200"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen ? c.screen : "default");
    if (c.screen) setenv("TAMBER_SCREEN_SIZE", c.screen, 1);
    CTamberSearchUtilityDlg dlg(app);
    ASSERT_TRUE(dlg.Create(nullptr));
    unsetenv("TAMBER_SCREEN_SIZE");
    RECT r;
    GetWindowRect(dlg.m_hWnd, &r);
    const int screenWidth = c.screen ? std::atoi(c.screen) : 1280;
    const int width = r.right - r.left;
    EXPECT_EQ(width, 800);
    EXPECT_EQ(r.bottom - r.top, 600);
    EXPECT_EQ(r.left, (screenWidth - width) / 2) << "centred";
    EXPECT_GT(r.top, 0);
    dlg.DestroyWindow();
  }
}

TEST_F(MainDialogTest, TheMinimumSizeFollowsTheScreenResolution) {
  struct Case {
    const char* dpi;
    int resolutionClass;
    LONG cx, cy;
  } cases[] = {{"96", 1, 790, 570}, {"120", 2, 800, 645}, {"72", 0, 790, 570}};
  for (const Case& c : cases) {
    setenv("TAMBER_SCREEN_DPI", c.dpi, 1);
    GetGlobalColors().Initialize();
    EXPECT_EQ(GetGlobalColors().GetResolutionClass(), c.resolutionClass);
    CTamberSearchUtilityDlg dlg(app);
    EXPECT_EQ(dlg.GetMinTrackSize().cx, c.cx);
    EXPECT_EQ(dlg.GetMinTrackSize().cy, c.cy);
  }
  unsetenv("TAMBER_SCREEN_DPI");
  GetGlobalColors().Initialize();
}

}  // namespace
