// Which busy rule a connection of the system waits by, seen without waiting: the add-in's
// handler (sleeps through CppSQLite3DB's sleep seam) or SQLite's own busy time-out (sleeps
// through the SQLite file layer's sleep). A connection of the probe's own holds a database
// locked; whichever sleep the waiting connection calls first lets the lock go and is recorded,
// so the read goes on at once.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>

namespace tamber::test {

enum class BusyRule {
  None,           // no wait: the read gave up at the lock at once, or never met it
  AddInHandler,   // CppSQLite3DB's sleep-and-retry handler
  SqliteTimeout,  // sqlite3_busy_timeout
};

// Locks |database| (an existing SQLite file) exclusively, runs |read| (which opens its own
// connection on the file and reads), and tells which rule that connection waited by. While the
// probe runs, SQLite's default file layer and CppSQLite3DB's sleep are the probe's; both are
// restored before it returns.
BusyRule BusyRuleOf(const std::filesystem::path& database, const std::function<void()>& read);

const char* ToString(BusyRule rule);
inline void PrintTo(BusyRule rule, std::ostream* out) { *out << ToString(rule); }

}  // namespace tamber::test
