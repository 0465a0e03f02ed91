// Sends the log of GLib and the libraries on it (libgsf's "CRITICAL" assertion lines on damaged
// compound files) to the system log instead of standard error, so a command-line program reports
// damage only in its own words. Process-wide; later calls do nothing.
#pragma once

namespace platform::outlook {

void RouteGlibLogToSystemLog();

}  // namespace platform::outlook
