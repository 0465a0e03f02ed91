// Stands in for the show state a program is started with (STARTUPINFO's wShowWindow, WinMain's
// nCmdShow): the start (CreateProcessW with STARTF_USESHOWWINDOW, ShellExecuteW, ShellExecuteExW)
// hands it to the program in the environment variable TAMBER_SHOW_STATE, and a start that gives
// none removes it, so that a program never takes the show state of its starter's start. Not
// provided: the show states' effects beyond shown or hidden (Windows.h).
#pragma once

#include <string>
#include <vector>

namespace platform {

inline constexpr int kShowDefault = 10;  // SW_SHOWDEFAULT: the starter gave no show state

// The show state this program was started with; kShowDefault when its start gave none (a program
// started from a terminal).
int StartShowState();

// This process's environment as "NAME=value" entries, for a program started with |showState|
// (negative: none given).
std::vector<std::string> EnvironmentWithShowState(int showState);

}  // namespace platform
