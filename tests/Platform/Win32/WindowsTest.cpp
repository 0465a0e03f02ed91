// The window manager: messages across threads, the loop, timers on a manual clock, the CBT hook,
// subclassing, focus, icons, key translation and WM_COPYDATA.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "Platform/Win32/Hooks.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/MessageClock.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/ThreadId.h"
#include "Platform/Win32/Timers.h"
#include "Platform/Win32/Windows.h"

namespace {

constexpr UINT WM_NEW_RICHEDIT20W = 0x0A68;
constexpr UINT WM_OUTLOOK_REQUEST = 0x0A69;
constexpr UINT WM_STOP_LOOP = WM_APP + 1;

// What the test window saw, in order; written and read on the window's own thread only, except
// where a test joins the thread first.
struct Seen {
  UINT message;
  WPARAM wParam;
  DWORD threadId;
};
// Null means nothing is recorded. Being per thread, it leaves out windows that other threads own.
// It points to a vector local to the test, so the test has to set it back to null before
// returning.
thread_local std::vector<Seen>* t_seen = nullptr;

LRESULT TestWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Creation messages are left out, so that a recorded order starts with what the test itself
  // caused.
  if (t_seen != nullptr && message != WM_NCCREATE && message != WM_CREATE) {
    t_seen->push_back({message, wParam, GetCurrentThreadId()});
  }
  switch (message) {
    // Doubling gives a result that shows the procedure ran and which wParam reached it.
    case WM_APP:
      return static_cast<LRESULT>(wParam * 2);
    case WM_COPYDATA: {
      auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lParam);
      // Reading the fifth byte proves that the data arrived along with its tag and size; for
      // "abcde" the answer is 'e'.
      return cds->dwData == 7 && cds->cbData == 5 ? static_cast<const char*>(cds->lpData)[4] : -1;
    }
    case WM_STOP_LOOP:
      // The 3 travels as the wParam of WM_QUIT and comes out as the result of RunLoop.
      PostQuitMessage(3);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void RegisterTestClasses() {
  // Several tests and threads come through here in one process, and the class names need
  // registering only once.
  static bool done = false;
  if (done) return;
  done = true;
  for (const char16_t* name : {u"TamberTestWindow", u"RichEdit20W"}) {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = TestWndProc;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
  }
}

// With a parent the window becomes a child, and the menu argument then carries its control id,
// which GetDlgItem and GetDlgCtrlID use.
HWND MakeWindow(const char16_t* cls = u"TamberTestWindow", HWND parent = nullptr, int id = 0) {
  RegisterTestClasses();
  return CreateWindowExW(0, cls, u"", parent ? WS_CHILD : 0, 10, 20, 100, 50, parent,
                         reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
}

// GetMessageW returns 0 on WM_QUIT, which ends the loop with the exit code still in msg.wParam.
// Without a WM_QUIT this never returns.
int RunLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
  return static_cast<int>(msg.wParam);
}

TEST(WindowsTest, SendFromAnotherThreadRunsOnTheOwnersLoopAndReturnsTheResult) {
  std::vector<Seen> seen;
  t_seen = &seen;
  HWND hwnd = MakeWindow();
  ASSERT_NE(hwnd, nullptr);
  // Each send blocks the worker until the owner's loop has answered, so both sent messages are
  // handled before the first post. The posts return at once and keep their order, which is why the
  // stop message goes last.
  std::thread worker([&] {
    EXPECT_EQ(SendMessageW(hwnd, WM_APP, 21, 0), 42);
    char bytes[] = {'a', 'b', 'c', 'd', 'e'};
    // The bytes can live on the worker's stack because the send does not return before the window
    // has read them.
    COPYDATASTRUCT cds{7, 5, bytes};
    EXPECT_EQ(SendMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 'e');
    PostMessageW(hwnd, WM_NEW_RICHEDIT20W, 11, 0);
    PostMessageW(hwnd, WM_OUTLOOK_REQUEST, 12, 0);
    PostMessageW(hwnd, WM_STOP_LOOP, 0, 0);
  });
  EXPECT_EQ(RunLoop(), 3);
  // The loop has to run before the join: the worker's sends wait for it, so joining first would
  // block both threads for good.
  worker.join();
  std::vector<UINT> order;
  for (const Seen& s : seen) {
    EXPECT_EQ(s.threadId, GetCurrentThreadId());
    order.push_back(s.message);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_APP, WM_COPYDATA, WM_NEW_RICHEDIT20W, WM_OUTLOOK_REQUEST,
                                      WM_STOP_LOOP}));
  EXPECT_TRUE(DestroyWindow(hwnd));
  t_seen = nullptr;
}

