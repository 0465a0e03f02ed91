// Events, threads and started processes as the add-in uses them: waits, exit codes, priorities,
// the busy count the host waits on, and named events that only the same user opens.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/Processes.h"
#include "Platform/Win32/Synchronization.h"
#include "Platform/Win32/Threads.h"
#include "Platform/Win32/WinError.h"
#include "tests/Support/TestRoot.h"

namespace {

namespace fs = std::filesystem;

TEST(EventTest, AutoResetLetsOneWaitThroughManualResetStaysSignalled) {
  // The two kinds of event behave alike until the second wait: auto-reset has consumed the signal
  // by then, manual-reset still shows it.
  const struct {
    BOOL manualReset;
    DWORD secondWait;
  } cases[] = {{FALSE, WAIT_TIMEOUT}, {TRUE, WAIT_OBJECT_0}};
  for (const auto& c : cases) {
    HANDLE event = CreateEventW(nullptr, c.manualReset, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.secondWait);
    // This matters for the manual-reset case, where waiting does not clear the signal; the
    // auto-reset event is already clear.
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(event));
    // A closed handle is recognised as such: the wait reports failure instead of timing out.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
  }
}

TEST(EventTest, ANamedEventIsSharedByNameAndOnlyItsUserMayOpenIt) {
  tamber::test::TestRoot root;
  const char16_t* name = u"45788213-A79B-4a5b-A4C8-C7A0E6195EA9";
  EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, name), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE created = CreateEventW(nullptr, FALSE, FALSE, name);
  ASSERT_NE(created, nullptr);
  // An existing name still yields a valid handle; only the last error tells the caller that it did
  // not create the event.
  HANDLE again = CreateEventW(nullptr, FALSE, FALSE, name);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  HANDLE opened = OpenEventW(SYNCHRONIZE, FALSE, name);
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(SetEvent(created));
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT);  // auto-reset: taken once

  struct stat info {};
  // On Linux a named POSIX semaphore appears in /dev/shm as its name with the prefix "sem." and
  // without the leading slash, which substr(1) removes.
  std::string semaphore = "/dev/shm/sem." + platform::NamedEventSemaphoreName(name).substr(1);
  ASSERT_EQ(stat(semaphore.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_uid, getuid());
  // The opener and the second creator are closed before the first creator, and the name must last
  // until the final one has gone.
  for (HANDLE handle : {opened, again, created}) CloseHandle(handle);
  EXPECT_NE(stat(semaphore.c_str(), &info), 0) << "the name goes with the last handle";
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, name), nullptr);  // named manual-reset: refused
}

TEST(ThreadTest, AThreadEndsWithItsExitCodeAndCountsAsBusyUnlessAtTheLowestPriority) {
  // Manual-reset, so that a single SetEvent lets both threads through; an auto-reset event would
  // release one and leave the other waiting forever.
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  auto body = [](LPVOID gate) -> DWORD {
    WaitForSingleObject(gate, INFINITE);
    return 42;
  };
  // Other threads may already be counted, so the checks compare with this starting value and not
  // with zero.
  int busyBefore = platform::BusyThreadCount();
  HANDLE worker = CreateThread(nullptr, 0, body, gate, 0, nullptr);
  HANDLE listener = CreateThread(nullptr, 0, body, gate, 0, nullptr);
  ASSERT_TRUE(worker && listener);
  ASSERT_TRUE(SetThreadPriority(listener, THREAD_PRIORITY_LOWEST));
  ASSERT_TRUE(SetThreadPriority(worker, THREAD_PRIORITY_IDLE));
  EXPECT_EQ(GetThreadPriority(worker), THREAD_PRIORITY_IDLE);
  // Two threads were added but the count rises by one. The listener at THREAD_PRIORITY_LOWEST is
  // left out, while the worker at THREAD_PRIORITY_IDLE counts although idle ranks lower, so the
  // priority works as a mark and not as a threshold.
  EXPECT_EQ(platform::BusyThreadCount(), busyBefore + 1);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(worker, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(worker, 10), WAIT_TIMEOUT);
  // Ending a thread by force is refused, so a thread has to return from its body, here after the
  // gate opens.
  EXPECT_FALSE(TerminateThread(worker, 1));
  SetEvent(gate);
  for (HANDLE thread : {worker, listener}) {
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(thread);
  }
  EXPECT_EQ(platform::BusyThreadCount(), busyBefore);
  // The gate is a valid handle but names an event, so a thread call must reject it.
  EXPECT_FALSE(SetThreadPriority(gate, THREAD_PRIORITY_NORMAL));
  CloseHandle(gate);

  // Makes just the next creation fail, so the error path can be reached without using up memory.
  platform::FailNextThreadCreations(1);
  EXPECT_EQ(CreateThread(nullptr, 0, body, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST(ProcessTest, AStartedProgramIsAWaitableHandleWithItsExitCode) {
  tamber::test::TestRoot root;
  fs::path program = root.path() / "Tool";
  // The script returns its first parameter as its exit code, so the code also proves that the
  // parameter arrived, without its quotes in the second case.
  std::ofstream(program) << "#!/bin/sh\nexit $1\n";
  chmod(program.c_str(), 0700);
  const struct {
    std::u16string file;
    const char16_t* parameters;
    BOOL started;
    DWORD exitCode;
  } cases[] = {{program.u16string(), u"7", TRUE, 7u},
               {program.u16string() + u".exe", u"\"0\"", TRUE, 0u},  // "Tool.exe" is "Tool"
               {(root.path() / "Missing.exe").u16string(), nullptr, FALSE, 0u}};
  for (const auto& c : cases) {
    SHELLEXECUTEINFOW info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = c.file.c_str();
    info.lpParameters = c.parameters;
    ASSERT_EQ(ShellExecuteExW(&info), c.started);
    // A failed start leaves no process handle, so there is nothing to wait for or close.
    if (!c.started) {
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
      EXPECT_EQ(info.hProcess, nullptr);
      continue;
    }
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    // Preset to a value that no case expects, so a call that succeeded without writing the code
    // would be caught.
    DWORD code = STILL_ACTIVE;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, c.exitCode);
    CloseHandle(info.hProcess);
  }
}

}  // namespace
