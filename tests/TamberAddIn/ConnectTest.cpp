// The add-in object's own operations, called directly: its initial values, the first-run flag in
// the registry, the converter launch and the wait dialog of the database upgrade.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "Common/SQL/CSQL.h"
#include "Common/SQL/CppSQLite3DB.h"
#include "Platform/Office/CommandBarObjects.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/SystemMetrics.h"
#include "Platform/Win32/ThreadId.h"
#include "Platform/Win32/Threads.h"
#include "Platform/Win32/WinError.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/ComModule.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/WaitDlg.h"
#include "TamberAddIn/WinHidden.h"
#include "tests/Support/TestRoot.h"
#include "tests/Support/WaitFor.h"

namespace {

namespace fs = std::filesystem;
// The key below HKEY_CURRENT_USER that holds the first-run flag. It has to be the one IsFirstRun
// reads, or the "zero" case would look like a missing value and come out as a first run.
constexpr char16_t kProductKey[] = u"Software\\Brindlewick\\Tamber Archive for Outlook 2";

class ConnectTest : public ::testing::Test {
 protected:
  // Declared before the add-in object, so the test root is in place when CConnect is constructed
  // and goes away only after the fixture has released it.
  tamber::test::TestRoot root;
  platform::ComPtr<CConnect> connect{new CConnect()};
};

TEST_F(ConnectTest, StartsHeldInAutomaticModeWithBatchBoundsAndAnswersItsInterfaces) {
  EXPECT_EQ(g_pConnect, connect.get());
  EXPECT_EQ(connect->m_nArchivingMode, 1);
  EXPECT_TRUE(connect->m_bHoldAutoRun);
  EXPECT_FALSE(connect->m_bRunning);
  EXPECT_FALSE(connect->m_bActiveAutoRun || connect->m_bActiveManualRun);
  EXPECT_FALSE(connect->m_bStopAutoRun || connect->m_bStopManualRun);
  EXPECT_EQ(connect->m_dwMaxMailsVectorSize, 0xA00000u);
  EXPECT_EQ(connect->m_uMaxItemsInMailsVector, 50u);
  // The hidden window keeps a pointer back to the add-in object, set by construction alone; no
  // window has been created at this point.
  EXPECT_EQ(connect->m_winHidden.m_pConnectCtrl, connect.get());

  for (const IID& iid :
       {IID_IUnknown, IID_IDispatch, AddInDesignerObjects::IID__IDTExtensibility2}) {
    void* object = nullptr;
    ASSERT_EQ(connect->QueryInterface(iid, &object), S_OK);
    // QueryInterface adds a reference for the caller, which is given back here. The cast from
    // void* works because every COM interface begins with the methods of IUnknown.
    static_cast<IUnknown*>(object)->Release();
  }
  void* object = nullptr;
  EXPECT_EQ(connect->QueryInterface(Office::IID_CommandBar, &object), E_NOINTERFACE);
}

TEST_F(ConnectTest, FirstRunIsEveryStartWhoseFlagIsNotZero) {
  // Only a stored zero means that the program has run before. A missing key, a missing value and
  // any other number all count as a first run, so a damaged or absent flag leads to the first-run
  // path.
  const struct {
    const char* what;
    bool makeKey;
    std::optional<DWORD> value;
    BOOL firstRun;
  } cases[] = {{"no key", false, std::nullopt, TRUE},
               {"no value", true, std::nullopt, TRUE},
               {"zero", true, 0u, FALSE},
               {"five", true, 5u, TRUE},
               {"one", true, 1u, TRUE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case without the key, so no value is left from the case before. The result is
    // ignored because there may be nothing to delete.
    RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
    if (c.makeKey) {
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                &key, nullptr),
                ERROR_SUCCESS);
      // Written only when the case has a value; "no value" leaves an existing key without the
      // flag. The last argument is the size of a DWORD in bytes.
      if (c.value)
        RegSetValueExW(key, u"FIRST", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*c.value), 4);
      RegCloseKey(key);
    }
    EXPECT_EQ(connect->IsFirstRun(), c.firstRun);
  }
  // Written back as the flag start-up reads.
  EXPECT_TRUE(connect->SetAsFirstRun(0));
  // The argument is the number stored, not a yes or no to the method's name: 0 marks the first run
  // as done and 1 brings it back. The last case above left a 1, so this also proves that the write
  // took place.
  EXPECT_FALSE(connect->IsFirstRun());
  EXPECT_TRUE(connect->SetAsFirstRun(1));
  EXPECT_TRUE(connect->IsFirstRun());
}