TEST(WindowsTest, SendToAWindowWhoseThreadEndsReturnsZero) {
  // One promise hands the window out, and the other keeps its owner alive until the sender has
  // been started. The send may still begin before or after the owner ends, and 0 is expected
  // either way.
  std::promise<HWND> made;
  std::promise<void> release;
  std::thread owner([&] {
    made.set_value(MakeWindow());
    release.get_future().wait();
  });
  HWND hwnd = made.get_future().get();
  // The owner never runs a loop: the send can only end when the thread (and its queue) goes.
  std::thread sender([&] { EXPECT_EQ(SendMessageW(hwnd, WM_APP, 1, 0), 0); });
  release.set_value();
  owner.join();
  sender.join();
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST(WindowsTest, DestroyFromAnotherThreadIsRefused) {
  HWND hwnd = MakeWindow();
  // A window belongs to the thread that made it. Joining at once means the refusal is over before
  // this thread looks at the window again.
  std::thread([&] { EXPECT_FALSE(DestroyWindow(hwnd)); }).join();
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(PostMessageW(hwnd, WM_APP, 0, 0));
}

TEST(WindowsTest, TimerFiresOnTheManualClockOncePerPeriodAndStopsWhenKilled) {
  auto clock = std::make_shared<platform::ManualMessageClock>(1000);
  platform::SetMessageClock(clock);
  HWND hwnd = MakeWindow();
  // Set at 1000, the timer is due at 6000: at 5999 there is nothing, one step later there is a
  // message. Taken at 6000, it is next due at 11000; the jump to 21000 passes 11000, 16000 and
  // 21000 but yields one message, and moves the next to 26000.
  EXPECT_EQ(SetTimer(hwnd, 1, 5000, nullptr), 1u);
  MSG msg;
  clock->Advance(4999);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  clock->Advance(1);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.hwnd, hwnd);
  EXPECT_EQ(msg.wParam, 1u);
  // Late by three periods: still one WM_TIMER, the next one a period after it was taken.
  clock->Advance(15000);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  // A posted message comes before a due timer.
  clock->Advance(5000);
  PostMessageW(hwnd, WM_APP, 0, 0);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_APP);
  // The timer is already due here, held back only by the posted message. Killing it must drop that
  // pending WM_TIMER as well as later ones.
  EXPECT_TRUE(KillTimer(hwnd, 1));
  clock->Advance(10000);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(KillTimer(hwnd, 1));
  DestroyWindow(hwnd);
  platform::SetMessageClock(nullptr);
}

TEST(WindowsTest, LoopWaitingForATimerWakesWhenTheManualClockMoves) {
  auto clock = std::make_shared<platform::ManualMessageClock>();
  // Set before the owner thread starts, so that its timer is armed on this clock.
  platform::SetMessageClock(clock);
  std::promise<HWND> made;
  std::thread owner([&] {
    HWND hwnd = MakeWindow();
    SetTimer(hwnd, 9, 5000, nullptr);
    // The handle is given out only once the timer is armed. If the clock moved before that, the
    // period would count from the later time and GetMessageW would wait forever.
    made.set_value(hwnd);
    MSG msg;
    GetMessageW(&msg, nullptr, 0, 0);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 9u);
    DestroyWindow(hwnd);
  });
  made.get_future().get();
  // The owner may be waiting already or not yet have called GetMessageW; the timer has to arrive
  // in both cases.
  clock->Advance(5000);
  owner.join();
  platform::SetMessageClock(nullptr);
}

std::vector<std::u16string> g_hookedClasses;
HHOOK g_hook = nullptr;

