/*
 * Exercises the ways programs find, signal and start one another: named mutexes and events, shared
 * sections, the copy-data channel, and processes started directly or through the shell. Tests that
 * use names or files build a TestRoot first, which keeps their names apart from those of other
 * roots. Two handles or objects in one process mostly stand in for two programs, while the process
 * tests run small shell scripts and judge them by exit codes or by files they leave. Since a
 * started program runs on its own, its effects are polled for with a time limit.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "Platform/Win32/ChildProcesses.h"
#include "Platform/Win32/CopyDataChannel.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/NamedMutex.h"
#include "Platform/Win32/Processes.h"
#include "Platform/Win32/SharedSection.h"
#include "Platform/Win32/ShellOpen.h"
#include "Platform/Win32/StartShowState.h"
#include "Platform/Win32/WinError.h"
#include "Platform/Win32/Windows.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/TestRoot.h"
#include "tests/Support/WebSearchSupport.h"

namespace {

using namespace std::chrono_literals;

TEST(NamedMutexTest, ExistsWhileHeldAndTellsASecondCreatorThatItRuns) {
  tamber::test::TestRoot root;
  EXPECT_EQ(OpenMutexW(READ_CONTROL, FALSE, u"{guid}"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  HANDLE first = CreateMutexW(nullptr, TRUE, u"{guid}");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // Opening a mutex does not take it, so the probe succeeds while the first handle still owns it.
  HANDLE probe = OpenMutexW(READ_CONTROL, FALSE, u"{guid}");
  EXPECT_NE(probe, nullptr);
  CloseHandle(probe);

  // The second creator gets a handle that does not own it, and knows.
  HANDLE second = CreateMutexW(nullptr, TRUE, u"{guid}");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // A time-out of 0 turns the wait into a poll. It fails because the request for initial ownership
  // counts only when the call really creates the mutex, not when the name already exists.
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
  EXPECT_FALSE(ReleaseMutex(second));

  // Let go: the name is free again and a waiter takes it.
  CloseHandle(first);
  // The owner was closed without ReleaseMutex, yet the waiter gets a plain WAIT_OBJECT_0 rather
  // than an abandoned result.
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(second));
  CloseHandle(second);
  // The second handle was the last one, so closing it removes the name and a later open finds
  // nothing.
  EXPECT_EQ(OpenMutexW(READ_CONTROL, FALSE, u"{guid}"), nullptr);
}

// A mutex made without an owner still tells later programs that its maker runs, and ownership
// passes between handles by wait and release.
TEST(NamedMutexTest, AMutexMadeWithoutAnOwnerIsThereAndAnyHandleMayTakeIt) {
  tamber::test::TestRoot root;
  HANDLE made = CreateMutexW(nullptr, FALSE, u"{guid}");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, u"{guid}");
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);
  // Ownership belongs to the handle, not to the thread: the same thread already holds the mutex
  // through the other handle and still times out here.
  EXPECT_EQ(WaitForSingleObject(made, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(opened));
  EXPECT_EQ(WaitForSingleObject(made, 0), WAIT_OBJECT_0);
  CloseHandle(made);  // closing the owner lets the mutex go, and it stays while a handle is open
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);
  HANDLE again = CreateMutexW(nullptr, TRUE, u"{guid}");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The handle that took the mutex just above still owns it, so this newcomer gets a handle but
  // not the ownership it asked for.
  EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT);
  CloseHandle(again);
  CloseHandle(opened);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"{guid}"), nullptr);
}

TEST(NamedMutexTest, NamesThatAreNotFileNamesStayApart) {
  tamber::test::TestRoot root;
  // These names hold separators or the parent-folder form, so they cannot serve as file names
  // unchanged. Merely replacing the slash with an underscore would make the first two the same
  // name.
  const char16_t* names[] = {u"a/b", u"a_b", u"..", u"a\\b"};
  std::vector<HANDLE> held;
  for (const char16_t* name : names) {
    // The handles stay open through the loop, so two names falling together would show up as
    // ERROR_ALREADY_EXISTS on the later one.
    held.push_back(CreateMutexW(nullptr, TRUE, name));
    ASSERT_NE(held.back(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << CString(name).ToUtf8();
  }
  for (HANDLE handle : held) CloseHandle(handle);
}

TEST(NamedEventTest, AutoResetSignalsMergeAndOnlyExistingEventsOpen) {
  tamber::test::TestRoot root;
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"start"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE created = CreateEventW(nullptr, FALSE, FALSE, u"start");
  ASSERT_NE(created, nullptr);
  HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"start");
  ASSERT_NE(opened, nullptr);

  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_TIMEOUT);
  // Two signals before anyone waits are one.
  SetEvent(created);
  SetEvent(created);
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);
  // The first wait consumed the merged signal, so nothing is left for the second.
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_TIMEOUT);

  // A waiter on another thread is woken.
  std::thread setter([created] {
    // The pause makes it likely that the main thread is already waiting when the signal comes. If
    // the signal came first, the event would stay set and the wait would still pass, so the result
    // does not depend on timing.
    std::this_thread::sleep_for(20ms);
    SetEvent(created);
  });
  EXPECT_EQ(WaitForSingleObject(opened, 10000), WAIT_OBJECT_0);
  setter.join();

  // Another test root is another set of names.
  {
    tamber::test::TestRoot other;
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"start"), nullptr);
  }
  // The event lives while any handle is open: a new creator after the first one ended reaches the
  // holder that is still there (a launcher outliving its tray program).
  CloseHandle(created);
  HANDLE again = CreateEventW(nullptr, FALSE, FALSE, u"start");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  SetEvent(again);
  EXPECT_EQ(WaitForSingleObject(opened, 1000), WAIT_OBJECT_0);
  // With the last handle the event is gone.
  CloseHandle(again);
  CloseHandle(opened);
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"start"), nullptr);
  // The TRUE asks for a manual-reset event, which is refused when it has a name; the auto-reset
  // event above was accepted.
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"manual"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(SharedSectionTest, SharedWhileMappedAndZeroedWhenNobodyHasIt) {
  tamber::test::TestRoot root;
  {
    platform::SharedSection first(u"Program", 4);
    platform::SharedSection second(u"Program", 4);
    ASSERT_TRUE(first.IsOpen());
    ASSERT_TRUE(second.IsOpen());
    EXPECT_EQ(++first.Word(0), 1);
    // Both objects map the same words: the first raised word 0 from 0 to 1, so the second raises
    // it to 2.
    EXPECT_EQ(++second.Word(0), 2);
    second.Word(1) = 77;
    EXPECT_EQ(first.Word(1).load(), 77);
  }
  // Everyone has gone, as after a crash: the next start begins from zero.
  platform::SharedSection fresh(u"Program", 4);
  ASSERT_TRUE(fresh.IsOpen());
  EXPECT_EQ(fresh.Word(0).load(), 0);
  EXPECT_EQ(fresh.Word(1).load(), 0);
}

// A window on a thread of its own that answers WM_COPYDATA with dwData + cbData.
class CopyDataWindow {
 public:
  // The window is created on the new thread because its messages are handled by the thread that
  // made it. The constructor returns only once the window creation is over, so hwnd() can be used
  // straight away. With pump false the window exists but its thread never looks at its queue,
  // which is how a hung program appears to a sender.
  explicit CopyDataWindow(bool pump) {
    m_thread = std::thread([this, pump] {
      WNDCLASSEXW wc{};
      wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_COPYDATA) {
          auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
          return static_cast<LRESULT>(data->dwData + data->cbData);
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
      };
      wc.lpszClassName = u"CopyDataTestWindow";
      RegisterClassExW(&wc);
      m_hwnd = CreateWindowExW(0, u"CopyDataTestWindow", u"", 0, 0, 0, 0, 0, nullptr, nullptr,
                               nullptr, nullptr);
      // Set after m_hwnd is written: m_hwnd is not atomic, and this store is what makes its value
      // visible to the constructing thread.
      m_ready = true;
      MSG msg{};
      while (!m_stop) {
        if (pump) {
          while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        }
        std::this_thread::sleep_for(5ms);
      }
      // A window must be destroyed by the thread that created it, so this happens here and not in
      // the destructor.
      DestroyWindow(m_hwnd);
    });
    while (!m_ready) std::this_thread::sleep_for(1ms);
  }
  // The join comes before the members go away, since the thread reads m_stop and m_hwnd up to its
  // end. When the destructor returns, the window has been destroyed.
  ~CopyDataWindow() {
    m_stop = true;
    m_thread.join();
  }
  HWND hwnd() const { return m_hwnd; }

 private:
  // Declared before the flags but started only in the constructor's body, when the flags are
  // already initialised. Starting it in an initialiser list would let it run before they exist.
  std::thread m_thread;
  std::atomic<bool> m_ready{false}, m_stop{false};
  HWND m_hwnd = nullptr;
};

TEST(CopyDataChannelTest, DeliversToTheWindowAndBringsItsAnswerBack) {
  tamber::test::TestRoot root;
  CopyDataWindow window(true);
  platform::CopyDataListener listener(u"tray", window.hwnd());
  ASSERT_TRUE(listener.IsListening());
  // A second listener does not take a live name.
  EXPECT_FALSE(platform::CopyDataListener(u"tray", window.hwnd()).IsListening());

  LRESULT answer = 0;
  // With no payload the window answers 3 + 0 = 3; the four bytes sent next make it 3 + 4 = 7.
  EXPECT_TRUE(platform::SendCopyData(u"tray", 3, {}, 5000, &answer));
  EXPECT_EQ(answer, 3);
  EXPECT_TRUE(platform::SendCopyData(u"tray", 3, {1, 2, 3, 4}, 5000, &answer));
  EXPECT_EQ(answer, 7);
  // Nothing listens under this name, so the send reports failure.
  EXPECT_FALSE(platform::SendCopyData(u"nobody", 3, {}, 5000, &answer));
}

TEST(CopyDataChannelTest, ASenderWaitsNoLongerThanItsTimeOut) {
  tamber::test::TestRoot root;
  // Declared outside the block so that the listener outlives the window it delivers to, which is
  // the situation the end of the test checks.
  std::unique_ptr<platform::CopyDataListener> listener;
  {
    CopyDataWindow window(false);  // its thread never takes the message
    listener = std::make_unique<platform::CopyDataListener>(u"stuck", window.hwnd());
    ASSERT_TRUE(listener->IsListening());
    // A marker value: a send that times out must leave the caller's answer untouched.
    LRESULT answer = 42;
    EXPECT_FALSE(platform::SendCopyData(u"stuck", 1, {}, 100, &answer));
    EXPECT_EQ(answer, 42);
  }
  // The window has gone: the delivery that waited on it ends, and so does the listener.
  listener.reset();
}

// Backslashes are special only in front of a quote. In the fourth case three backslashes and a
// quote become one backslash and a literal quote, while in the fifth two backslashes and a quote
// become one backslash and the end of the quoted part. A quoted empty string is an argument of its
// own, but an empty line gives no arguments at all.
TEST(CommandLineTest, SplitsAsWindowsProgramsDo) {
  struct Case {
    const char16_t* line;
    std::vector<std::string> args;
  } cases[] = {
      {u"a b  c", {"a", "b", "c"}},
      {u"\"C:\\Program Files\\x.exe\" -d \"a b\"", {"C:\\Program Files\\x.exe", "-d", "a b"}},
      {u"-c \"ErrorLog \\\"/tmp/w d/e.log\\\"\"", {"-c", "ErrorLog \"/tmp/w d/e.log\""}},
      {u"a\\\\\\\"b", {"a\\\"b"}},
      {u"\"a\\\\\" b", {"a\\", "b"}},
      {u"\"\"", {""}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::SplitCommandLine(c.line), c.args) << CString(c.line).ToUtf8();
  }
}

TEST(ChildProcessTest, StartsInItsFolderAndTerminateEndsItsWholeGroup) {
  tamber::test::TestRoot root;
  std::filesystem::path folder = root.path() / "work dir";
  std::filesystem::create_directories(folder);
  // The shell records its working folder, then leaves one sleep in the background and runs another
  // in front, so the group has members besides its leader. The string is a mutable variable
  // because CreateProcessW takes a writable buffer.
  std::u16string line = u"/bin/sh -c \"pwd > where.txt; sleep 60 & sleep 60\"";
  PROCESS_INFORMATION info;
  STARTUPINFOW startup;
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             platform::FromFsPath(folder), &startup, &info));
  // The thread handle is separate from the process handle, which stays open for the waits and exit
  // codes below.
  CloseHandle(info.hThread);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 20), WAIT_TIMEOUT);
  // The file's appearance under the folder shows that the shell has started and that its relative
  // path was resolved there. Terminating earlier could end the shell before it did anything.
  ASSERT_TRUE(
      tamber::test::WaitFor([&] { return std::filesystem::exists(folder / "where.txt"); }, 10s));
  pid_t leader = static_cast<pid_t>(info.dwProcessId);
  // The child leads a process group of its own, so a signal to the group reaches its descendants
  // but not the test program.
  EXPECT_EQ(::getpgid(leader), leader);

  EXPECT_TRUE(TerminateProcess(info.hProcess, 1));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  // The 1 given to TerminateProcess is not what is reported: the code follows the shell's form for
  // a death by signal, 128 + 9 = 137.
  EXPECT_EQ(code, 128u + SIGKILL);
  // The handle is signalled when the leader ends, and the other members may take a moment longer,
  // hence the polling.
  EXPECT_TRUE(tamber::test::WaitFor([&] { return !tamber::test::ProcessGroupAlive(leader); }, 10s));
  // Ended and reaped: it is never signalled again, whatever takes its number.
  EXPECT_FALSE(TerminateProcess(info.hProcess, 1));
  CloseHandle(info.hProcess);
}

// What the shell starts is a process like any other: waitable, with its exit code, and ended with
// every process it started.
TEST(ChildProcessTest, AProgramTheShellStartsIsEndedWithItsGroup) {
  tamber::test::TestRoot root;
  SHELLEXECUTEINFOW info;
  // Only with this flag does the call leave a process handle in hProcess, which the caller must
  // then close.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = u"/bin/sh";
  info.lpParameters = u"-c \"sleep 60 & sleep 60\"";
  ASSERT_TRUE(ShellExecuteExW(&info));
  ASSERT_NE(info.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 20), WAIT_TIMEOUT);
  EXPECT_TRUE(TerminateProcess(info.hProcess, 1));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 128u + SIGKILL);
  EXPECT_FALSE(TerminateProcess(info.hProcess, 1));
  CloseHandle(info.hProcess);
}

TEST(ChildProcessTest, ExeNamesFindProgramsWithoutTheExtension) {
  tamber::test::TestRoot root;
  std::filesystem::path program = root.path() / "tool";
  std::ofstream(program) << "#!/bin/sh\nexit 3\n";
  // The new file needs execute permission, or the system would refuse to run it.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // The file on disk is called tool, but the line asks for tool.exe after a backslash, so the
  // start must convert the separator and drop the extension. The quotes keep a root path with
  // spaces in one piece.
  std::u16string line =
      u"\"" + std::u16string(platform::FromFsPath(root.path()).GetString()) + u"\\tool.exe\"";
  PROCESS_INFORMATION info;
  STARTUPINFOW startup;
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &info));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  EXPECT_EQ(code, 3u);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);

  std::u16string missing = u"/no/such/program.exe";
  EXPECT_FALSE(CreateProcessW(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &info));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(ShellOpenTest, AProgramIsRunWithItsParametersAndAnAddressGoesToTheOpener) {
  tamber::test::TestRoot root;
  std::filesystem::path program = root.path() / "Tool";
  std::filesystem::path record = root.path() / "args.txt";
  // The script writes each argument on a line of its own, so a quoted argument that was split at
  // its space would show up as an extra line.
  std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                         << record.string() << "'\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  CString file = platform::FromFsPath(root.path()) + u"\\Tool.exe";
  HINSTANCE result = ShellExecuteW(nullptr, u"open", file, u"-search \"a b\"", nullptr, SW_HIDE);
  // The returned HINSTANCE is not a real handle but a number: above 32 means success, anything
  // else is an error code such as SE_ERR_FNF.
  EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
  // The call returns without waiting for the program, so the file is polled until its whole
  // content matches and not merely until it exists.
  ASSERT_TRUE(tamber::test::WaitFor(
      [&] { return tamber::test::ReadWholeFile(record) == "-search\na b\n"; }, 10s));
  result =
      ShellExecuteW(nullptr, u"open", CString(u"/no/such/Tool.exe"), nullptr, nullptr, SW_HIDE);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(result), SE_ERR_FNF);

  // Set up before the address is opened, so that the opener's call is recorded.
  tamber::test::OpenerRecorder opener(root.path());
  result = ShellExecuteW(nullptr, u"open", u"http://127.0.0.1:5401/tamber/default.php", nullptr,
                         nullptr, SW_SHOWNORMAL);
  EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
  ASSERT_TRUE(tamber::test::WaitFor([&] { return opener.Lines().size() == 1; }, 10s));
  EXPECT_EQ(opener.Lines()[0], "http://127.0.0.1:5401/tamber/default.php");
}

// A program takes the show state its start gives, never its starter's own: the tray program
// starts the launcher hidden, and the launcher's window shows as asked.
TEST(ShowStateTest, AProgramIsStartedWithTheShowStateItsStartGives) {
  tamber::test::TestRoot root;
  const std::filesystem::path program = root.path() / "Tool";
  const std::filesystem::path record = root.path() / "show.txt";
  // The script writes to a side file and renames it, so the record never appears half written. The
  // form with -none tells an unset variable from an empty one, and the final dot marks the end of
  // the value.
  std::ofstream(program) << "#!/bin/sh\nprintf '%s.' \"${TAMBER_SHOW_STATE-none}\" > '"
                         << record.string() << ".part' && mv '" << record.string() << ".part' '"
                         << record.string() << "'\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const CString file = platform::FromFsPath(root.path()) + u"\\Tool.exe";
  // The starter itself was started with a show state of its own.
  setenv("TAMBER_SHOW_STATE", "3", 1);
  // The value 3 matches none of the expected results below, so a state inherited from the starter
  // would be noticed in each case.
  EXPECT_EQ(platform::StartShowState(), 3);

  // CreateProcessW with the show state |show| in its start-up information, or none.
  auto startProcess = [&](std::optional<WORD> show) {
    // Each call builds a fresh line, because CreateProcessW is given a writable buffer.
    std::u16string line = u"\"" + std::u16string(file.GetString()) + u"\"";
    STARTUPINFOW startup;
    if (show) {
      // wShowWindow counts only when this flag is set; without the flag the program is started
      // with no show state.
      startup.dwFlags = STARTF_USESHOWWINDOW;
      startup.wShowWindow = *show;
    }
    PROCESS_INFORMATION info;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
      return false;
    }
    // Both handles can go at once: closing them does not end the program, and the result is read
    // from its file.
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return true;
  };
  struct Case {
    const char* what;
    std::function<bool()> start;
    const char* seen;
  };
  // SW_HIDE is 0 and SW_SHOWNORMAL is 1, which the script prints with its dot. The last case
  // expects the variable to be absent, so the starter's 3 must be removed and not just left
  // unreplaced.
  const std::vector<Case> cases = {
      {"the shell's open, hidden",
       [&] {
         return reinterpret_cast<INT_PTR>(
                    ShellExecuteW(nullptr, u"open", file, nullptr, nullptr, SW_HIDE)) > 32;
       },
       "0."},
      {"a process started with a show state", [&] { return startProcess(SW_SHOWNORMAL); }, "1."},
      {"a process started without one", [&] { return startProcess(std::nullopt); }, "none."},
  };
  for (const Case& c : cases) {
    // The previous case's record is removed first, or the wait could be judging an old answer.
    std::filesystem::remove(record);
    ASSERT_TRUE(c.start()) << c.what;
    EXPECT_TRUE(
        tamber::test::WaitFor([&] { return tamber::test::ReadWholeFile(record) == c.seen; }, 10s))
        << c.what << ": " << tamber::test::ReadWholeFile(record);
  }
  // The environment belongs to the whole test process, so the variable is cleared both for later
  // tests and to show the default that applies without it.
  unsetenv("TAMBER_SHOW_STATE");
  EXPECT_EQ(platform::StartShowState(), platform::kShowDefault);
}

}  // namespace
