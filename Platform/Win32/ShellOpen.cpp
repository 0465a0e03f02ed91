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

}  // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, int) {
  if (verb != nullptr && CString(verb).CompareNoCase(u"open") != 0) return Result(SE_ERR_NOASSOC);
  if (file == nullptr || *file == 0) return Result(SE_ERR_NOASSOC);
  std::string opener = FindOpener();
  if (opener.empty()) return Result(SE_ERR_FNF);
  std::string target = CString(file).ToUtf8();
  // Everything the children need is made before fork: after it only async-signal-safe calls.
  std::vector<char*> argv{opener.data(), target.data(), nullptr};
  pid_t child = ::fork();
  if (child < 0) return Result(SE_ERR_OOM);
  if (child == 0) {
    pid_t grandchild = ::fork();
    if (grandchild == 0) {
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
