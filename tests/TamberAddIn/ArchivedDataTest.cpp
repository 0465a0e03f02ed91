// What the options sheet and the status dialog do with the archived data: deleting it (every
// numbered file, gaps or not, the index and the identifier; never "conf") and counting it (rows,
// not the largest row identifier).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Common/Index/CIndex.h"
#include "Common/SQL/CSQL.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Ui/MessageBoxWatch.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/NamedMutex.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/Synchronization.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/OptionsSheet.h"
#include "TamberAddIn/Dialogs/SecurityPage.h"
#include "TamberAddIn/Dialogs/StatusDlg.h"
#include "tests/Support/FirstThreadWindow.h"
#include "tests/Support/TestRoot.h"
#include "tests/Support/WaitFor.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::ScriptedUi;
using platform::ui::UiScript;

CString Text(const fs::path& path) { return CString(platform::Utf8ToUtf16(path.string())); }

// Archive database |path| with |count| messages archived at |entryTime| + i.
void WriteDatabase(const fs::path& path, int count, ULONGLONG entryTime) {
  CSQL database;
  // A failed ASSERT leaves just this helper: the calling test goes on, with the database perhaps
  // missing or half filled.
  ASSERT_EQ(database.OpenDB(Text(path)), 1);
  const BYTE data[] = {1, 2, 3};
  for (int i = 0; i < count; ++i) {
    // Times rise by one per message, so the newest is entryTime + count - 1: two messages from
    // 9000 on are stamped 9000 and 9001.
    ASSERT_EQ(database.AddMessage(u"Ann", u"ann@example.org", u"bob@example.org", u"Hello", u"",
                                  1000, u"\\Inbox", 0, 3, sizeof(data), data, nullptr,
                                  entryTime + static_cast<ULONGLONG>(i)),
              1);
  }
  database.CloseDB();
}

// Gives each test its own Archive/Data folder below a TestRoot. No database is made here; tests
// that need one write it under a number as its name.
class ArchivedDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_location = m_root.path() / "Archive";
    fs::create_directories(m_location / "Data");
  }
  // The single byte is no database, so such a file suits tests that go by file names, not those
  // that read rows. The parent folder must exist.
  void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

  tamber::test::TestRoot m_root;
  fs::path m_location;
};

TEST_F(ArchivedDataTest, DeletionRemovesEveryNumberedFileAcrossGapsAndTheIndexButKeepsConf) {
  fs::path data = m_location / "Data";
  // The numbers skip 3, 4 and 6 to 11: a deletion that counted up and stopped at the first missing
  // number would leave 5 and 12 behind.
  for (const char* name : {"1", "2", "5", "12", "GUID.dat", "conf"}) Touch(data / name);
  {
    // The inner block destroys the index object before its files are listed and deleted.
    CIndex index;
    ASSERT_EQ(index.Init(m_location.string().c_str(), TRUE), 1);
  }
  // The names are collected before the deletion, since afterwards there would be nothing to list;
  // the check for an empty list keeps the loop over them from passing without testing anything.
  std::vector<CString> indexFiles;
  CUtility::GetIndexFilesInFolder(Text(m_location), indexFiles);
  ASSERT_FALSE(indexFiles.empty());

  EXPECT_EQ(DeleteArchiveData(nullptr, Text(m_location)), 1);
  for (const char* name : {"1", "2", "5", "12", "GUID.dat"}) {
    EXPECT_FALSE(fs::exists(data / name)) << name;
  }
  EXPECT_TRUE(fs::exists(data / "conf"));
  for (const CString& file : indexFiles) {
    EXPECT_FALSE(fs::exists(platform::Utf16ToUtf8(file.str())))
        << platform::Utf16ToUtf8(file.str());
  }
  // Nothing left to delete is no failure.
  EXPECT_EQ(DeleteArchiveData(nullptr, Text(m_root.path() / "nowhere")), 1);
}