LRESULT TestCbtHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    auto* cbt = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
    char16_t name[1024];
    // The class may be given as an atom, a small number in place of a pointer, which must not be
    // read as text. The name is then asked of the new window, whose handle is in wParam.
    if (IS_INTRESOURCE(cbt->lpcs->lpszClass)) {
      GetClassNameW(reinterpret_cast<HWND>(wParam), name, 1023);
    } else {
      std::u16string(cbt->lpcs->lpszClass).copy(name, 1023);
      name[std::char_traits<char16_t>::length(cbt->lpcs->lpszClass)] = 0;
    }
    g_hookedClasses.emplace_back(name);
  }
  // The result decides whether the window is made, so the next hook's answer is passed on
  // unchanged.
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

TEST(WindowsTest, ThreadCbtHookSeesWindowsCreatedOnItsThreadOnly) {
  g_hookedClasses.clear();
  RegisterTestClasses();
  g_hook = SetWindowsHookExW(WH_CBT, TestCbtHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_hook, nullptr);
  HWND rich = MakeWindow(u"RichEdit20W");
  HWND byAtomOrCase = MakeWindow(u"richedit20w");
  // This thread has no hook, so its window must not show up in the list. It also destroys the
  // window itself, since only the owner may.
  std::thread([] { DestroyWindow(MakeWindow(u"RichEdit20W")); }).join();
  EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
  HWND afterUnhook = MakeWindow(u"RichEdit20W");
  // The hook sees the class as the creator wrote it; the comparison is the hook's own business.
  EXPECT_EQ(g_hookedClasses, (std::vector<std::u16string>{u"RichEdit20W", u"richedit20w"}));
  EXPECT_FALSE(UnhookWindowsHookEx(g_hook));
  for (HWND h : {rich, byAtomOrCase, afterUnhook}) DestroyWindow(h);
}

// Any nonzero answer to HCBT_CREATEWND stops the creation, and CreateWindowExW then returns null.
LRESULT RefusingHook(int code, WPARAM, LPARAM) { return code == HCBT_CREATEWND ? 1 : 0; }

TEST(WindowsTest, CbtHookCanRefuseACreation) {
  HHOOK hook = SetWindowsHookExW(WH_CBT, RefusingHook, nullptr, GetCurrentThreadId());
  EXPECT_EQ(MakeWindow(), nullptr);
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(
      CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
      nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

WNDPROC g_previousProc = nullptr;
LRESULT SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) return CallWindowProcW(g_previousProc, hwnd, message, wParam + 1, lParam);
  return CallWindowProcW(g_previousProc, hwnd, message, wParam, lParam);
}

TEST(WindowsTest, SubclassingThroughTheProcedureSlotChainsToThePreviousProcedure) {
  HWND hwnd = MakeWindow();
  // The old procedure is saved before the slot is changed, because SubclassProc calls through this
  // variable from its first message on.
  g_previousProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
  EXPECT_EQ(g_previousProc, &TestWndProc);
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc));
  // The subclass adds one and the old procedure doubles: (1 + 1) * 2 = 4. Without the subclass it
  // would be 2.
  EXPECT_EQ(SendMessageW(hwnd, WM_APP, 1, 0), 4);
  // Texts go through the chain to the default procedure.
  EXPECT_TRUE(SetWindowTextW(hwnd, u"box"));
  char16_t text[8];
  EXPECT_EQ(GetWindowTextW(hwnd, text, 8), 3);
  EXPECT_EQ(std::u16string(text), u"box");
  // One of the three places goes to the terminator, leaving "bo".
  EXPECT_EQ(GetWindowTextW(hwnd, text, 3), 2);  // cut to the buffer
  DestroyWindow(hwnd);
}

