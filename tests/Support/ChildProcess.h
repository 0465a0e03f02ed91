// Programs run by tests as child processes: no shell, an argument vector, standard output and
// error caught in files, standard input from /dev/null.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tamber::test {

// Starts `argv` (argv[0] a path, or a name looked up in PATH); -1 when it could not be started.
pid_t StartChild(const std::vector<std::string>& argv, const std::filesystem::path& outFile,
                 const std::filesystem::path& errFile);
// Waits for `pid`; its exit code, or -1 when it did not exit by itself (killed by a signal).
int WaitChild(pid_t pid);

struct ChildResult {
  int exitCode = -1;
  std::string out, err;
};
// Starts `argv`, waits for it and reads what it wrote (files in `workDir`).
ChildResult RunChild(const std::vector<std::string>& argv, const std::filesystem::path& workDir);

std::string ReadWholeFile(const std::filesystem::path& file);

}  // namespace tamber::test