TEST_F(ArchivedDataTest, StatusCountsRowsSoThatDeletedMessagesAreNotCounted) {
  fs::path data = m_location / "Data";
  WriteDatabase(data / "1", 3, 5000);
  WriteDatabase(data / "2", 2, 9000);
  {
    CSQL first;
    // Rows 3 and 1 go, which leaves row 2 alone in the first database. With the two rows of the
    // second that makes 1 + 2 = 3 messages, where adding up the largest row ids would give 2 + 2 =
    // 4.
    ASSERT_EQ(first.OpenDB(Text(data / "1")), 1);
    ASSERT_EQ(first.DeleteMessage(3), 1);
    ASSERT_EQ(first.GetMaxRowIDInTBWMessages(), 2);
    ASSERT_EQ(first.DeleteMessage(1), 1);
    // The largest row id still says 2 where one message is left.
    ASSERT_EQ(first.GetMaxRowIDInTBWMessages(), 2);
    first.CloseDB();
  }
  ARCHIVE_STATUS status = ReadArchiveStatus(Text(m_location));
  EXPECT_EQ(status.llMessages, 3);
  // The newest entry comes from the second database (9000 + 1), so the time has to be compared
  // across files.
  EXPECT_EQ(status.ullLastEntry, 9001u);
  EXPECT_TRUE(status.unreadable.empty());

  // This folder was never created: a missing archive reads as zero messages and time 0.
  ARCHIVE_STATUS empty = ReadArchiveStatus(Text(m_root.path() / "empty"));
  EXPECT_EQ(empty.llMessages, 0);
  EXPECT_EQ(empty.ullLastEntry, 0u);
}

// Adds what the dialogs need to the archive folder: the resource library, a CConnect and the
// options, both set to the same archive location.
class ArchivedDataDialogsTest : public ArchivedDataTest {
 protected:
  void SetUp() override {
    // Must come first, because the archive location used below is set there.
    ArchivedDataTest::SetUp();
    // Registered before the load, which names the library without a path.
    platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
    m_hRes = LoadLibraryW(u"TamberAddInRes.dll");
    ASSERT_NE(m_hRes, nullptr);
    m_connect = platform::ComPtr<CConnect>(new CConnect());
    m_connect->m_strArchiveLocation = Text(m_location);
    m_live.SetArchiveLocation(Text(m_location));
  }
  void TearDown() override {
    // The connect object is released while the resource library is still loaded.
    m_connect = platform::ComPtr<CConnect>();
    FreeLibrary(m_hRes);
  }
  std::vector<UINT> BoxIds(const ScriptedUi& ui) {
    std::vector<UINT> ids;
    // A box without a text id is entered as 0 rather than left out, so the list keeps the number
    // and order of the boxes shown.
    for (const auto& box : ui.MessageBoxes()) ids.push_back(box.textId.value_or(0));
    return ids;
  }

  HINSTANCE m_hRes = nullptr;
  platform::ComPtr<CConnect> m_connect;
  COptions m_live;
  CFolderTree m_stores;
};

TEST_F(ArchivedDataDialogsTest, DeletingFromTheSheetTakesEffectEvenWhenTheSheetIsCancelled) {
  WriteDatabase(m_location / "Data" / "1", 1, 1);
  WriteDatabase(m_location / "Data" / "3", 1, 1);
  // IDYES answers box 158 and IDOK box 282; then the sheet itself is cancelled, which is the 2
  // (IDCANCEL) returned.
  ScriptedUi ui(UiScript().SelectPage(4).Click(1059).Answer(IDYES).Answer(IDOK).Click(IDCANCEL));
  EXPECT_EQ(ShowOptionsSheet(nullptr, m_hRes, &m_live, m_stores, m_connect.get()), 2);
  EXPECT_EQ(BoxIds(ui), (std::vector<UINT>{158, 282}));
  EXPECT_TRUE(ui.Problems().empty()) << ui.Problems().front();
  // Emptied folders go too; the next run starts a new archive.
  EXPECT_FALSE(fs::exists(m_location));
  EXPECT_TRUE(m_live.IsDataDeleted());
}

