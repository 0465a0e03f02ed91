#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "Platform/Win32/ChildProcesses.h"
#include "Platform/Win32/FilePath.h"
#include "TamberSearchDealer/CSearchManager.h"
#include "TamberSearchDealer/PortProbe.h"
#include "tests/Support/TestRoot.h"
#include "tests/Support/WebSearchSupport.h"

namespace {

using namespace std::chrono_literals;
using tamber::test::HttpGetStatus;
using tamber::test::ServesPage;
using tamber::test::OpenerRecorder;
using tamber::test::PortAnswers;
using tamber::test::PortHolder;
using tamber::test::PortOfAddress;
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

// How many server processes (group leaders) run with their logs in |work|.
int ServersOf(const std::filesystem::path& work) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::string line = tamber::test::ReadProcFile(entry.path() / "cmdline");
    pid_t pid = static_cast<pid_t>(std::atol(entry.path().filename().c_str()));
    if (pid > 0 && line.find(work.string()) != std::string::npos && ::getpgid(pid) == pid) ++count;
  }
  return count;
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
  EXPECT_TRUE(ServesPage(port, "/tamber/default.php", 10s));
  ASSERT_TRUE(WaitFor([this] { return m_opener.Lines().size() == 1; }, 10s));
  EXPECT_EQ(m_opener.Lines()[0],
            "http://127.0.0.1:" + std::to_string(port) + "/tamber/default.php");

  // A second request opens one more page on the same server.
  EXPECT_TRUE(m_manager.StartSearch(FALSE));
  ASSERT_TRUE(WaitFor([this] { return m_opener.Lines().size() == 2; }, 10s));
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
  EXPECT_TRUE(WaitFor([&] { return !tamber::test::ProcessGroupAlive(server); }, 10s));
  EXPECT_FALSE(m_manager.StartSearch(FALSE));
  EXPECT_EQ(m_manager.GetServerState(), CSearchManager::SERVER_STOPPED);
}

TEST_F(SearchManagerTest, AServerThatDiesIsStartedAgainByTheNextRequest) {
  Request(FALSE);
  ASSERT_TRUE(WaitRunning());
  pid_t first = ServerPid(m_work);
  ASSERT_GT(first, 0);
  ::kill(-first, SIGKILL);
  ASSERT_TRUE(WaitFor(
      [this] { return m_manager.GetServerState() == CSearchManager::SERVER_STOPPED; }, 10s));

  Request(FALSE);
  ASSERT_TRUE(WaitRunning());
  EXPECT_NE(ServerPid(m_work), first);
  EXPECT_TRUE(ServesPage(m_manager.GetPort(), "/tamber/default.php", 10s));
  EXPECT_TRUE(WaitFor([this] { return m_opener.Lines().size() == 2; }, 10s));
}

TEST_F(SearchManagerTest, TwoRequestsWhileStartingShareOneServerAndOpenTwoPages) {
  Request(FALSE);
  Request(FALSE);
  ASSERT_TRUE(WaitRunning());
  ASSERT_TRUE(WaitFor([this] { return m_opener.Lines().size() == 2; }, 20s));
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
  EXPECT_FALSE(manager.StartSearch(FALSE));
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

}  // namespace
