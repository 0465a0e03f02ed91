// The host program's add-in commands: "install-addin FILE", "uninstall-addin FILE" and "run"
// with the scripted user's steps. Errors are one sentence on |err|; results are exit codes
// (0 done, 1 failed, 2 wrong command line; run: 3 an add-in showed an error message box).
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace platform::outlook {

int InstallAddInCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int UninstallAddInCommand(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err);
// run [--press CAPTION] [--type TEXT] [--power CODE] [--active] [--close] [--script FILE]
//     [--exit-when-idle]
// Opens |profile|, loads the add-ins, waits until start-up is done, shows the toolbars, plays
// the steps in order (each after the add-in has gone idle again), and then either ends once
// idle (--exit-when-idle), or runs until the explorer is closed. SIGINT or SIGTERM ends it at any
// point, without waiting for the add-in to go idle: the client shuts down at once, and an
// archiving run under way stops at its next message.
int RunCommand(const std::filesystem::path& profile, const std::vector<std::string>& args,
               std::ostream& out, std::ostream& err);

}  // namespace platform::outlook