TEST_F(ArchivedDataDialogsTest, DeclinedStopOfAManualRunDeletesNothing) {
  WriteDatabase(m_location / "Data" / "1", 1, 1);
  // Only the flag is set, no run thread exists. It makes the second box 220 instead of 282, and
  // IDNO there must leave the file, the stop flag and the options untouched.
  m_connect->m_bActiveManualRun = TRUE;
  ScriptedUi ui(UiScript().SelectPage(4).Click(1059).Answer(IDYES).Answer(IDNO).Click(IDCANCEL));
  EXPECT_EQ(ShowOptionsSheet(nullptr, m_hRes, &m_live, m_stores, m_connect.get()), 2);
  EXPECT_EQ(BoxIds(ui), (std::vector<UINT>{158, 220}));
  EXPECT_TRUE(fs::exists(m_location / "Data" / "1"));
  EXPECT_FALSE(m_connect->m_bStopManualRun);
  EXPECT_FALSE(m_live.IsDataDeleted());
}

// A tray program that records its commands, and its instance mutex held as it holds it.
class RecordingTrayProgram {
 public:
  explicit RecordingTrayProgram(const fs::path& folder) : m_record(folder / "commands.txt") {
    fs::create_directories(folder);
    fs::path program = folder / "TamberSearchforArchive";
    // Each start appends its first argument as one line, so a later start does not overwrite an
    // earlier one. The quotes are needed because a case's folder name may hold a space, as in "run
    // declined".
    std::ofstream(program) << "#!/bin/sh\necho \"$1\" >> '" << m_record.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    // FALSE creates the mutex without owning it; its name exists as long as this handle is open.
    m_mutex = CreateMutexW(nullptr, FALSE, u"{74946822-1922-4429-99D9-DDE6B21AC397}");
    EXPECT_NE(m_mutex, nullptr);
  }
  ~RecordingTrayProgram() { CloseHandle(m_mutex); }

  // The commands received once |count| have arrived (the programs run on their own), sorted.
  std::vector<std::string> Commands(size_t count) const {
    std::vector<std::string> lines =
        tamber::test::WaitForLines(m_record, count, std::chrono::seconds(5));
    // The two programs may write in either order, so sorting makes the comparison steady:
    // "-startserver" sorts before "-stopserver". The order in which they were sent is therefore
    // not checked.
    std::sort(lines.begin(), lines.end());
    return lines;
  }

 private:
  fs::path m_record;
  HANDLE m_mutex = nullptr;
};

TEST_F(ArchivedDataDialogsTest, WebSearchStoppedForADeletionIsStartedAgainOnEveryWayOut) {
  struct Case {
    const char* name;
    BOOL bManualRun;
    int answerToStop;
    bool deleted;
  };
  for (const Case& c : {Case{"run declined", TRUE, IDNO, false}, Case{"deleted", FALSE, 0, true}}) {
    SCOPED_TRACE(c.name);
    // A folder per case gives each its own command record, so lines of the first case cannot count
    // for the second.
    fs::path bin = m_root.path() / c.name;
    RecordingTrayProgram tray(bin);
    m_connect->m_strModulePath = Text(bin);
    m_connect->m_bActiveManualRun = c.bManualRun;
    WriteDatabase(m_location / "Data" / "1", 1, 1);
    UiScript script;
    script.SelectPage(4).Click(1059).Answer(IDYES);
    // With a manual run the second box asks about stopping it and gets IDNO; without one it is
    // answered with IDOK, and the 0 in the case table goes unused.
    script.Answer(c.bManualRun ? c.answerToStop : IDOK).Click(IDCANCEL);
    ScriptedUi ui(std::move(script));
    EXPECT_EQ(ShowOptionsSheet(nullptr, m_hRes, &m_live, m_stores, m_connect.get()), 2);
    EXPECT_TRUE(ui.Problems().empty()) << ui.Problems().front();
    EXPECT_EQ(fs::exists(m_location / "Data" / "1"), !c.deleted);
    EXPECT_EQ(tray.Commands(2), (std::vector<std::string>{"-startserver", "-stopserver"}));
    // A deletion takes the emptied folders with it, so a case that follows one needs Data again;
    // after a declined deletion this changes nothing.
    fs::create_directories(m_location / "Data");
  }
}

