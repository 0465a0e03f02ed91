// The opener is started by a short-lived child that forks it and exits at once, so the opener is
// never left as a zombie of this process and nothing waits for the browser to end.
#include "Platform/Win32/ShellOpen.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/ChildProcesses.h"
#include "Platform/Win32/FilePath.h"

extern char** environ;

namespace {

HINSTANCE Result(int code) { return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code)); }

// The opener's path: TAMBER_OPENER as given, or "xdg-open" looked up on PATH.
std::string FindOpener() {
  const char* named = std::getenv("TAMBER_OPENER");
  std::string program = named != nullptr && *named != 0 ? named : "xdg-open";
  if (program.find('/') != std::string::npos) {
    return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
  }
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// A program named "*.exe": Windows runs it rather than handing it to an opener.
bool NamesProgram(const CString& file) {
  return file.GetLength() > 4 && file.Right(4).CompareNoCase(u".exe") == 0;
}

}  // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int) {
  if (verb != nullptr && CString(verb).CompareNoCase(u"open") != 0) return Result(SE_ERR_NOASSOC);
  if (file == nullptr || *file == 0) return Result(SE_ERR_NOASSOC);
  std::vector<std::string> args;
  std::string folder;
  if (NamesProgram(file)) {
    std::string program = platform::FindProgramFile(file);
    if (program.empty()) return Result(SE_ERR_FNF);
    args.push_back(program);
    for (std::string& arg : platform::SplitCommandLine(parameters != nullptr ? parameters : u"")) {
      args.push_back(std::move(arg));
    }
    if (directory != nullptr && *directory != 0) folder = platform::ToFsPath(directory).string();
  } else {
    std::string opener = FindOpener();
    if (opener.empty()) return Result(SE_ERR_FNF);
    args = {opener, CString(file).ToUtf8()};
  }
  // Everything the children need is made before fork: after it only async-signal-safe calls.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = ::fork();
  if (child < 0) return Result(SE_ERR_OOM);
  if (child == 0) {
    pid_t grandchild = ::fork();
    if (grandchild == 0) {
      if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
      ::execve(argv[0], argv.data(), environ);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Result(SE_ERR_OOM);
  return Result(42);
}
