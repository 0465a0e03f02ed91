// Started processes: posix_spawn with an argument vector into a process group of their own, and a
// reaper thread per process that records its exit status for GetExitCodeProcess and waits.
#include "Platform/Win32/ChildProcesses.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <mutex>
#include <thread>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/StartShowState.h"
#include "Platform/Win32/WinError.h"

namespace platform {
namespace {

// A started child. Only its reaper reaps it, and only under the lock that Terminate takes, so its
// ids cannot pass to another process while Terminate may still signal them.
class ChildProcess final : public EndingObject {
 public:
  explicit ChildProcess(pid_t pid) : m_pid(pid) {}

  // Waits for the end without reaping, then reaps and records the exit code.
  void Reap() {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    int status = 0;
    pid_t done;
    {
      std::lock_guard lock(m_pidMutex);
      while ((done = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
      }
      m_reaped = true;
    }
    DWORD code = done < 0              ? 1u  // reaped by someone else: the status is lost
                 : WIFEXITED(status)   ? static_cast<DWORD>(WEXITSTATUS(status))
                 : WIFSIGNALED(status) ? 128u + static_cast<DWORD>(WTERMSIG(status))
                                       : 1u;
    End(code);
  }

  bool Terminate() {
    std::lock_guard lock(m_pidMutex);
    if (m_reaped) return false;
    // The group is ours as long as its leader is unreaped (a zombie still holds the ids).
    ::kill(-m_pid, SIGKILL);
    ::kill(m_pid, SIGKILL);
    return true;
  }

 private:
  const pid_t m_pid;
  std::mutex m_pidMutex;  // guards m_reaped
  bool m_reaped = false;
};

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::shared_ptr<WaitableObject> StartProcess(const std::vector<std::string>& args,
                                             const std::string& folder, DWORD* processId,
                                             int showState) {
  if (args.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> environment = EnvironmentWithShowState(showState);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  if (!folder.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  ::posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ErrnoToWinError(rc));
    return nullptr;
  }
  auto child = std::make_shared<ChildProcess>(pid);
  std::thread([child] { child->Reap(); }).detach();
  if (processId != nullptr) *processId = static_cast<DWORD>(pid);
  return child;
}

std::vector<std::string> SplitCommandLine(std::u16string_view commandLine) {
  // The rules of the Windows C runtime: blanks separate outside quotes; 2n backslashes before a
  // quote give n and the quote groups, 2n+1 give n and a literal quote; other backslashes stay.
  std::vector<std::string> args;
  std::u16string current;
  bool inQuotes = false, haveArg = false;
  for (std::size_t i = 0; i < commandLine.size(); ++i) {
    char16_t c = commandLine[i];
    if (c == u'\\') {
      std::size_t count = 0;
      while (i < commandLine.size() && commandLine[i] == u'\\') {
        ++count;
        ++i;
      }
      if (i < commandLine.size() && commandLine[i] == u'"') {
        current.append(count / 2, u'\\');
        if (count % 2 == 1) {
          current += u'"';
        } else {
          inQuotes = !inQuotes;
        }
      } else {
        current.append(count, u'\\');
        --i;
      }
      haveArg = true;
    } else if (c == u'"') {
      inQuotes = !inQuotes;
      haveArg = true;
    } else if ((c == u' ' || c == u'\t') && !inQuotes) {
      if (haveArg) args.push_back(CString(current).ToUtf8());
      current.clear();
      haveArg = false;
    } else {
      current += c;
      haveArg = true;
    }
  }
  if (haveArg) args.push_back(CString(current).ToUtf8());
  return args;
}

std::string FindProgramFile(std::u16string_view program) {
  if (program.empty()) return {};
  std::string path = ToFsPath(program).string();
  if (IsExecutableFile(path)) return path;
  const std::string exe = ".exe";
  if (path.size() > exe.size()) {
    std::string tail = path.substr(path.size() - exe.size());
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == exe) {
      std::string bare = path.substr(0, path.size() - exe.size());
      if (IsExecutableFile(bare)) return bare;
    }
  }
  return {};
}

}  // namespace platform

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR currentDirectory,
                    STARTUPINFOW* startupInfo, PROCESS_INFORMATION* info) {
  std::vector<std::string> args =
      platform::SplitCommandLine(commandLine != nullptr ? commandLine : u"");
  std::u16string programName = applicationName != nullptr ? std::u16string(applicationName)
                               : args.empty()             ? std::u16string()
                                                          : CString::FromUtf8(args[0]).GetString();
  std::string program = platform::FindProgramFile(programName);
  if (program.empty() || info == nullptr) {
    SetLastError(info == nullptr ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // argv[0] is the program file found, so that the start never searches PATH for it.
  if (args.empty()) args.push_back(program);
  args[0] = program;
  std::string folder;
  if (currentDirectory != nullptr && *currentDirectory != 0) {
    folder = platform::ToFsPath(currentDirectory).string();
  }
  DWORD pid = 0;
  const int showState = startupInfo != nullptr && (startupInfo->dwFlags & STARTF_USESHOWWINDOW) != 0
                            ? startupInfo->wShowWindow
                            : -1;
  auto child = platform::StartProcess(args, folder, &pid, showState);
  if (!child) return FALSE;
  info->hProcess = platform::HandleTable::Instance().Insert(child);
  info->hThread = platform::HandleTable::Instance().Insert(child);
  info->dwProcessId = pid;
  info->dwThreadId = pid;
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  return platform::GetEndingExitCode<platform::ChildProcess>(process, exitCode);
}

BOOL TerminateProcess(HANDLE process, UINT) {
  auto child = platform::HandleTable::Instance().Get<platform::ChildProcess>(process);
  if (!child) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!child->Terminate()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}
