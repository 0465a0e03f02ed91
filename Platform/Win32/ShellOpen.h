// Stands in for the shell's "open" (ShellExecuteW): the file or address goes to the desktop's
// opener, "xdg-open", or to the program named by the environment variable TAMBER_OPENER (tests
// point it at a recorder). The opener runs on its own (a reaper thread of this process collects it
// when it ends), with the target as its one argument, never through a shell. A file named "*.exe"
// is a program and is started as CreateProcessW starts one (ChildProcesses.h finds the file, also
// without the suffix), with the parameters split as a command line and the working folder given.
// Only the verbs "open" and null are known; the show state is accepted and not used.
#pragma once

#include <string>

#include "Platform/Win32/WinUser.h"

inline constexpr int SE_ERR_FNF = 2;
inline constexpr int SE_ERR_ACCESSDENIED = 5;
inline constexpr int SE_ERR_OOM = 8;
inline constexpr int SE_ERR_NOASSOC = 31;

// A value above 32 when the opener was started; else SE_ERR_NOASSOC for another verb or an empty
// target, SE_ERR_FNF when the opener or program cannot be found or started.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, int show);

namespace platform {
// The desktop's opener of documents and addresses: TAMBER_OPENER as given, else "xdg-open" (looked
// up on PATH when started).
std::string DesktopOpener();
}  // namespace platform
