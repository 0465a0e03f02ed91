// The tray program's application object, frame and icon in the test's own process, with a
// recording stand-in for the launcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include "Common/Theme/CGlobalColors.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/TrayIcon/CTrayNotifyIcon.h"
#include "Platform/Ui/PaintKit.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/NamedMutex.h"
#include "TamberSearchforArchive/CMainFrame.h"
#include "TamberSearchforArchive/CTamberSearchforArchiveApp.h"
#include "TamberSearchforArchive/CTamberServer.h"
#include "TamberSearchforArchive/TrayNames.h"
#include "tests/Support/TestRoot.h"
#include "tests/Support/WebSearchSupport.h"
#include "tests/TamberSearchforArchive/TrayInstall.h"

namespace {

using namespace std::chrono_literals;
using tamber::test::TrayInstall;
using tamber::test::WaitFor;

// Far beyond what a start of the recording launcher or a hand-over takes on a loaded machine.
constexpr auto kLimit = 60s;

constexpr const char* kTimelineSearchXml =
    "<?xml version=\"1.0\"?>\r\n<Search>\r\n<TimeLine Value=\"TRUE\"/>\r\n</Search>\r\n";

// Runs the calling thread's message loop until |condition| holds or the loop ends; false when
// neither happened in time.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               bool* quit = nullptr) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        if (quit != nullptr) *quit = true;
        return true;
      }
      DispatchMessageW(&msg);
    }
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// True when the thread's queue holds a quit message; takes it out, so that it cannot end the
// next loop run on this thread.
bool TakeLeftOverQuit() {
  MSG msg{};
  return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

struct App {
  explicit App(const char16_t* commandLine) { app.SetCommandLine(commandLine); }
  ~App() { app.ExitInstance(); }
  CTamberSearchforArchiveApp app;
};

TEST(TrayAppTest, CommandLineVerbsAndConfigFile) {
  struct Case {
    const char16_t* commandLine;
    int mode;  // -1: refused
  } cases[] = {
      {u"", MODE_SEARCH},
      {u"-search", MODE_SEARCH},
      {u"-TIMELINE", MODE_TIMELINE},
      {u"-StopServer", MODE_STOPSERVER},
      {u"-startserver", MODE_STARTSERVER},
      {u"-search extra", -1},
      {u"search", -1},
      {u"-shutdownx", -1},
  };
  for (const Case& c : cases) {
    tamber::test::TestRoot root;
    TrayInstall install(root.path(), TrayInstall::Launcher::Recorder);
    {
      App tray(c.commandLine);
      BOOL started = tray.app.InitInstance();
      EXPECT_EQ(started, c.mode >= 0 ? TRUE : FALSE) << CString(c.commandLine).ToUtf8();
      if (c.mode >= 0) {
        EXPECT_EQ(tray.app.m_nMode, c.mode);
      }
    }
    // The frame that goes with the program at its end asks no later loop to end.
    EXPECT_FALSE(TakeLeftOverQuit()) << CString(c.commandLine).ToUtf8();
    // Written on every start, also when the command line then proves invalid.
    EXPECT_EQ(TrayInstall::ServerFile(root.path(), "config.xml"),
              "<?xml version=\"1.0\"?>\r\n<Config>\r\n<InstallationPath Value=\"" +
                  install.folder().string() + "\"/>\r\n</Config>\r\n");
  }
}

TEST(TrayAppTest, MissingConfigurationEndsTheProgramWithAMessageUnlessStartedAtStartup) {
  using Configuration = TrayInstall::Configuration;
  struct Case {
    const char16_t* commandLine;
    Configuration configuration;
    std::size_t boxes;
  } cases[] = {{u"-search", Configuration::Missing, 1},
               {u"-startup", Configuration::Missing, 0},
               // A file of that name is not enough: it must decrypt to the configuration.
               {u"-search", Configuration::Undecryptable, 1}};
  for (const Case& c : cases) {
    tamber::test::TestRoot root;
    TrayInstall install(root.path(), TrayInstall::Launcher::Recorder, c.configuration);
    platform::ui::ScriptedUi ui;
    App tray(c.commandLine);
    EXPECT_FALSE(tray.app.InitInstance());
    ASSERT_EQ(ui.MessageBoxes().size(), c.boxes);
    if (c.boxes == 1) {
      EXPECT_EQ(
          ui.MessageBoxes()[0].text,
          u"Error missing tconfig.xml file\nRe-installing the Application may fix the problem");
      EXPECT_EQ(ui.MessageBoxes()[0].caption, u"Tamber Search for Archive");
    }
  }
}

TEST(TrayAppTest, IconMenuAndDoubleClickStartSearches) {
  tamber::test::TestRoot root;
  TrayInstall install(root.path(), TrayInstall::Launcher::Recorder);
  App tray(u"-startserver");
  ASSERT_TRUE(tray.app.InitInstance());
  // The dispatch of "-startserver" starts the launcher (a recorder here, which holds no mutex).
  ASSERT_TRUE(PumpUntil([&] { return install.LauncherStarts().size() == 1; }, kLimit));

  auto icons = platform::tray::Icons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].nID, IDR_TRAY_MENU);
  EXPECT_EQ(icons[0].strTooltip, CString(u"Tamber Search for Archive"));
  EXPECT_EQ(icons[0].nDefaultCommand, ID_TRAY_SEARCH);
  std::vector<UINT> commands;
  for (const auto& item : icons[0].menu) commands.push_back(item.nCommand);
  EXPECT_EQ(commands,
            (std::vector<UINT>{ID_TRAY_SEARCH, ID_TRAY_TIMELINE, ID_TRAY_EXIT, 0, ID_APP_ABOUT}));

  // Right click: the pop-up menu opens with the items of menu 32001, Search in bold; the answers
  // file's "menu" step chooses "&Timeline": Search.xml is rewritten and the launcher started.
  {
    const std::filesystem::path answers = root.path() / "answers.txt";
    std::ofstream(answers) << "menu " << ID_TRAY_TIMELINE << "\n";
    std::string error;
    auto script = platform::ui::UiScript::FromAnswersFile(answers, error);
    ASSERT_TRUE(script) << error;
    platform::ui::ScriptedUi ui{*script};
    ASSERT_TRUE(platform::tray::RightClick(IDR_TRAY_MENU));
    ASSERT_TRUE(PumpUntil([&] { return install.LauncherStarts().size() == 2; }, kLimit));
    EXPECT_EQ(TrayInstall::ServerFile(root.path(), "Search.xml"), kTimelineSearchXml);
    const auto menus = ui.Menus();
    ASSERT_EQ(menus.size(), 1u);
    std::vector<std::pair<UINT, std::u16string>> shown;
    for (const auto& item : menus[0].items) shown.emplace_back(item.command, item.text);
    EXPECT_EQ(shown, (std::vector<std::pair<UINT, std::u16string>>{
                         {ID_TRAY_SEARCH, u"&Search"},
                         {ID_TRAY_TIMELINE, u"&Timeline"},
                         {ID_TRAY_EXIT, u"E&xit"},
                         {0, u""},
                         {ID_APP_ABOUT, u"&About Tamber Search for Archive..."}}));
    EXPECT_NE(menus[0].items[0].flags & MF_DEFAULT, 0u) << "Search is the default item";
    EXPECT_EQ(menus[0].chosen, ID_TRAY_TIMELINE);
    EXPECT_TRUE(ui.Problems().empty());
  }

  // Double click: the default entry, a search; no menu opens.
  {
    platform::ui::ScriptedUi ui;
    ASSERT_TRUE(platform::tray::DoubleClick(IDR_TRAY_MENU));
    ASSERT_TRUE(PumpUntil([&] { return install.LauncherStarts().size() == 3; }, kLimit));
    EXPECT_TRUE(ui.Menus().empty());
  }

  // A menu closed without a choice does nothing.
  {
    platform::ui::ScriptedUi ui;
    ASSERT_TRUE(platform::tray::RightClick(IDR_TRAY_MENU));
    ASSERT_TRUE(PumpUntil([&] { return ui.Menus().size() == 1; }, kLimit));
    PumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(ui.Menus()[0].chosen, 0u);
    EXPECT_EQ(install.LauncherStarts().size(), 3u);
  }

  // "E&xit" empties TempBW_MSG and ends the loop.
  std::filesystem::path tempMessages =
      platform::ToFsPath(CUtility::GetTempFolder().GetString()) / "TempBW_MSG";
  std::filesystem::create_directories(tempMessages / "sub");
  std::ofstream(tempMessages / "sub" / "a.msg") << "x";
  platform::ui::ScriptedUi ui{platform::ui::UiScript().ChooseMenu(ID_TRAY_EXIT)};
  ASSERT_TRUE(platform::tray::RightClick(IDR_TRAY_MENU));
  bool quit = false;
  ASSERT_TRUE(PumpUntil([] { return false; }, kLimit, &quit));
  EXPECT_TRUE(quit);
  EXPECT_TRUE(std::filesystem::is_empty(tempMessages));
  EXPECT_TRUE(platform::tray::Icons().empty());
}

