#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "Common/Utility/CUtility.h"
#include "Common/Utility/ProgramObjectNames.h"
#include "Platform/Win32/ChildProcesses.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/Synchronization.h"
#include "TamberSearchDealer/CSearchManager.h"
#include "TamberSearchDealer/PortProbe.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/TestRoot.h"
#include "tests/Support/WebSearchSupport.h"

namespace {

using namespace std::chrono_literals;
using tamber::test::HttpGetStatus;
using tamber::test::OpenerRecorder;
using tamber::test::PortAnswers;
using tamber::test::PortHolder;
using tamber::test::PortOfAddress;
using tamber::test::ServesPage;
using tamber::test::WaitFor;

constexpr auto kServerLimit = 60s;

CString Windows(const std::filesystem::path& path) { return platform::FromFsPath(path); }

// The server's process id as it wrote it into its pid file; 0 when there is none.
pid_t ServerPid(const std::filesystem::path& work) {
  std::ifstream in(work / "httpd.pid");
  long pid = 0;
  in >> pid;
  return static_cast<pid_t>(pid);
}

// How many server processes (group leaders) run with their pid file in |work|.
int ServersOf(const std::filesystem::path& work) {
  // The directive as the server's argument vector holds it, whole.
  const std::string pidFile =
      std::string("PidFile \"") + (work / "httpd.pid").string() + '"' + '\0';
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::string line = tamber::test::ReadProcFile(entry.path() / "cmdline");
    pid_t pid = static_cast<pid_t>(std::atol(entry.path().filename().c_str()));
    if (pid > 0 && line.find(pidFile) != std::string::npos && ::getpgid(pid) == pid) ++count;
  }
  return count;
}

// The permission bits of a file or folder.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The server's folder and its logs (which name every page asked for) are the user's alone. (httpd
// gives its pid file 0644 whatever the umask; the folder keeps it private.)
void ExpectPrivateWorkFolder(const std::filesystem::path& work, const std::string& what) {
  EXPECT_EQ(ModeOf(work), 0700u) << what;
  for (const char* name : {"error.log", "access.log"}) {
    EXPECT_EQ(ModeOf(work / name), 0600u) << what << ": " << name;
  }
}

class SearchManagerTest : public ::testing::Test {
 protected:
  SearchManagerTest()
      // A blank in the work folder: the server's directives must keep it whole.
      : m_work(m_root.path() / "work folder" / "TamberWebSearch"),
        m_opener(m_root.path()),
        m_manager(Windows(TAMBER_BIN_DIR), Windows(m_work),
                  Windows(std::filesystem::path(TAMBER_BIN_DIR) / "TamberServer" / "apache2" /
                          "conf" / "httpd.conf")) {
    std::filesystem::create_directories(m_work);
  }

  ~SearchManagerTest() override {
    m_manager.ExitServer();
    for (std::thread& request : m_requests) request.join();
  }

  // A request on a thread of its own, as the launcher runs them (a start blocks while the
  // server runs).
  void Request(BOOL bJustServer) {
    m_requests.emplace_back([this, bJustServer] { m_manager.StartSearch(bJustServer); });
  }

  bool WaitRunning() {
    return WaitFor([this] { return m_manager.GetServerState() == CSearchManager::SERVER_RUNNING; },
                   kServerLimit);
  }

  tamber::test::TestRoot m_root;
  std::filesystem::path m_work;
  OpenerRecorder m_opener;
  CSearchManager m_manager;
  std::vector<std::thread> m_requests;
};

TEST_F(SearchManagerTest, ServesThePageOnTheFirstFreePortAndReusesTheRunningServer) {
  PortHolder taken(CSearchManager::kFirstPort);
  ASSERT_GT(taken.port(), 0);
  Request(FALSE);
  ASSERT_TRUE(WaitRunning());
  int port = m_manager.GetPort();
  EXPECT_GE(port, CSearchManager::kFirstPort);
  EXPECT_NE(port, taken.port());
  EXPECT_TRUE(ServesPage(port, "/tamber/default.php", kServerLimit));
  ASSERT_TRUE(WaitFor([this] { return m_opener.Lines().size() == 1; }, kServerLimit));
  EXPECT_EQ(m_opener.Lines()[0],
            "http://127.0.0.1:" + std::to_string(port) + "/tamber/default.php");

  // A second request opens one more page on the same server.
  EXPECT_TRUE(m_manager.StartSearch(FALSE));
  ASSERT_TRUE(WaitFor([this] { return m_opener.Lines().size() == 2; }, kServerLimit));
  EXPECT_EQ(PortOfAddress(m_opener.Lines()[1]), port);
  EXPECT_EQ(m_manager.GetPort(), port);

  // Load: every one of a bounded run of requests is answered.
  int answered = 0;
  for (int i = 0; i < 200; ++i) answered += HttpGetStatus(port, "/tamber/default.php") == 200;
  EXPECT_EQ(answered, 200);
  // The access log lands in the work folder whose name has a blank.
  EXPECT_GT(std::filesystem::file_size(m_work / "access.log"), 0u);
}

