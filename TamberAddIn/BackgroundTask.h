// One piece of work on a thread of its own beside the caller, at the caller's priority: the
// archiving run writes a batch's rows and index entries this way while its walk captures the
// next batch. At most one task at a time.
//
// Threads: Start, Wait and InFlight on one thread (the run thread); the destructor waits for a
// task still running.
#pragma once

#include <functional>
#include <thread>

class CBackgroundTask {
 public:
  CBackgroundTask() = default;
  ~CBackgroundTask();
  CBackgroundTask(const CBackgroundTask&) = delete;
  CBackgroundTask& operator=(const CBackgroundTask&) = delete;

  // Runs |work| on a new thread at the calling thread's priority; waits first for a task still
  // in flight. When no thread can be made, |work| runs here before Start returns.
  void Start(std::function<int()> work);
  // The task's result once it has ended; |nIdle| when none was started since the last Wait.
  int Wait(int nIdle);
  bool InFlight() const { return m_thread.joinable() || m_bResultWaiting; }

 private:
  std::function<int()> m_work;  // the task's work, until Wait
  std::thread m_thread;
  int m_nResult = 0;            // written by the task, read after the join
  bool m_bResultWaiting = false;  // a task ran on the caller's thread and its result is here
};