TEST(TrayAppTest, TheIconIsDrawnAndItsMenuOpensTheAboutBoxWithItsLinkAndHelp) {
  tamber::test::TestRoot root;
  TrayInstall install(root.path(), TrayInstall::Launcher::Recorder);
  const std::filesystem::path opened = root.path() / "opened.txt";
  const std::filesystem::path opener = root.path() / "opener";
  std::ofstream(opener) << "#!/bin/sh\necho \"$1\" >> '" << opened.string() << "'\n";
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  setenv("TAMBER_OPENER", opener.c_str(), 1);
  App tray(u"-stopserver");
  ASSERT_TRUE(tray.app.InitInstance());

  auto icons = platform::tray::Icons();
  ASSERT_EQ(icons.size(), 1u);
  ASSERT_NE(icons[0].hIcon, nullptr) << "icon 130 of the program's resources";
  const std::filesystem::path picture = root.path() / "icon.png";
  ASSERT_TRUE(SaveBitmapToPng(icons[0].hIcon, picture));
  EXPECT_GT(std::filesystem::file_size(picture), 0u);

  // About: the link opens web link 1, F1 the help file; a second About while the box is open
  // only brings it to the front.
  platform::ui::ScriptedUi ui{
      platform::ui::UiScript().ChooseMenu(ID_APP_ABOUT).Click(2280).PressKey(VK_F1).Click(IDOK)};
  ASSERT_TRUE(platform::tray::RightClick(IDR_TRAY_MENU));
  ASSERT_TRUE(
      PumpUntil([&] { return !ui.Dialogs().empty() && tray.app.m_pAboutDlg == nullptr; }, kLimit));
  const auto dialogs = ui.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].templateId, 101);
  EXPECT_EQ(dialogs[0].caption, u"About Tamber Archive Search Utility");
  EXPECT_EQ(dialogs[0].result, IDOK);
  EXPECT_TRUE(ui.MessageBoxes().empty()) << "no message box stands in for the about box";
  std::string lines;
  ASSERT_TRUE(PumpUntil(
      [&] {
        std::ifstream in(opened);
        lines.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return std::count(lines.begin(), lines.end(), '\n') == 2;
      },
      kLimit));
  EXPECT_NE(lines.find("https://links.example/go?linkid=1&SrcID=7\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("TamberSearch.chm"), std::string::npos) << lines;
  unsetenv("TAMBER_OPENER");
}

// The pixel at (x, y) of a PNG file; CLR_INVALID when it cannot be read.
COLORREF PixelOf(const std::filesystem::path& png, int x, int y) {
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageW(nullptr, png.u16string().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  if (bitmap == nullptr) return CLR_INVALID;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF pixel = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return pixel;
}

// The size of a PNG file's picture.
SIZE SizeOf(const std::filesystem::path& png) {
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageW(nullptr, png.u16string().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  BITMAP bm{};
  if (bitmap != nullptr) GetObjectW(bitmap, sizeof bm, &bm);
  DeleteObject(bitmap);
  return SIZE{bm.bmWidth, bm.bmHeight};
}

// The theme is loaded at the start from the installed theme file: the about box takes its dialog
// colours and is headed by its AboutHeader picture; in high contrast the system colours and no
// picture.
TEST(TrayAppTest, TheAboutBoxShowsTheInstalledThemesColoursAndHeader) {
  struct Case {
    bool highContrast;
    COLORREF background;  // CLR_INVALID: the system's button face in high contrast
    COLORREF text;        // CLR_INVALID: the system's window text in high contrast
  } cases[] = {{false, RGB(0xF0, 0xF4, 0xFA), RGB(0x1F, 0x2A, 0x44)},
               {true, CLR_INVALID, CLR_INVALID}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.highContrast);
    tamber::test::TestRoot root;
    TrayInstall install(root.path(), TrayInstall::Launcher::Recorder);
    const std::filesystem::path header =
        install.InstallTheme("<clrDlgBk>F0F4FA</clrDlgBk><clrDlgText>1F2A44</clrDlgText>");
    if (c.highContrast) setenv("TAMBER_HIGH_CONTRAST", "1", 1);
    const COLORREF background =
        c.background != CLR_INVALID ? c.background : GetSysColor(COLOR_BTNFACE);
    const COLORREF text = c.text != CLR_INVALID ? c.text : GetSysColor(COLOR_WINDOWTEXT);
    setenv("TAMBER_SNAPSHOT_DIR", root.path().c_str(), 1);
    std::vector<platform::gdi::DrawnText> drawn;
    platform::gdi::SetTextObserver([&](const platform::gdi::DrawnText& t) { drawn.push_back(t); });
    {
      App tray(u"-stopserver");
      ASSERT_TRUE(tray.app.InitInstance());
      EXPECT_EQ(GetGlobalColors().Get(theme::clrDlgBk), background);
      platform::ui::ScriptedUi ui{platform::ui::UiScript().Click(IDOK)};
      tray.app.OnAppAbout();
      ASSERT_EQ(ui.Dialogs().size(), 1u);
    }
    platform::gdi::SetTextObserver({});
    unsetenv("TAMBER_SNAPSHOT_DIR");
    unsetenv("TAMBER_HIGH_CONTRAST");

    // The picture has a one-pixel border and the caption bar above the client area.
    const std::filesystem::path picture = root.path() / "dialog-101.png";
    const SIZE size = SizeOf(picture);
    ASSERT_GT(size.cx, 0);
    const int top = platform::ui::paint::Scaled(24);
    const COLORREF headerPixel = c.highContrast ? background : PixelOf(header, 5, 5);
    EXPECT_EQ(PixelOf(picture, 1 + 5, top + 5), headerPixel) << "the header at the top left";
    EXPECT_EQ(PixelOf(picture, 1 + 2, size.cy - 1 - 3), background) << "the bottom left corner";
    auto product = std::find_if(drawn.begin(), drawn.end(), [](const auto& t) {
      return t.text == u"Tamber Search for Archive 2.5";
    });
    ASSERT_NE(product, drawn.end());
    EXPECT_EQ(product->color, text);
  }
}

TEST(TrayAppTest, IconIsTriedTwiceThenTheProgramEnds) {
  struct Case {
    int failures;
    const char16_t* commandLine;
    bool started;
    std::size_t boxes;
  } cases[] = {
      {1, u"-stopserver", true, 0}, {2, u"-stopserver", false, 1}, {2, u"-startup", false, 0}};
  for (const Case& c : cases) {
    tamber::test::TestRoot root;
    TrayInstall install(root.path(), TrayInstall::Launcher::Recorder);
    platform::ui::ScriptedUi ui;
    platform::tray::FailNextCreates(c.failures);
    {
      App tray(c.commandLine);
      EXPECT_EQ(tray.app.InitInstance(), c.started ? TRUE : FALSE);
      EXPECT_EQ(platform::tray::Icons().size(), c.started ? 1u : 0u);
    }
    // Nor does a frame whose creation failed.
    EXPECT_FALSE(TakeLeftOverQuit()) << c.failures;
    platform::tray::FailNextCreates(0);
    ASSERT_EQ(ui.MessageBoxes().size(), c.boxes);
    if (c.boxes == 1) {
      EXPECT_EQ(ui.MessageBoxes()[0].text, u"Failed to create tray icon");
    }
  }
}

// A later instance hands its verb to the first one and ends; "-shutdown" ends the first one.
TEST(TrayAppTest, LaterInstancesForwardTheirVerbToTheFirst) {
  tamber::test::TestRoot root;
  TrayInstall install(root.path(), TrayInstall::Launcher::Recorder);
  App first(u"-stopserver");
  ASSERT_TRUE(first.app.InitInstance());
  {
    std::atomic<int> result{-1};
    std::thread instance([&] {
      App tray(u"-timeline");
      result = tray.app.InitInstance();
    });
    ASSERT_TRUE(PumpUntil([&] { return install.LauncherStarts().size() == 1; }, kLimit));
    instance.join();
    EXPECT_EQ(result, FALSE);
  }
  EXPECT_EQ(TrayInstall::ServerFile(root.path(), "Search.xml"), kTimelineSearchXml);
  {
    std::atomic<int> result{-1};
    std::thread instance([&] {
      App tray(u"-SHUTDOWN");
      result = tray.app.InitInstance();
    });
    bool quit = false;
    ASSERT_TRUE(PumpUntil([] { return false; }, kLimit, &quit));
    instance.join();
    EXPECT_TRUE(quit);
    EXPECT_EQ(result, FALSE);
  }
}

TEST(TamberServerTest, NoLauncherStartWithoutAnInstallFolder) {
  tamber::test::TestRoot root;
  HANDLE start = CreateEventW(nullptr, FALSE, FALSE, kStartEventName);
  HANDLE exit = CreateEventW(nullptr, FALSE, FALSE, kExitEventName);
  CTamberServer server(start, exit);
  EXPECT_FALSE(server.StartServer());
  // A timeline is written even though the start then fails; no signal is left behind.
  EXPECT_FALSE(server.StartNewSearch(TRUE));
  EXPECT_EQ(TrayInstall::ServerFile(root.path(), "Search.xml"), kTimelineSearchXml);
  EXPECT_EQ(WaitForSingleObject(start, 0), WAIT_TIMEOUT);
  // Stopping while no launcher runs signals nothing.
  EXPECT_TRUE(server.StopServer());
  EXPECT_EQ(WaitForSingleObject(exit, 0), WAIT_TIMEOUT);
  CloseHandle(start);
  CloseHandle(exit);
}

TEST(TamberServerTest, ARunningLauncherIsSignalledNotStartedAgain) {
  tamber::test::TestRoot root;
  TrayInstall install(root.path(), TrayInstall::Launcher::Recorder);
  HANDLE start = CreateEventW(nullptr, FALSE, FALSE, kStartEventName);
  HANDLE exit = CreateEventW(nullptr, FALSE, FALSE, kExitEventName);
  HANDLE launcher = CreateMutexW(nullptr, TRUE, kLauncherMutexName);
  CTamberServer server(start, exit);
  EXPECT_TRUE(server.StartServer());           // "already started"
  EXPECT_FALSE(server.StartNewSearch(FALSE));  // only signalled
  EXPECT_EQ(WaitForSingleObject(start, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(server.StopServer());
  EXPECT_EQ(WaitForSingleObject(exit, 0), WAIT_OBJECT_0);
  PumpUntil([] { return false; }, 100ms);
  EXPECT_TRUE(install.LauncherStarts().empty());
  CloseHandle(launcher);
  CloseHandle(start);
  CloseHandle(exit);
}

}  // namespace