TEST_F(SearchManagerTest, ExitEndsTheServerWithEveryWorkerAndNoRequestStartsAnother) {
  Request(TRUE);
  ASSERT_TRUE(WaitRunning());
  EXPECT_TRUE(m_opener.Lines().empty());  // just the server, no page
  pid_t server = ServerPid(m_work);
  ASSERT_GT(server, 0);
  ASSERT_TRUE(tamber::test::ProcessGroupAlive(server));

  m_manager.ExitServer();
  EXPECT_TRUE(WaitFor([&] { return !tamber::test::ProcessGroupAlive(server); }, kServerLimit));
  EXPECT_FALSE(m_manager.StartSearch(FALSE));
  // The request that started the server notes its end once it has seen it, on its own thread.
  EXPECT_TRUE(
      WaitFor([this] { return m_manager.GetServerState() == CSearchManager::SERVER_STOPPED; },
              kServerLimit));
  EXPECT_FALSE(m_manager.StartSearch(FALSE)) << "still none after the server's end was noted";
  EXPECT_EQ(m_manager.GetServerState(), CSearchManager::SERVER_STOPPED);
}

TEST_F(SearchManagerTest, AServerThatDiesIsStartedAgainByTheNextRequest) {
  Request(FALSE);
  ASSERT_TRUE(WaitRunning());
  pid_t first = ServerPid(m_work);
  ASSERT_GT(first, 0);
  ::kill(-first, SIGKILL);
  ASSERT_TRUE(
      WaitFor([this] { return m_manager.GetServerState() == CSearchManager::SERVER_STOPPED; },
              kServerLimit));

  Request(FALSE);
  ASSERT_TRUE(WaitRunning());
  EXPECT_NE(ServerPid(m_work), first);
  EXPECT_TRUE(ServesPage(m_manager.GetPort(), "/tamber/default.php", kServerLimit));
  EXPECT_TRUE(WaitFor([this] { return m_opener.Lines().size() == 2; }, kServerLimit));
}

TEST_F(SearchManagerTest, TwoRequestsWhileStartingShareOneServerAndOpenTwoPages) {
  Request(FALSE);
  Request(FALSE);
  ASSERT_TRUE(WaitRunning());
  ASSERT_TRUE(WaitFor([this] { return m_opener.Lines().size() == 2; }, kServerLimit));
  int port = m_manager.GetPort();
  EXPECT_EQ(PortOfAddress(m_opener.Lines()[0]), port);
  EXPECT_EQ(PortOfAddress(m_opener.Lines()[1]), port);
  EXPECT_EQ(ServersOf(m_work), 1);
  EXPECT_EQ(m_manager.GetServerState(), CSearchManager::SERVER_RUNNING);
}

// A start that never becomes ready is tried a bounded number of times and then reported.
TEST(SearchManagerStartTest, AServerThatCannotStartFailsAfterBoundedRetries) {
  tamber::test::TestRoot root;
  OpenerRecorder opener(root.path());
  std::filesystem::path install = root.path() / "install";
  std::filesystem::create_directories(install);
  CSearchManager manager(Windows(install), Windows(root.path() / "work"),
                         Windows(install / "missing.conf"));
  int sleeps = 0;
  manager.SetSleep([&sleeps](DWORD) { ++sleeps; });
  int told = 0;
  manager.SetStartFailedHandler([&] {
    // The user is told once the state lets a later request try again.
    EXPECT_EQ(manager.GetServerState(), CSearchManager::SERVER_STOPPED);
    ++told;
  });
  EXPECT_FALSE(manager.StartSearch(FALSE));
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(manager.HasStartFailed());
  EXPECT_FALSE(manager.HasServerStarted());
  EXPECT_EQ(manager.GetServerState(), CSearchManager::SERVER_STOPPED);
  EXPECT_TRUE(opener.Lines().empty());
  // Every wait went through the injected sleep, and no more of them than the attempts allow.
  EXPECT_LE(sleeps, CSearchManager::kStartAttempts * CSearchManager::kReadyPolls);
}

