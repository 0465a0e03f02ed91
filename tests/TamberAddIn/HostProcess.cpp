/*
 * Spawns the host directly and keeps its process id in m_pid, where 0 means there is no child left
 * to wait for. Wait and Running both collect the ended child, clear m_pid and store the exit code.
 * Start overwrites m_pid, so an earlier host has to be awaited or killed first.
 */
#include "tests/TamberAddIn/HostProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

extern char** environ;

namespace tamber::test {

HostProcess::HostProcess(std::filesystem::path outputDir) : m_outputDir(std::move(outputDir)) {}

HostProcess::~HostProcess() {
  if (m_pid > 0) Kill();
}

bool HostProcess::Start(const std::vector<std::string>& args) {
  std::vector<std::string> all = args;
  all.insert(all.begin(), TAMBER_MAILHOST_PATH);
  std::vector<char*> argv;
  // These pointers refer into the strings of all, which must stay unchanged until posix_spawn
  // returns.
  for (auto& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string out = (m_outputDir / "host.out").string();
  const std::string err = (m_outputDir / "host.err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // O_APPEND keeps the text of earlier runs, so after two Run calls Output returns both runs'
  // text.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn leaves the id unspecified; 0 keeps Kill and Wait off it.
  if (spawned != 0) m_pid = 0;
  m_exitCode = -1;
  return spawned == 0;
}

int HostProcess::Wait() {
  if (m_pid <= 0) return m_exitCode;
  int status = 0;
  waitpid(m_pid, &status, 0);
  m_pid = 0;
  m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m_exitCode;
}

bool HostProcess::Running() {
  if (m_pid <= 0) return false;
  int status = 0;
  // WNOHANG yields 0 while the host runs; once it yields the id, the status is gone from the
  // system and must be stored here.
  if (waitpid(m_pid, &status, WNOHANG) != m_pid) return true;
  m_pid = 0;
  m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return false;
}

void HostProcess::Kill() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGKILL);
  Wait();
}

void HostProcess::Signal(int signal) {
  // With an id of 0, kill would signal the test's own process group.
  if (m_pid > 0) kill(m_pid, signal);
}

int HostProcess::Run(const std::vector<std::string>& args) { return Start(args) ? Wait() : -1; }

namespace {

std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string HostProcess::Output() const { return FileText(m_outputDir / "host.out"); }

std::string HostProcess::ErrorOutput() const { return FileText(m_outputDir / "host.err"); }

}  // namespace tamber::test
