// The batch-writing thread beside the walk: it runs at the priority of the thread that started
// it (an automatic run's idle priority takes only cycles nobody else wants), hands its result
// back once.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "Platform/Win32/Threads.h"
#include "TamberAddIn/BackgroundTask.h"

namespace {

struct SchedulingSeen {
  int policy = -1;
  int nice = 0;
  pid_t tid = 0;
};

SchedulingSeen Current() {
  const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  return {sched_getscheduler(tid), getpriority(PRIO_PROCESS, static_cast<id_t>(tid)), tid};
}

}  // namespace

TEST(BackgroundTaskTest, RunsBesideItsStarterAtTheStartersPriorityAndAnswersOnce) {
  const struct {
    const char* name;
    int priority;
    int policy;
    int niceAbove;  // how much nicer than the starter's own process the task runs
  } cases[] = {{"normal", THREAD_PRIORITY_NORMAL, SCHED_OTHER, 0},
               {"lowest", THREAD_PRIORITY_LOWEST, SCHED_OTHER, 10},
               {"idle", THREAD_PRIORITY_IDLE, SCHED_IDLE, -1}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    // A thread of its own starts the task: its lowered priority ends with it.
    SchedulingSeen starter;
    SchedulingSeen seen;
    int first = 0;
    int second = 0;
    std::thread([&] {
      ASSERT_TRUE(SetThreadPriority(GetCurrentThread(), t.priority));
      starter = Current();
      CBackgroundTask task;
      EXPECT_FALSE(task.InFlight());
      task.Start([&] {
        seen = Current();
        return 7;
      });
      EXPECT_TRUE(task.InFlight());
      first = task.Wait(1);
      second = task.Wait(1);
      EXPECT_FALSE(task.InFlight());
    }).join();
    EXPECT_NE(seen.tid, starter.tid);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(seen.policy, t.policy);
    if (t.niceAbove >= 0) {
      EXPECT_EQ(seen.nice, getpriority(PRIO_PROCESS, 0) + t.niceAbove);
    }
  }
}
