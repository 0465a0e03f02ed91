/*
 * Provokes a busy wait and notes which of two sleep hooks fires first. BusyRuleOf locks the
 * database, publishes its stack-held Probe through g_probe and installs the hooks; both end in
 * LetGo, which records the rule and rolls the lock back so that the waiting read can go on.
 */
#include "tests/Support/BusyRuleProbe.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <mutex>

#include "Common/SQL/CppSQLite3DB.h"

namespace tamber::test {
namespace {

// The probe's state, reached from the file layer's sleep, which has no context argument.
struct Probe {
  sqlite3* locker = nullptr;
  BusyRule rule = BusyRule::None;
  sqlite3_vfs* original = nullptr;
  sqlite3_vfs wrapper{};
};
std::mutex g_probeMutex;  // one probe at a time in a process
Probe* g_probe = nullptr;

void LetGo(BusyRule rule) {
  // The first hook to fire decides the result; later sleeps leave it alone.
  if (g_probe->rule == BusyRule::None) g_probe->rule = rule;
  if (g_probe->locker && sqlite3_get_autocommit(g_probe->locker) == 0)
    sqlite3_exec(g_probe->locker, "ROLLBACK", nullptr, nullptr, nullptr);
}

int ProbeSleep(sqlite3_vfs*, int) {
  LetGo(BusyRule::SqliteTimeout);
  return 0;
}

}  // namespace

BusyRule BusyRuleOf(const std::filesystem::path& database, const std::function<void()>& read) {
  std::lock_guard lock(g_probeMutex);
  Probe probe;
  probe.original = sqlite3_vfs_find(nullptr);
  // The copy keeps the original file layer's behaviour except for its name and sleep.
  probe.wrapper = *probe.original;
  probe.wrapper.zName = "tamber-busy-probe";
  probe.wrapper.xSleep = &ProbeSleep;
  if (sqlite3_open_v2(database.c_str(), &probe.locker, SQLITE_OPEN_READWRITE, nullptr) !=
          SQLITE_OK ||
      sqlite3_exec(probe.locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot lock " << database << ": " << sqlite3_errmsg(probe.locker);
    sqlite3_close(probe.locker);
    return BusyRule::None;
  }
  g_probe = &probe;
  sqlite3_vfs_register(&probe.wrapper, 1);
  CppSQLite3DB::SetBusySleep([](int) { LetGo(BusyRule::AddInHandler); });
  // |read| must close its connections before it returns: they use |wrapper|, which lives in this
  // stack frame.
  read();
  CppSQLite3DB::SetBusySleep(nullptr);
  sqlite3_vfs_unregister(&probe.wrapper);
  sqlite3_vfs_register(probe.original, 1);
  // Ends the lock if no hook fired; otherwise no transaction is open and the error is ignored.
  sqlite3_exec(probe.locker, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(probe.locker);
  g_probe = nullptr;
  return probe.rule;
}

const char* ToString(BusyRule rule) {
  switch (rule) {
    case BusyRule::None:
      return "no busy wait";
    case BusyRule::AddInHandler:
      return "the add-in's sleep-and-retry handler";
    case BusyRule::SqliteTimeout:
      return "SQLite's own busy time-out";
  }
  return "?";
}

}  // namespace tamber::test