TEST(SearchManagerCommandLineTest, QuotesEveryPathAndEachDirective) {
  CSearchManager manager(u"/opt/Tamber Archive", u"/tmp/my work/TamberWebSearch",
                         u"/opt/Tamber Archive\\TamberServer\\apache2\\conf\\httpd.conf");
  CString line = manager.BuildCommandLine(5403);
  std::vector<std::string> args = platform::SplitCommandLine(line.GetString());
  std::vector<std::string> expected = {
      "/opt/Tamber Archive\\TamberServer\\apache2\\bin\\TamberWebServer.exe",
      "-d",
      "/opt/Tamber Archive\\TamberServer\\apache2",
      "-f",
      "/opt/Tamber Archive\\TamberServer\\apache2\\conf\\httpd.conf",
      "-c",
      "ErrorLog \"/tmp/my work/TamberWebSearch\\error.log\"",
      "-c",
      "CustomLog \"/tmp/my work/TamberWebSearch\\access.log\" combined",
      "-c",
      "PidFile \"/tmp/my work/TamberWebSearch\\httpd.pid\"",
      "-c",
      "Listen 127.0.0.1:5403"};
  EXPECT_EQ(args, expected);
  // A quotation mark in a folder could end the directive early: no command line at all.
  CSearchManager odd(u"/opt/a\"b", u"/tmp/w", u"/opt/c");
  EXPECT_TRUE(odd.BuildCommandLine(5401).IsEmpty());
}

TEST(PortProbeTest, OnlyAPortWithAListenerIsInUse) {
  PortHolder held(CSearchManager::kFirstPort + 50);
  ASSERT_GT(held.port(), 0);
  EXPECT_TRUE(IsPortInUse(held.port()));
  int free = held.port() + 1;
  while (PortAnswers(free)) ++free;
  EXPECT_FALSE(IsPortInUse(free));
}

// A program started as the launcher starts the server; its process handle (closed by the test).
struct Started {
  HANDLE process = nullptr;
  pid_t pid = 0;
};
Started StartProgram(const CString& commandLine) {
  std::u16string line(commandLine.GetString());
  STARTUPINFOW startup;
  PROCESS_INFORMATION info;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info)) {
    return {};
  }
  CloseHandle(info.hThread);
  return {info.hProcess, static_cast<pid_t>(info.dwProcessId)};
}

