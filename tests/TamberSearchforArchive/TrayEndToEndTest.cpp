// The tray program, the launcher and the web server as the add-in drives them: real processes,
// a real httpd on the loopback address, a recorder in place of the browser.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "Common/Utility/CUtility.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/NamedMutex.h"
#include "TamberAddIn/SystemPrograms.h"
#include "TamberSearchforArchive/TrayNames.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/TestRoot.h"
#include "tests/Support/WebSearchSupport.h"
#include "tests/TamberSearchforArchive/TrayInstall.h"

namespace {

using namespace std::chrono_literals;
using tamber::test::OpenerRecorder;
using tamber::test::TrayInstall;
using tamber::test::WaitChildFor;
using tamber::test::WaitFor;

bool LauncherRuns() {
  HANDLE mutex = OpenMutexW(READ_CONTROL, FALSE, kLauncherMutexName);
  if (mutex == nullptr) return false;
  CloseHandle(mutex);
  return true;
}

class TrayEndToEndTest : public ::testing::Test {
 protected:
  TrayEndToEndTest()
      : m_opener(m_root.path()), m_install(m_root.path(), TrayInstall::Launcher::Real) {}

  ~TrayEndToEndTest() override {
    // Whatever a failed test left running goes with the test.
    if (m_first > 0) {
      Tray("-shutdown");
      if (WaitChildFor(m_first, 20) < 0) ADD_FAILURE() << "first instance did not end";
    }
    if (!WaitFor([] { return !LauncherRuns(); }, 20s)) {
      // A launcher left behind is asked to end as the tray program would ask it.
      HANDLE exitEvent = CreateEventW(nullptr, FALSE, FALSE, kExitEventName);
      SetEvent(exitEvent);
      EXPECT_TRUE(WaitFor([] { return !LauncherRuns(); }, 20s)) << "launcher left running";
      CloseHandle(exitEvent);
    }
  }

  pid_t StartTray(const std::string& verb) {
    return tamber::test::StartChild({m_install.trayProgram().string(), verb},
                                    m_root.path() / "tray.out", m_root.path() / "tray.err");
  }
  // A later instance: it hands its verb over and ends.
  int Tray(const std::string& verb) { return WaitChildFor(StartTray(verb), 30); }