// A converter program in the install folder: a shell script standing for "Migrator.exe".
void WriteConverter(const fs::path& folder, const std::string& body) {
  fs::create_directories(folder);
  fs::path file = folder / "Migrator";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before it is started. Opening it again for the next case replaces the old body.
  std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
  // The script needs the execute permission to be started as a program.
  chmod(file.c_str(), 0700);
}

TEST_F(ConnectTest, TheConverterIsWaitedForUntilItEndsOrTheClientCloses) {
  fs::path install = root.path() / "Install";
  connect->m_strModulePath = install.u16string().c_str();
  // The install folder doesn't exist yet, so there is no converter to launch. The result is 1, the
  // same as a converter that failed with code 1 would give.
  EXPECT_EQ(connect->ExecuteTamberConverter(), 1u) << "nothing to start";

  // An ended converter passes on its exit code, cut to eight bits by the system: 259 % 256 = 3.
  // While the two-second script still runs, either flag alone, the closed explorer or the
  // disconnect, ends the wait with STILL_ACTIVE.
  const struct {
    const char* body;
    bool explorerClosed;
    bool disconnecting;
    DWORD result;
  } cases[] = {{"exit 0", false, false, 0u},
               {"exit 3", false, false, 3u},
               // 259 is STILL_ACTIVE on Windows; the wait is on the process, not on that code.
               {"exit 259", false, false, 259u % 256u},
               {"sleep 2", true, false, STILL_ACTIVE},
               {"sleep 2", false, true, STILL_ACTIVE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    WriteConverter(install, c.body);
    // Both flags are set in every case because all cases share one add-in object; one left over
    // would cut the next wait short.
    connect->m_bExplorerClosed = c.explorerClosed;
    connect->m_bDisconnecting = c.disconnecting;
    EXPECT_EQ(connect->ExecuteTamberConverter(), c.result);
  }
}

TEST_F(ConnectTest, TheWaitDialogRunsTheUpdateAndEndsEvenWithoutItsThread) {
  // The folder has to be known before LoadLibraryW looks for the resource library, and the module
  // needs the library's handle before a dialog is shown.
  platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
  HMODULE resources = LoadLibraryW(u"TamberAddInRes.dll");
  ASSERT_NE(resources, nullptr);
  _Module.SetResourceInstance(resources);
  // The first round lets the update's thread start. In the second its creation fails, and the
  // dialog must still end with the same result, although the script never closes it.
  for (int failures : {0, 1}) {
    SCOPED_TRACE(failures);
    platform::FailNextThreadCreations(failures);
    // The user leaves the dialog alone: only the update's end closes it.
    platform::ui::ScriptedUi ui(platform::ui::UiScript().Wait());
    CUpdatingDialogWait dialog(connect.get());
    EXPECT_EQ(dialog.DoModal(nullptr), 1);
    // Clears a failure that wasn't used up, so it can't hit a thread started later.
    platform::FailNextThreadCreations(0);
    // When DoModal returns, the update must be over: no worker may still be using the dialog or
    // the add-in object.
    EXPECT_EQ(platform::BusyThreadCount(), 0);
  }
  _Module.SetResourceInstance(nullptr);
  FreeLibrary(resources);
}

TEST_F(ConnectTest, AQuitEndsTheWaitDialogsWaitWhileAnotherProgramHoldsADatabase) {
  platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
  HMODULE resources = LoadLibraryW(u"TamberAddInRes.dll");
  ASSERT_NE(resources, nullptr);
  _Module.SetResourceInstance(resources);
  const fs::path archive = root.path() / "Archive";
  fs::create_directories(archive / "Data");
  const fs::path database = archive / "Data" / "1";
  {
    // Creates the database file and closes it again, so that the connection opened below is the
    // only one holding it when the update arrives.
    CSQL sql;
    ASSERT_EQ(sql.OpenDB(CString::FromUtf8(database.string())), 1);
    sql.CloseDB();
  }
  connect->m_Options.SetArchiveLocation(CString::FromUtf8(archive.string()));
  // Another program holds the database: the update waits for it, retrying.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &holder), SQLITE_OK);
  // An exclusive transaction keeps other connections from reading or writing the database, which
  // sends the update into its busy retries until the rollback.
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // Each of the update's retries waits as long as the database is held (or a long while).
  std::atomic<bool> updateWaits{false};
  std::mutex heldMutex;
  std::condition_variable heldChanged;
  bool released = false;
  // Replaces the pause between busy retries. The first call reports that the update is waiting;
  // each call then blocks until the test releases it or 60 seconds pass. Once released is true the
  // predicate holds at once, so later retries don't block. The function refers to local variables
  // and must be removed before they go out of scope.
  CppSQLite3DB::SetBusySleep([&](int) {
    updateWaits = true;
    std::unique_lock lock(heldMutex);
    heldChanged.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
  });
  // The start-up thread shows the dialog; the client closes meanwhile.
  std::atomic<DWORD> startupThreadId{0};
  std::atomic<bool> returned{false};
  std::thread startup([&] {
    // Stored before the dialog opens, because DoModal keeps this thread busy and the quit message
    // below has to be addressed to it.
    startupThreadId = GetCurrentThreadId();
    platform::ui::ScriptedUi ui(platform::ui::UiScript().Wait());
    CUpdatingDialogWait dialog(connect.get());
    // Shortens the time the dialog still waits for the update after a quit, so the test can see it
    // return while the database remains locked.
    dialog.m_dwQuitWaitMs = 200;
    dialog.DoModal(nullptr);
    returned = true;
  });
  // The quit must arrive while the update is stuck on the database. Sent earlier, it could end a
  // dialog whose update hadn't met the lock, and the test would prove nothing.
  ASSERT_TRUE(tamber::test::WaitFor([&] { return updateWaits.load(); }, std::chrono::seconds(30)));
  // Set before the message is posted, so that the start-up thread finds the add-in disconnecting
  // when the quit wakes it.
  connect->m_bDisconnecting = true;
  PostThreadMessageW(startupThreadId, WM_QUIT, 0, 0);
  // The dialog and its wait end while the database is still held.
  EXPECT_TRUE(tamber::test::WaitFor([&] { return returned.load(); }, std::chrono::seconds(30)));
  {
    // Changed under the mutex that the waiting hook uses, so the change can't fall between its
    // check and its sleep and be missed.
    std::lock_guard lock(heldMutex);
    released = true;
  }
  heldChanged.notify_all();
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  startup.join();
  // The update, left to end by itself, ends once the database is free.
  EXPECT_TRUE(tamber::test::WaitFor([] { return platform::BusyThreadCount() == 0; },
                                    std::chrono::seconds(30)));
  // Comes after the wait for the update's thread, since that thread may call the hook until it
  // ends.
  CppSQLite3DB::SetBusySleep(nullptr);
  _Module.SetResourceInstance(nullptr);
  FreeLibrary(resources);
}

TEST_F(ConnectTest, TheWaitDialogShowsInTheMiddleOfItsWindowOrScreenAndWholeOnTheScreen) {
  platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
  HMODULE resources = LoadLibraryW(u"TamberAddInRes.dll");
  ASSERT_NE(resources, nullptr);
  _Module.SetResourceInstance(resources);
  WNDCLASSEXW wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"WaitDialogOwner";
  RegisterClassExW(&wc);
  const LONG screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const LONG screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // The first window spans 200 to 1100 and 150 to 850, so its middle is (650, 500). The last one
  // has its middle 300 to the right of the screen and 250 below it; the case gives the screen's
  // corner instead, and the checks below pull that back by half the dialog's size.
  const struct {
    const char* what;
    bool parent;
    RECT parentRect;
    POINT centre;  // where the dialog's middle should be; the screen's edge where it is beyond
  } cases[] = {
      {"over its window", true, {200, 150, 1100, 850}, {650, 500}},
      {"without a window: the screen", false, {}, {screenWidth / 2, screenHeight / 2}},
      {"its window off the bottom right",
       true,
       {screenWidth - 100, screenHeight - 50, screenWidth + 700, screenHeight + 550},
       {screenWidth, screenHeight}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HWND parent = nullptr;
    if (c.parent) {
      parent = CreateWindowExW(
          0, u"WaitDialogOwner", u"Explorer", WS_POPUP | WS_CAPTION, c.parentRect.left,
          c.parentRect.top, c.parentRect.right - c.parentRect.left,
          c.parentRect.bottom - c.parentRect.top, nullptr, nullptr, nullptr, nullptr);
      ASSERT_NE(parent, nullptr);
    }
    // A new script for each case, so that Dialogs() holds just the dialog of this case and index 0
    // is the right one.
    platform::ui::ScriptedUi ui(platform::ui::UiScript().Wait());
    CUpdatingDialogWait dialog(connect.get());
    EXPECT_EQ(dialog.DoModal(parent), 1);
    ASSERT_EQ(ui.Dialogs().size(), 1u);
    const RECT shown = ui.Dialogs()[0].rect;
    const LONG width = shown.right - shown.left;
    const LONG height = shown.bottom - shown.top;
    EXPECT_GT(width, 0);
    EXPECT_GE(shown.left, 0);
    EXPECT_GE(shown.top, 0);
    EXPECT_LE(shown.right, screenWidth);
    EXPECT_LE(shown.bottom, screenHeight);
    // The dialog's middle can lie no further right than half its width from the edge. On a screen
    // 1920 wide, a dialog of 300 asked to centre at 1920 ends up at 1920 - 150 = 1770. The
    // tolerance of 1 allows for halving odd sizes in whole pixels.
    EXPECT_NEAR((shown.left + shown.right) / 2.0, std::min(c.centre.x, screenWidth - width / 2),
                1.0);
    EXPECT_NEAR((shown.top + shown.bottom) / 2.0, std::min(c.centre.y, screenHeight - height / 2),
                1.0);
    if (parent) DestroyWindow(parent);
  }
  _Module.SetResourceInstance(nullptr);
  FreeLibrary(resources);
}

// A Status button on a bar, the Status pictures as the toolbar makes them, and the add-in's
// resource library, for the error notices.
class ErrorNoticeTest : public ConnectTest {
 protected:
  void SetUp() override {
    platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
    resources = LoadLibraryW(u"TamberAddInRes.dll");
    ASSERT_NE(resources, nullptr);
    // The error notices use the handle kept in the add-in object, whereas the wait dialog tests
    // above set it on _Module.
    connect->m_hResourceModule = resources;
    auto bars = platform::MakeCom<platform::office::CommandBarsObject>();
    Office::CommandBar* bar = nullptr;
    // An empty variant stands for each optional argument left out. Without a type, Add makes a
    // plain button, which is why the control can be cast to CommandBarButton below.
    VARIANT none;
    none.vt = VT_EMPTY;
    ASSERT_EQ(bars->Add(none, none, none, none, &bar), S_OK);
    platform::ComPtr<Office::CommandBar> spBar(bar);
    Office::CommandBarControls* controls = nullptr;
    spBar->get_Controls(&controls);
    platform::ComPtr<Office::CommandBarControls> spControls(controls);
    Office::CommandBarControl* control = nullptr;
    ASSERT_EQ(spControls->Add(none, none, none, none, none, &control), S_OK);
    connect->m_spStatus =
        platform::ComPtr<Office::CommandBarButton>(static_cast<Office::CommandBarButton*>(control));
    // The order is that of the toolbar picture slots, because each picture is stored at its index
    // and later looked up by constants such as PICTURE_ERROR. The list needs an entry for each of
    // the TOOLBAR_PICTURE_COUNT slots.
    const int bitmaps[] = {289, 288, 287, 290, 278, 302};
    for (size_t i = 0; i < TOOLBAR_PICTURE_COUNT; ++i) {
      PICTDESC desc;
      desc.bmp.hbitmap = LoadBitmapW(resources, MAKEINTRESOURCEW(static_cast<WORD>(bitmaps[i])));
      IPictureDisp* picture = nullptr;
      // TRUE hands the bitmap over to the picture object, which deletes it with itself, so the
      // test doesn't free it.
      ASSERT_EQ(OleCreatePictureIndirect(&desc, IID_IPictureDisp, TRUE,
                                         reinterpret_cast<void**>(&picture)),
                S_OK);
      connect->m_spToolbarPictures[i] = platform::ComPtr<IPictureDisp>(picture);
    }
  }
  void TearDown() override {
    // The button and the pictures are released while the resource library is still loaded; the
    // library goes last.
    connect->m_spStatus.Reset();
    for (auto& picture : connect->m_spToolbarPictures) picture.Reset();
    connect->m_hResourceModule = nullptr;
    FreeLibrary(resources);
  }
  HMODULE resources = nullptr;
};

TEST_F(ErrorNoticeTest, AnErrorNoticeShowsTheErrorLookKeepsItsTextAndTellsOnlyAManualRunsUser) {
  // When nothing is running, the notice changes nothing, even with the manual flag set. An
  // automatic run gets the caption and the kept text but no box, and only a manual run also gets a
  // box. The kept text shows the path with forward slashes, although it is passed with
  // backslashes.
  const struct {
    const char* what;
    BOOL running, manualRun, database;
    const char16_t* caption;
    const char16_t* text;
    size_t boxes;
  } cases[] = {
      {"after the explorer closed", FALSE, TRUE, TRUE, u"Ready", u"", 0},
      {"automatic run, database", TRUE, FALSE, TRUE, u"Archive Error",
       u"The archive database /home/u/Archive/Data/3 could not be opened or written.", 0},
      {"manual run, index", TRUE, TRUE, FALSE, u"Archive Error",
       u"The search index in /home/u/Archive/Data/3 could not be opened or written.", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A known caption and empty texts at the start of each case, so that anything seen afterwards
    // comes from this notice alone.
    connect->m_spStatus->PutCaption(u"Ready");
    connect->m_strDBErrorText.Empty();
    connect->m_strIndexErrorText.Empty();
    connect->m_bRunning = c.running;
    connect->m_bActiveManualRun = c.manualRun;
    platform::ui::ScriptedUi ui;
    if (c.database) {
      connect->ShowDBErrorMsg(u"/home/u/Archive\\Data\\3");
    } else {
      connect->ShowIndexerErrorMsg(u"/home/u/Archive\\Data\\3");
    }
    EXPECT_EQ(connect->m_spStatus->GetCaption(), c.caption);
    const CGuardedText& kept =
        c.database ? connect->m_strDBErrorText : connect->m_strIndexErrorText;
    EXPECT_EQ(kept.Get().str(), c.text);
    ASSERT_EQ(ui.MessageBoxes().size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(ui.MessageBoxes()[0].caption, u"Tamber Archive");
    }
    if (c.running) {
      IPictureDisp* shown = nullptr;
      connect->m_spStatus->get_Picture(&shown);
      // Compares the pointers: the button must show the very picture object of the error slot.
      // get_Picture adds a reference, which is released below.
      EXPECT_EQ(shown, connect->m_spToolbarPictures[PICTURE_ERROR].get());
      if (shown) shown->Release();
    }
  }
}

TEST_F(ErrorNoticeTest, ANoticeFromTheArchivingThreadIsShownByTheUserInterfaceThread) {
  // The window belongs to the thread that creates it, here the test's own, so notices posted to it
  // wait in this thread's queue until the loop below dispatches them.
  connect->m_hWndHidden = connect->m_winHidden.Create();
  ASSERT_NE(connect->m_hWndHidden, nullptr);
  connect->m_spStatus->PutCaption(u"Archiving");
  connect->m_bRunning = TRUE;
  connect->m_bActiveManualRun = TRUE;
  platform::ui::ScriptedUi ui;
  std::thread run([&] { connect->ShowIndexerErrorMsg(u"C:\\A"); });
  // This thread handles no messages while it waits, so the join can return only if the notice is
  // posted and not sent. A call that waited for the window would hang here.
  run.join();
  // The text is there at once for the run's end; nothing of the window's thread was touched.
  EXPECT_EQ(connect->m_strIndexErrorText.Get().str(),
            u"The search index in /A could not be opened or written.");
  EXPECT_EQ(connect->m_spStatus->GetCaption(), u"Archiving");
  EXPECT_TRUE(ui.MessageBoxes().empty());
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  // Caption and box appear only now, once the message has been dispatched on the window's own
  // thread. One notice in a manual run gives one box.
  EXPECT_EQ(connect->m_spStatus->GetCaption(), u"Archive Error");
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].caption, u"Tamber Archive");
  connect->m_winHidden.DestroyWindow();
  connect->m_hWndHidden = nullptr;
}

// The archiving thread sets and clears the error texts while the user-interface thread looks at
// them at a run's end; under ThreadSanitizer an unguarded text is a reported race.
TEST_F(ErrorNoticeTest, ErrorTextsAreSetByTheRunWhileTheUserInterfaceReadsThem) {
  connect->m_hWndHidden = connect->m_winHidden.Create();
  ASSERT_NE(connect->m_hWndHidden, nullptr);
  connect->m_bRunning = TRUE;
  // An automatic run, so the many notices raise no message box; this test sets up no script to
  // answer one.
  connect->m_bActiveManualRun = FALSE;
  std::atomic<bool> done{false};
  std::thread run([&] {
    // Each round sets both texts and clears them again, so the reader meets full, empty and
    // changing texts.
    for (int i = 0; i < 200; ++i) {
      connect->ShowDBErrorMsg(u"C:\\A\\Data\\3");
      connect->ShowIndexerErrorMsg(u"C:\\A");
      connect->m_strDBErrorText.Empty();
      connect->m_strIndexErrorText.Empty();
    }
    // The loop ends with both texts cleared. This last error leaves one in place, and its
    // different path shows that the final text isn't left from an earlier round.
    connect->ShowDBErrorMsg(u"C:\\A\\Data\\4");
    done = true;
  });
  MSG msg{};
  while (!done) {
    // Reads both error texts on the user-interface thread while the run changes them. The message
    // loop after it also handles the notices posted so far, so they don't pile up.
    connect->ShowRunStatus(CConnect::RUN_STATUS_ENDED);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  // After the join no new notice can be posted, so the loop that follows empties the queue for
  // good before the final state is checked.
  run.join();
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  // The last error stays on show after the run's end.
  connect->ShowRunStatus(CConnect::RUN_STATUS_ENDED);
  EXPECT_EQ(connect->m_spStatus->GetCaption(), u"Archive Error");
  EXPECT_EQ(connect->m_strDBErrorText.Get().str(),
            u"The archive database /A/Data/4 could not be opened or written.");
  connect->m_winHidden.DestroyWindow();
  connect->m_hWndHidden = nullptr;
}

}  // namespace