// What an earlier launcher may have left in the work folder: a server still running is ended
// before the next one starts; a pid file that names anything else is never acted on. Whatever
// was there, exactly one server runs afterwards, in a private folder.
TEST(SearchManagerLeftoverTest, OnlyALeftOverServerIsEndedBeforeTheNextStart) {
  tamber::test::TestRoot root;
  OpenerRecorder opener(root.path());
  const std::filesystem::path bin = TAMBER_BIN_DIR;
  const CString conf = Windows(bin / "TamberServer" / "apache2" / "conf" / "httpd.conf");
  const std::filesystem::path work = root.path() / "TamberWebSearch";
  const auto writePidFile = [&](const std::string& text) {
    std::ofstream(work / "httpd.pid") << text << "\n";
  };

  struct Case {
    const char* what;
    // Leaves something in the work folder; the process it started, if any.
    std::function<Started()> leave;
    bool leftRunning;  // that process is to be running after the start
  };
  // A server started as the launcher starts it, with its files in |folder| and no launcher left
  // to stop it.
  const auto startServer = [&](const std::filesystem::path& folder) {
    int port = CSearchManager::kFirstPort + 20;
    while (PortAnswers(port)) ++port;
    Started server =
        StartProgram(CSearchManager(Windows(bin), Windows(folder), conf).BuildCommandLine(port));
    EXPECT_TRUE(WaitFor([&] { return ServerPid(folder) == server.pid && PortAnswers(port); },
                        kServerLimit));
    return server;
  };
  const std::vector<Case> cases = {
      {"a server whose launcher was killed", [&] { return startServer(work); }, false},
      {"a program of the user that follows the pid file",
       [&] {
         writePidFile("0");
         // Following the name (-F), it stays whatever becomes of the file meanwhile.
         Started tail = StartProgram(u"/usr/bin/tail -F \"" + Windows(work / "httpd.pid") + u"\"");
         // Once it runs (its own arguments name the file), the file names it in turn.
         EXPECT_TRUE(WaitFor(
             [&] {
               return tamber::test::ReadProcFile("/proc/" + std::to_string(tail.pid) + "/cmdline")
                          .find("httpd.pid") != std::string::npos;
             },
             10s));
         writePidFile(std::to_string(tail.pid));
         return tail;
       },
       true},
      {"another server, whose own pid file only begins with this one's path",
       [&] {
         const std::filesystem::path other = work / "httpd.pid.d";
         std::filesystem::create_directories(other);
         Started server = startServer(other);
         writePidFile(std::to_string(server.pid));
         return server;
       },
       true},
      {"a pid file naming another program of the user",
       [&] {
         Started other = StartProgram(u"/bin/sleep 60");
         writePidFile(std::to_string(other.pid));
         return other;
       },
       true},
      {"a pid file naming a process that has ended",
       [&] {
         Started ended = StartProgram(u"/bin/true");
         WaitForSingleObject(ended.process, INFINITE);
         writePidFile(std::to_string(ended.pid));
         return Started{ended.process, 0};
       },
       false},
      {"a pid file of foreign bytes",
       [&] {
         writePidFile("-1 x");
         return Started{};
       },
       false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    std::filesystem::permissions(work, std::filesystem::perms(0755));  // as umask 022 leaves it
    const Started left = c.leave();

    CSearchManager manager(Windows(bin), Windows(work), conf);
    std::thread request([&manager] { manager.StartSearch(TRUE); });
    EXPECT_TRUE(WaitFor([&] { return manager.GetServerState() == CSearchManager::SERVER_RUNNING; },
                        kServerLimit))
        << c.what;
    const pid_t server = ServerPid(work);
    EXPECT_GT(server, 0) << c.what;
    EXPECT_NE(server, left.pid) << c.what;
    EXPECT_EQ(ServersOf(work), 1) << c.what;
    if (left.pid > 0) {
      EXPECT_EQ(tamber::test::ProcessGroupAlive(left.pid), c.leftRunning) << c.what;
    }
    ExpectPrivateWorkFolder(work, c.what);

    manager.ExitServer();
    request.join();
    EXPECT_TRUE(WaitFor([&] { return !tamber::test::ProcessGroupAlive(server); }, kServerLimit))
        << c.what;
    if (left.process != nullptr) {
      TerminateProcess(left.process, 1);
      WaitForSingleObject(left.process, 10000);
      CloseHandle(left.process);
    }
  }
}

// The launcher itself, ended in every way it can end: its server never outlives it, and the next
// launcher runs exactly one server.
TEST(SearchDealerProcessTest, TheServerEndsWithItsLauncherHoweverTheLauncherEnds) {
  tamber::test::TestRoot root;
  OpenerRecorder opener(root.path());
  // The tray program's events: the launcher starts its server at once when it finds them.
  HANDLE startEvent = CreateEventW(nullptr, FALSE, FALSE, kStartEventName);
  HANDLE exitEvent = CreateEventW(nullptr, FALSE, FALSE, kExitEventName);
  ASSERT_NE(startEvent, nullptr);
  ASSERT_NE(exitEvent, nullptr);
  const std::filesystem::path work =
      platform::ToFsPath(CUtility::GetTempFolder().GetString()) / "TamberWebSearch";

  struct Case {
    const char* what;
    int signal;  // sent to the launcher; 0: the tray program's exit event
  };
  const std::vector<Case> cases = {
      {"kill -9", SIGKILL}, {"SIGTERM", SIGTERM}, {"the exit event", 0}};
  for (const Case& c : cases) {
    const pid_t launcher = tamber::test::StartChild(
        {(std::filesystem::path(TAMBER_BIN_DIR) / "TamberSearchDealer").string()},
        root.path() / "dealer.out", root.path() / "dealer.err");
    ASSERT_GT(launcher, 0) << c.what;
    if (!WaitFor([&] { return ServerPid(work) > 0 && ServersOf(work) == 1; }, kServerLimit)) {
      ADD_FAILURE() << c.what << ": not exactly one server runs";
      ::kill(launcher, SIGKILL);
      tamber::test::WaitChild(launcher);
      break;
    }
    const pid_t server = ServerPid(work);
    EXPECT_TRUE(tamber::test::ProcessGroupAlive(server)) << c.what;
    ExpectPrivateWorkFolder(work, c.what);

    if (c.signal != 0) {
      ::kill(launcher, c.signal);
    } else {
      SetEvent(exitEvent);
    }
    tamber::test::WaitChild(launcher);
    EXPECT_TRUE(WaitFor([&] { return !tamber::test::ProcessGroupAlive(server); }, kServerLimit))
        << c.what;
    EXPECT_EQ(ServersOf(work), 0) << c.what;
  }
  CloseHandle(startEvent);
  CloseHandle(exitEvent);
}

}  // namespace
