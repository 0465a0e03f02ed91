#include "Platform/Win32/ChildProcesses.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

extern char** environ;

namespace platform {
namespace {

// A started child. Only this object reaps it, so its pid cannot be taken by another process
// while the object may still signal it.
class ChildProcess : public WaitableObject {
 public:
  explicit ChildProcess(pid_t pid) : m_pid(pid) {}
  ~ChildProcess() override { Reap(false); }

  DWORD Wait(DWORD timeoutMs) override {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (Reap(false)) return WAIT_OBJECT_0;
      if (timeoutMs != INFINITE && std::chrono::steady_clock::now() >= deadline) {
        return WAIT_TIMEOUT;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  DWORD ExitCode() {
    Reap(false);
    std::lock_guard lock(m_stateMutex);
    return m_exitCode;
  }

  bool Terminate() {
    std::lock_guard lock(m_stateMutex);
    if (m_reaped) return false;
    // The group is ours as long as its leader is unreaped (a zombie still holds the ids).
    ::kill(-m_pid, SIGKILL);
    ::kill(m_pid, SIGKILL);
    return true;
  }

 private:
  // True once the child has ended and been reaped.
  bool Reap(bool block) {
    std::lock_guard lock(m_stateMutex);
    if (m_reaped) return true;
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(m_pid, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done == 0) return false;
    m_reaped = true;
    if (done < 0) {
      m_exitCode = 1;  // reaped by someone else: the status is lost
    } else if (WIFEXITED(status)) {
      m_exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    } else {
      m_exitCode = 128u + static_cast<DWORD>(WTERMSIG(status));
    }
    return true;
  }

  pid_t m_pid;
  std::mutex m_stateMutex;  // guards m_reaped and m_exitCode
  bool m_reaped = false;
  DWORD m_exitCode = STILL_ACTIVE;
};

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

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
                    STARTUPINFOW*, PROCESS_INFORMATION* info) {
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
  if (args.empty()) args.push_back(program);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  std::string folder;
  if (currentDirectory != nullptr && *currentDirectory != 0) {
    folder = platform::ToFsPath(currentDirectory).string();
    ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  }
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  ::posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    platform::SetLastErrorFromErrno(rc);
    return FALSE;
  }
  auto child = std::make_shared<platform::ChildProcess>(pid);
  info->hProcess = platform::HandleTable::Instance().Insert(child);
  info->hThread = platform::HandleTable::Instance().Insert(child);
  info->dwProcessId = static_cast<DWORD>(pid);
  info->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  auto child = platform::HandleTable::Instance().Get<platform::ChildProcess>(process);
  if (!child || exitCode == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = child->ExitCode();
  return TRUE;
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