TEST(WindowsTest, FocusMovesWithKillAndSetFocusAndLeavesWithTheWindow) {
  std::vector<Seen> seen;
  t_seen = &seen;
  HWND parent = MakeWindow();
  HWND a = MakeWindow(u"TamberTestWindow", parent, 10);
  HWND b = MakeWindow(u"TamberTestWindow", parent, 11);
  EXPECT_EQ(GetDlgItem(parent, 11), b);
  EXPECT_EQ(GetDlgCtrlID(a), 10);
  // Drops whatever was recorded while the windows were made, so the indexes below count focus
  // messages only.
  seen.clear();
  SetFocus(a);
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  // The first SetFocus takes the focus from no recorded window, so it adds one message. The second
  // adds two: the loss, naming the window that gains, and then the gain.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].message, WM_SETFOCUS);
  EXPECT_EQ(seen[1].message, WM_KILLFOCUS);
  EXPECT_EQ(seen[1].wParam, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(seen[2].message, WM_SETFOCUS);
  // Destroying the parent takes the children (parent first) and the focus with it.
  seen.clear();
  DestroyWindow(parent);
  EXPECT_FALSE(IsWindow(b));
  EXPECT_EQ(GetFocus(), nullptr);
  std::vector<UINT> destroyed;
  for (const Seen& s : seen) {
    // Destruction may send other messages too, such as the loss of focus, so only WM_DESTROY is
    // counted: one for the parent and one for each child.
    if (s.message == WM_DESTROY) destroyed.push_back(s.message);
  }
  EXPECT_EQ(destroyed.size(), 3u);
  t_seen = nullptr;
}

TEST(WindowsTest, AWindowKeepsItsBigAndSmallIconsAndEachSetAnswersTheOneItReplaces) {
  HWND hwnd = MakeWindow();
  auto icon = [](ULONG_PTR n) { return static_cast<LPARAM>(n); };
  // The steps share one window and build on each other, so their order matters. At the end the
  // small icon 0x52 has been cleared, and ICON_SMALL2 falls back to the big one, by then 0x53.
  const struct Step {
    UINT message;
    WPARAM which;
    LPARAM icon;     // set: the new icon
    LRESULT answer;  // what the window answers
  } steps[] = {
      {WM_GETICON, ICON_SMALL2, 0, 0},  // none yet
      {WM_SETICON, ICON_BIG, icon(0x51), 0},
      {WM_GETICON, ICON_SMALL, 0, 0},            // the small one is its own
      {WM_GETICON, ICON_SMALL2, 0, icon(0x51)},  // ... stood in for by the big one
      {WM_SETICON, ICON_SMALL, icon(0x52), 0},
      {WM_SETICON, ICON_BIG, icon(0x53), icon(0x51)},  // the previous big one
      {WM_GETICON, ICON_BIG, 0, icon(0x53)},
      {WM_GETICON, ICON_SMALL2, 0, icon(0x52)},
      {WM_SETICON, ICON_SMALL2, icon(0x54), 0},  // not a slot one sets
      {WM_SETICON, ICON_SMALL, 0, icon(0x52)},   // cleared
      {WM_GETICON, ICON_SMALL2, 0, icon(0x53)},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.message << " " << s.which << " " << s.icon);
    EXPECT_EQ(SendMessageW(hwnd, s.message, s.which, s.icon), s.answer);
  }
  DestroyWindow(hwnd);
}

TEST(WindowsTest, TranslationTypesTheCharacterOfALetterOrDigitPressedWithAlt) {
  HWND hwnd = MakeWindow();
  const struct Case {
    UINT message;
    WPARAM key;
    // Letters come out in lower case: the key 'S' types 's', while a digit types itself.
    WPARAM typed;  // the WM_SYSCHAR that follows; 0 for none
  } cases[] = {
      {WM_SYSKEYDOWN, 'S', 's'},     {WM_SYSKEYDOWN, '7', '7'},
      {WM_SYSKEYDOWN, VK_F4, 0},  // no character
      {WM_KEYDOWN, 'S', 0},       // typing reaches edits as whole texts
      {WM_SYSKEYDOWN, VK_RETURN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.message << " " << c.key);
    PostMessageW(hwnd, c.message, c.key, KF_ALTDOWN_LPARAM);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(TranslateMessage(&msg), c.typed != 0 ? TRUE : FALSE);
    // TranslateMessage leaves msg as it is and queues the character as a new message, so a second
    // peek is needed. Where none is expected the queue must be empty, which also keeps one case
    // from leaking into the next.
    const bool more = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(more, c.typed != 0);
    if (more) {
      EXPECT_EQ(msg.message, WM_SYSCHAR);
      EXPECT_EQ(msg.wParam, c.typed);
      EXPECT_EQ(msg.lParam, KF_ALTDOWN_LPARAM);
    }
  }
  DestroyWindow(hwnd);
}

}  // namespace