  tamber::test::TestRoot m_root;
  OpenerRecorder m_opener;
  TrayInstall m_install;
  pid_t m_first = -1;
};

TEST_F(TrayEndToEndTest, SearchTimelineStopAndShutdownDriveTheServer) {
  tamber::test::PortHolder taken(5401);
  ASSERT_GT(taken.port(), 0);

  m_first = StartTray("-search");
  ASSERT_GT(m_first, 0);
  ASSERT_TRUE(WaitFor([this] { return m_opener.Lines().size() == 1; }, 90s))
      << "the search page was never opened";
  int port = tamber::test::PortOfAddress(m_opener.Lines()[0]);
  EXPECT_GE(port, 5401);
  EXPECT_NE(port, taken.port());
  EXPECT_TRUE(tamber::test::ServesPage(port, "/tamber/default.php", 60s));
  EXPECT_TRUE(LauncherRuns());
  // The server's pid file lies in the launcher's work folder in the private temporary folder.
  std::filesystem::path pidFile =
      platform::ToFsPath(CUtility::GetTempFolder().GetString()) / "TamberWebSearch" / "httpd.pid";
  long server = 0;
  std::ifstream(pidFile) >> server;
  ASSERT_GT(server, 0);
  EXPECT_TRUE(tamber::test::ProcessGroupAlive(static_cast<int>(server)));

  std::string install = m_install.folder().string();
  EXPECT_EQ(TrayInstall::ServerFile(m_root.path(), "config.xml"),
            "<?xml version=\"1.0\"?>\r\n<Config>\r\n<InstallationPath Value=\"" + install +
                "\"/>\r\n</Config>\r\n");

  // A timeline request from a later instance rewrites Search.xml and reuses the running server.
  EXPECT_EQ(Tray("-TimeLine"), 0);
  EXPECT_EQ(TrayInstall::ServerFile(m_root.path(), "Search.xml"),
            "<?xml version=\"1.0\"?>\r\n<Search>\r\n<TimeLine Value=\"TRUE\"/>\r\n</Search>\r\n");
  ASSERT_TRUE(WaitFor([this] { return m_opener.Lines().size() == 2; }, 30s));
  EXPECT_EQ(tamber::test::PortOfAddress(m_opener.Lines()[1]), port);

  // "-stopserver": the launcher ends and takes the server with it.
  EXPECT_EQ(Tray("-stopserver"), 0);
  EXPECT_TRUE(WaitFor([] { return !LauncherRuns(); }, 30s));
  // Every process of the server has gone (its port may already serve another program).
  EXPECT_TRUE(WaitFor(
      [server] { return !tamber::test::ProcessGroupAlive(static_cast<int>(server)); }, 60s));

  // "-startserver" starts it again without a page.
  EXPECT_EQ(Tray("-startserver"), 0);
  EXPECT_TRUE(WaitFor(LauncherRuns, 30s));

  // "-shutdown" ends the first instance, stops the launcher and empties TempBW_MSG.
  std::filesystem::path tempMessages =
      platform::ToFsPath(CUtility::GetTempFolder().GetString()) / "TempBW_MSG";
  std::filesystem::create_directories(tempMessages);
  std::ofstream(tempMessages / "left.msg") << "x";
  EXPECT_EQ(Tray("-shutdown"), 0);
  EXPECT_EQ(WaitChildFor(m_first, 30), 0);
  m_first = -1;
  EXPECT_TRUE(WaitFor([] { return !LauncherRuns(); }, 30s));
  EXPECT_TRUE(std::filesystem::is_directory(tempMessages));
  EXPECT_TRUE(std::filesystem::is_empty(tempMessages));
  EXPECT_EQ(m_opener.Lines().size(), 2u);
}

// A server that cannot start (its program missing) is reported to the user, and once it is back
// the next search starts it and opens the page.
TEST_F(TrayEndToEndTest, AFailedServerStartIsToldAndTheNextSearchStartsTheServer) {
  const std::filesystem::path httpd = m_root.path() / "httpd";  // missing for now
  const std::filesystem::path log = m_root.path() / "AppData" / "Roaming" / "Brindlewick" /
                                    "Tamber Archive for Outlook 2" / "Logs" /
                                    "TamberSearchDealer.log";
  // The server program for the first instance, and so for the launcher it starts.
  m_first = tamber::test::StartChild({"/usr/bin/env", "TAMBER_HTTPD=" + httpd.string(),
                                      m_install.trayProgram().string(), "-startserver"},
                                     m_root.path() / "tray.out", m_root.path() / "tray.err");
  ASSERT_GT(m_first, 0);
  ASSERT_TRUE(WaitFor(
      [&] {
        return tamber::test::ReadWholeFile(log).find(
                   "Message box \"The web search could not be started") != std::string::npos;
      },
      120s))
      << "no word of the failed start";

  std::filesystem::create_symlink("/usr/sbin/apache2", httpd);
  EXPECT_EQ(Tray("-search"), 0);
  ASSERT_TRUE(WaitFor([this] { return m_opener.Lines().size() == 1; }, 120s))
      << "the search page was never opened";
  EXPECT_TRUE(tamber::test::ServesPage(tamber::test::PortOfAddress(m_opener.Lines()[0]),
                                       "/tamber/default.php", 10s));
}

// A scripted user of the program itself reaches the icon's menu with a right click: the about
// box opens (and is pictured) and Exit ends the program.
TEST_F(TrayEndToEndTest, ARightClickOnTheIconOpensItsMenuForTheScriptedUser) {
  m_install.InstallTheme("");
  const std::filesystem::path pictures = m_root.path() / "pictures";
  std::filesystem::create_directories(pictures);
  const std::filesystem::path answers = m_root.path() / "tray-answers.txt";
  std::ofstream(answers) << "trayclick right 32001\nmenu 57664\nclick 1\n"
                            "trayclick right 32001\nmenu 32003\n";
  m_first = tamber::test::StartChild(
      {"/usr/bin/env", "TAMBER_TRAY_ANSWERS=" + answers.string(),
       "TAMBER_SNAPSHOT_DIR=" + pictures.string(), m_install.trayProgram().string(), "-stopserver"},
      m_root.path() / "tray.out", m_root.path() / "tray.err");
  ASSERT_GT(m_first, 0);
  EXPECT_EQ(WaitChildFor(m_first, 60), 0) << "Exit of the icon's menu ended the program";
  m_first = -1;
  EXPECT_TRUE(std::filesystem::exists(pictures / "dialog-101.png")) << "the about box was shown";
  EXPECT_FALSE(LauncherRuns());
}

TEST_F(TrayEndToEndTest, AFirstInstanceStartedToShutDownEnds) {
  EXPECT_EQ(Tray("-shutdown"), 0);
  EXPECT_FALSE(LauncherRuns());
}

TEST_F(TrayEndToEndTest, ASecondLauncherEndsAtOnceWhileOneRuns) {
  HANDLE held = CreateMutexW(nullptr, TRUE, kLauncherMutexName);
  ASSERT_NE(held, nullptr);
  pid_t launcher =
      tamber::test::StartChild({(m_install.folder() / "TamberSearchDealer").string()},
                               m_root.path() / "dealer.out", m_root.path() / "dealer.err");
  EXPECT_EQ(WaitChildFor(launcher, 30), 0);
  CloseHandle(held);
  EXPECT_TRUE(m_opener.Lines().empty());
}

// The add-in starts "<program folder>\TamberSearchforArchive.exe" and judges by the mutexes
// whether the web search runs: the name must reach the program the build makes, and the tests
// must see the mutexes that the real programs hold.
TEST_F(TrayEndToEndTest, TheAddInStartsTheTrayProgramByItsWindowsNameAndSeesItRun) {
  const CString folder = platform::FromFsPath(m_install.folder());
  EXPECT_FALSE(IsNamedMutexHeld(kTrayInstanceMutexName));
  EXPECT_GT(StartSystemProgram(nullptr, TrayProgramPath(folder), u"-startserver", SW_SHOWNORMAL),
            32);
  EXPECT_TRUE(WaitFor([] { return IsNamedMutexHeld(kTrayInstanceMutexName) != FALSE; }, 30s));
  EXPECT_TRUE(WaitFor([] { return IsNamedMutexHeld(kLauncherMutexName) != FALSE; }, 30s));
  EXPECT_GT(StartSystemProgram(nullptr, TrayProgramPath(folder), u"-shutdown", SW_SHOWNORMAL), 32);
  EXPECT_TRUE(WaitFor([] { return IsNamedMutexHeld(kTrayInstanceMutexName) == FALSE; }, 30s));
  EXPECT_TRUE(WaitFor([] { return IsNamedMutexHeld(kLauncherMutexName) == FALSE; }, 30s));
}

}  // namespace
