// Stands in for CreateProcessW and the calls the system makes on a process it started (also by
// ShellExecuteExW, Processes.h): the command line is split into an argument vector as Windows
// programs split theirs (blanks separate, double quotes group) and the program is started with
// posix_spawn, never through a shell. "name.exe" that does not exist is looked for as "name", since
// programs here carry no extension. Every started process leads a process group of its own, so that
// TerminateProcess ends it with every process it started in turn (a server's workers), and nothing
// else: a process is only ever ended through the handle of the one who started it, never found by
// name or by id. A reaper thread per process waits for it, so that no zombie stays behind when
// nobody keeps the handle. The show state of the start reaches the program as StartShowState.h
// says. Not provided: environments, inheritance of handles, creation flags, OpenProcess and process
// lists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Win32/Synchronization.h"
#include "Platform/Win32/WinTypes.h"

inline constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;

struct STARTUPINFOW {
  DWORD cb = sizeof(STARTUPINFOW);
  DWORD dwFlags = 0;
  WORD wShowWindow = 0;
};
struct PROCESS_INFORMATION {
  HANDLE hProcess = nullptr;
  HANDLE hThread = nullptr;
  DWORD dwProcessId = 0;
  DWORD dwThreadId = 0;
};

// TRUE when the program started; |info| then holds a process handle (waitable) and a thread
// handle (the same process, to be closed as well). FALSE with ERROR_FILE_NOT_FOUND when the program
// does not exist or is not executable, another error when it cannot start. |applicationName| null
// takes the program from the first element of |commandLine|. |currentDirectory| may be null.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, STARTUPINFOW* startupInfo,
                    PROCESS_INFORMATION* info);
// STILL_ACTIVE while the process runs; else its exit status (128 + signal when killed).
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Ends the process and its whole process group at once (SIGKILL); FALSE once it has ended.
BOOL TerminateProcess(HANDLE process, UINT exitCode);

namespace platform {
// The argument vector that a Windows command line stands for.
std::vector<std::string> SplitCommandLine(std::u16string_view commandLine);
// Starts |argv| (argv[0] the program: a path, or a name looked up in PATH) as the leader of a new
// process group, in |folder| unless empty, with the show state |showState| (negative: none).
// The waitable process object, or null with the last error set (ERROR_FILE_NOT_FOUND when the
// program is not there).
std::shared_ptr<WaitableObject> StartProcess(const std::vector<std::string>& argv,
                                             const std::string& folder, DWORD* processId,
                                             int showState = -1);
// The program file a Windows-shaped path names here: '\' mapped, ".exe" dropped when only the
// name without it exists. Empty when no executable file is found.
std::string FindProgramFile(std::u16string_view program);
}  // namespace platform
