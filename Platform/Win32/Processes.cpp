// Started processes: posix_spawn with an argument vector, a reaper thread per process that
// waits for it and records its exit status for GetExitCodeProcess and WaitForSingleObject.
#include "Platform/Win32/Processes.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/Synchronization.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Threads.h"
#include "Platform/Win32/WinError.h"

extern char** environ;

namespace platform {
namespace {

class ProcessObject final : public EndingObject {};

// Blanks separate arguments; double quotes group blanks into one argument and are dropped.
std::vector<std::string> SplitParameters(const std::string& text) {
  std::vector<std::string> args;
  std::string current;
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) args.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) args.push_back(current);
  return args;
}

bool IsExecutableFile(const std::filesystem::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The process id, or -1 with the last error set.
pid_t Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const auto& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  pid_t pid = -1;
  int error = posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ);
  if (error != 0) {
    SetLastError(error == ENOENT ? ERROR_FILE_NOT_FOUND : ErrnoToWinError(error));
    return -1;
  }
  return pid;
}

}  // namespace
}  // namespace platform

using platform::HandleTable;
using platform::ProcessObject;

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (info == nullptr || info->lpFile == nullptr || *info->lpFile == u'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string verb = info->lpVerb ? info->lpVerb : u"open";
  if (!verb.empty() && verb != u"open") {
    SetLastError(ERROR_NO_ASSOCIATION);
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_NOASSOC));
    return FALSE;
  }
  std::u16string file = info->lpFile;
  std::filesystem::path program = platform::ToFsPath(file);
  std::vector<std::string> argv;
  bool isUrl = file.find(u"://") != std::u16string::npos;
  if (!isUrl && !platform::IsExecutableFile(program) && program.extension() == ".exe")
    program.replace_extension();
  if (!isUrl && platform::IsExecutableFile(program)) {
    argv.push_back(program.string());
    if (info->lpParameters)
      for (auto& arg : platform::SplitParameters(platform::Utf16ToUtf8(info->lpParameters)))
        argv.push_back(arg);
  } else {
    std::error_code error;
    if (!isUrl && !std::filesystem::exists(program, error)) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_FNF));
      return FALSE;
    }
    const char* opener = std::getenv("TAMBER_OPEN_WITH");
    argv.push_back(opener && *opener ? opener : "xdg-open");
    argv.push_back(isUrl ? platform::Utf16ToUtf8(file) : program.string());
  }
  pid_t pid = platform::Spawn(argv);
  if (pid < 0) {
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_FNF));
    return FALSE;
  }
  auto object = std::make_shared<ProcessObject>();
  // The reaper owns the wait for the child, so that no zombie stays behind even when nobody
  // asked for the process handle.
  std::thread([object, pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    DWORD code = WIFEXITED(status)     ? static_cast<DWORD>(WEXITSTATUS(status))
                 : WIFSIGNALED(status) ? 128u + static_cast<DWORD>(WTERMSIG(status))
                                       : 1u;
    object->End(code);
  }).detach();
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
  info->hProcess =
      (info->fMask & SEE_MASK_NOCLOSEPROCESS) ? HandleTable::Instance().Insert(object) : nullptr;
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  return platform::GetEndingExitCode<ProcessObject>(process, exitCode);
}
