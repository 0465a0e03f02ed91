/*
 * Spawns a program with its standard streams redirected, reaps it and returns its exit code and
 * captured text. RunChild chains the steps: StartChild yields a pid, WaitChild collects it, and
 * only then are the two files read, so they hold all that the child itself wrote.
 */
#include "tests/Support/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

extern char** environ;

namespace tamber::test {

pid_t StartChild(const std::vector<std::string>& argv, const std::filesystem::path& outFile,
                 const std::filesystem::path& errFile) {
  std::vector<char*> args;
  // The pointers borrow the strings of `argv`, which outlive the spawn call.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  // posix_spawnp returns the error number instead of setting errno, so pid counts only when the
  // result is 0.
  int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

int WaitChild(pid_t pid) {
  int status = 0;
  // A handled signal can interrupt the wait, and only that case is retried.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ChildResult RunChild(const std::vector<std::string>& argv, const std::filesystem::path& workDir) {
  ChildResult result;
  auto outFile = workDir / "child.out", errFile = workDir / "child.err";
  pid_t pid = StartChild(argv, outFile, errFile);
  // The result keeps exit code -1 and empty texts.
  if (pid < 0) return result;
  result.exitCode = WaitChild(pid);
  result.out = ReadWholeFile(outFile);
  result.err = ReadWholeFile(errFile);
  return result;
}

}  // namespace tamber::test
