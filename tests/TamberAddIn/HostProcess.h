// The mail-client host as a child process of a test: started with its arguments (no shell), its
// output caught in files of the test root, awaited or killed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tamber::test {

class HostProcess {
 public:
  // |outputDir| receives host.out and host.err.
  explicit HostProcess(std::filesystem::path outputDir);
  ~HostProcess();  // kills a host still running

  // Starts the host with |args|; false when it could not be started.
  bool Start(const std::vector<std::string>& args);
  // Waits for the end: the exit code, or -1 when it was killed by a signal.
  int Wait();
  // False once the host has ended (then Wait answers at once).
  bool Running();
  // kill -9, then waits.
  void Kill();
  // Sends |signal| to the host while it runs; does not wait.
  void Signal(int signal);
  // Start and Wait in one.
  int Run(const std::vector<std::string>& args);
  std::string Output() const;
  // What the host wrote to standard error (sanitizer reports among it).
  std::string ErrorOutput() const;

 private:
  std::filesystem::path m_outputDir;
  pid_t m_pid = 0;
  int m_exitCode = -1;  // of the host that ended last
};

}  // namespace tamber::test
