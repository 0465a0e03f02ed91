/*
 * Installs a GLib log writer that picks the domain and message out of each structured record and
 * passes them to syslog.
 */
#include "Platform/Outlook/GlibLogRoute.h"

#include <glib.h>
#include <syslog.h>

#include <cstring>
#include <mutex>

namespace platform::outlook {
namespace {

int SyslogLevel(GLogLevelFlags level) {
  // Tested from most to least severe, so the gravest flag set decides.
  if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) return LOG_ERR;
  if (level & G_LOG_LEVEL_WARNING) return LOG_WARNING;
  if (level & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) return LOG_INFO;
  return LOG_DEBUG;
}

GLogWriterOutput ToSystemLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  // Reported as handled although dropped, so GLib does not treat it as a failed write.
  if (level & G_LOG_LEVEL_DEBUG) return G_LOG_WRITER_HANDLED;
  const char* domain = "";
  const char* message = "";
  for (gsize i = 0; i < count; ++i) {
    // GLib marks zero-terminated values with length -1; others may lack the terminator that "%s"
    // needs.
    if (fields[i].length >= 0) continue;  // only zero-terminated text fields are printed
    if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0)
      domain = static_cast<const char*>(fields[i].value);
    if (std::strcmp(fields[i].key, "MESSAGE") == 0)
      message = static_cast<const char*>(fields[i].value);
  }
  syslog(SyslogLevel(level), "%s: %s", domain, message);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

void RouteGlibLogToSystemLog() {
  static std::once_flag once;
  // GLib allows the writer function to be set only once per program, hence the once_flag.
  std::call_once(once, [] { g_log_set_writer_func(&ToSystemLog, nullptr, nullptr); });
}

}  // namespace platform::outlook
