// Stands in for what the launcher needs of the operating system to find a web server that an
// earlier launcher started and left running (a launcher that was killed before the server could
// be tied to it): the server's pid file names it, and it is ended only when it really is that
// server. Not provided: finding servers by name or by port, or ending anyone else's process.
#pragma once

#include <filesystem>

namespace platform::webserver {

enum class LeftoverServer {
  kNone,      // no pid file, no such process, or a process that is not this server
  kEnded,     // the server named by the pid file ran and has been ended with its workers
  kStillRuns  // it ran and did not end in time (not ours to end, or stuck)
};

// Reads |pidFile|; when the process it names runs as this user, runs the web server program (the
// one bin/TamberWebServer starts: TAMBER_HTTPD, else /usr/sbin/apache2) and was given exactly that
// pid file as its own (so a number that has since passed to another program, or a program that
// merely names the file, is never touched), asks it to end (SIGTERM, so that it stops its workers
// itself), waits up to |waitMs|, then ends its whole process group (SIGKILL). The pid file itself
// is left to the caller.
LeftoverServer EndLeftoverServer(const std::filesystem::path& pidFile, int waitMs);

}  // namespace platform::webserver
