// A left-over web server, found by its pid file and ended through a pidfd, so that the process
// checked is the process signalled even if the number is reused meanwhile.
#include "Platform/WebServer/LeftoverServer.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace platform::webserver {
namespace fs = std::filesystem;
namespace {

// A process file descriptor; closed on scope exit.
class ProcessHandle {
 public:
  explicit ProcessHandle(pid_t pid)
      : m_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))), m_pid(pid) {}
  ~ProcessHandle() {
    if (m_fd >= 0) ::close(m_fd);
  }
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  bool Valid() const { return m_fd >= 0; }
  // True once the process has ended (the descriptor becomes readable).
  bool WaitEnded(int waitMs) const {
    pollfd entry{m_fd, POLLIN, 0};
    int rc;
    while ((rc = ::poll(&entry, 1, waitMs)) < 0 && errno == EINTR) {
    }
    return rc > 0;
  }
  bool Signal(int signal) const {
    return ::syscall(SYS_pidfd_send_signal, m_fd, signal, nullptr, 0) == 0;
  }
  pid_t Pid() const { return m_pid; }

 private:
  int m_fd;
  pid_t m_pid;
};

pid_t ReadPid(const fs::path& pidFile) {
  std::ifstream in(pidFile);
  long pid = 0;
  if (!(in >> pid) || pid <= 1 || pid > 0x3FFFFFFF) return 0;
  return static_cast<pid_t>(pid);
}

// The process's argument vector; empty when it cannot be read.
std::vector<std::string> ArgumentsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> arguments;
  for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
  return arguments;
}

// The web server program the wrapper runs (bin/TamberWebServer): the server process is that
// program itself, since the wrapper only execs it.
fs::path ServerProgram() {
  const char* named = std::getenv("TAMBER_HTTPD");
  return named != nullptr && *named != 0 ? fs::path(named) : fs::path("/usr/sbin/apache2");
}

bool RunsServerProgram(pid_t pid) {
  std::error_code error;
  return fs::equivalent("/proc/" + std::to_string(pid) + "/exe", ServerProgram(), error);
}

// Whether one of the directives given on the server's command line ("-c" and the directive) is
// "PidFile" with exactly |pidFile| (quoted or not): a path that only contains it is another file.
bool GivesPidFile(const std::vector<std::string>& arguments, const fs::path& pidFile) {
  static constexpr std::string_view kDirective = "PidFile ";
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    std::string_view directive = arguments[i + 1];
    if (arguments[i] != "-c" || !directive.starts_with(kDirective)) continue;
    std::string_view value = directive.substr(kDirective.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (value == pidFile.string()) return true;
  }
  return false;
}

bool OwnedByThisUser(pid_t pid) {
  struct stat st {};
  return ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 && st.st_uid == ::getuid();
}

}  // namespace

LeftoverServer EndLeftoverServer(const fs::path& pidFile, int waitMs) {
  const pid_t pid = ReadPid(pidFile);
  if (pid == 0 || pid == ::getpid()) return LeftoverServer::kNone;
  ProcessHandle process(pid);
  if (!process.Valid()) return LeftoverServer::kNone;  // no such process
  // Checked after the handle is taken: while it is not readable, the process it refers to still
  // runs, so the command line read is that process's own.
  // Only the server itself: its program, and its own pid file exactly. Any other process that
  // merely names the file (a "tail -f" of it, an editor) is never touched.
  const bool isTheServer = OwnedByThisUser(pid) && RunsServerProgram(pid) &&
                           GivesPidFile(ArgumentsOf(pid), pidFile) && !process.WaitEnded(0);
  if (!isTheServer) return LeftoverServer::kNone;
  process.Signal(SIGTERM);
  if (process.WaitEnded(waitMs)) return LeftoverServer::kEnded;
  // Still there: the server leads its own process group (its workers are in it).
  if (!process.WaitEnded(0) && ::getpgid(pid) == pid) ::kill(-pid, SIGKILL);
  process.Signal(SIGKILL);
  return process.WaitEnded(waitMs) ? LeftoverServer::kEnded : LeftoverServer::kStillRuns;
}

}  // namespace platform::webserver