TEST_F(ArchivedDataDialogsTest, StatusDialogOpensTwiceAndClosesAtOnceDuringATransaction) {
  WriteDatabase(m_location / "Data" / "1", 2, 1);
  // Auto-reset: one wait uses the signal up, which is why the loop sets it again for each opening.
  m_connect->m_hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Reset: a batch transaction is open, so a refresh would wait for it.
  m_connect->m_hSQLTransactionRunningEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    // A fresh script per opening keeps the records apart, so exactly one dialog is expected each
    // time.
    ScriptedUi ui(UiScript().Click(IDCANCEL));
    SetEvent(m_connect->m_hEvent);
    EXPECT_EQ(ShowStatusDlg(m_hRes, nullptr, m_connect.get()), IDCANCEL);
    ASSERT_EQ(ui.Dialogs().size(), 1u);
    EXPECT_EQ(ui.Dialogs()[0].templateId, 146);
  }
  // With the transaction over, a refresh runs through and the dialog still ends by its button.
  SetEvent(m_connect->m_hSQLTransactionRunningEvent);
  ScriptedUi ui(UiScript().Click(1172));
  EXPECT_EQ(ShowStatusDlg(m_hRes, nullptr, m_connect.get()), IDCANCEL);
  CloseHandle(m_connect->m_hEvent);
  CloseHandle(m_connect->m_hSQLTransactionRunningEvent);
  // The test has closed both handles itself; clearing the members keeps the connect object from
  // holding closed handles when TearDown releases it.
  m_connect->m_hEvent = nullptr;
  m_connect->m_hSQLTransactionRunningEvent = nullptr;
}

TEST_F(ArchivedDataDialogsTest, StatusDialogTellsOfAnUnreadableDatabaseOnItsOwnThreadWhileOpen) {
  // The dialog's thread waits for the worker once the dialog is gone: a box the worker showed
  // itself could hold both, with nobody to answer it.
  WriteDatabase(m_location / "Data" / "1", 2, 1);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_location / "Data" / "2").c_str(), &db), SQLITE_OK);
    // A valid SQLite file without the archive's tables: it opens, but its messages cannot be read.
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE other(x);", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  tamber::test::FirstThreadWindow dialog;
  // Atomic because the callback would run on another thread in the very case this test is meant to
  // catch.
  std::atomic<bool> onTheDialogsThread{false}, whileOpen{false};
  const std::thread::id dialogsThread = std::this_thread::get_id();
  // Whether the dialog is open is noted before the cancel is posted. PostMessageW only queues the
  // command, so the callback does not wait for the dialog to close.
  platform::ui::MessageBoxWatch watch([&](const platform::ui::ShownMessageBox&) {
    onTheDialogsThread = std::this_thread::get_id() == dialogsThread;
    whileOpen = IsWindow(dialog.Get()) != FALSE;
    PostMessageW(dialog.Get(), WM_COMMAND, IDCANCEL, 0);
  });
  // The script answers the box but never clicks in the dialog; the cancel posted by the watch ends
  // it.
  ScriptedUi ui(UiScript().Wait().Answer(IDOK));
  EXPECT_EQ(ShowStatusDlg(m_hRes, nullptr, m_connect.get()), IDCANCEL);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  const std::u16string text = ui.MessageBoxes()[0].text;
  EXPECT_NE(text.find(u"could not be read"), std::u16string::npos) << CString(text).ToUtf8();
  // The message must name the file that failed, not the readable database 1 beside it.
  EXPECT_NE(text.find(u"/Data/2"), std::u16string::npos) << CString(text).ToUtf8();
  EXPECT_TRUE(onTheDialogsThread);
  EXPECT_TRUE(whileOpen);
}

}  // namespace
