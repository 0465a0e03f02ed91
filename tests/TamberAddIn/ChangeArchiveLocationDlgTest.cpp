// The dialog that moves the archive, driven by the scripted user on an add-in object of its own:
// the checks of the typed folder, the question about a running manual run, the web search stopped
// and started around the move, and where the new location ends up.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "Common/Index/CIndex.h"
#include "Common/SQL/StorageResults.h"
#include "Common/Utility/ProgramObjectNames.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/NamedMutex.h"
#include "Platform/Win32/ShellFileOperation.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/ArchiveMove.h"
#include "TamberAddIn/ArchiveMoveRecovery.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/ChangeArchiveLocationDlg.h"
#include "TamberAddIn/SystemPrograms.h"
#include "tests/Support/FirstThreadWindow.h"
#include "tests/TamberAddIn/ProgramStandIns.h"
#include "tests/TamberAddIn/SampleArchive.h"

namespace addin::test {
namespace {

namespace fs = std::filesystem;
using platform::ui::ScriptedUi;
using platform::ui::UiScript;

constexpr int IDC_NEW_FOLDER = 1062;
constexpr int IDC_BROWSE = 1069;

CString PathText(const fs::path& path) { return platform::FromFsPath(path); }

// The archive's files without the index, which the new index writer opened after the move may
// have written to (the tests open the moved index on their own).
FolderFiles WithoutIndex(FolderFiles files) {
  std::erase_if(files, [](const auto& file) { return file.first.find('/') == std::string::npos; });
  return files;
}

// Sets the user version of the index file in |folder|: 7 is a layout no writer opens.
void SetIndexVersion(const fs::path& folder, int version) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder / "FastFind.idx").c_str(), &db), SQLITE_OK);
  const std::string sql = "PRAGMA user_version = " + std::to_string(version);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

class ChangeArchiveLocationDlgTest : public storage::test::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
    m_hRes = LoadLibraryW(u"TamberAddInRes.dll");
    ASSERT_NE(m_hRes, nullptr);
    m_archive = MakeSampleArchive(Old());
    m_connect->m_strArchiveLocation = PathText(Old());
    m_connect->m_Options.SetArchiveLocation(PathText(Old()));
    m_connect->m_strModulePath = PathText(m_root.path() / "Program");
    m_connect->m_strCustomOptionsPath = PathText(m_root.path() / "cusoptions.xml");
    m_live.SetArchiveLocation(PathText(Old()));
    WriteRecordingProgram(m_root.path() / "Program" / "TamberSearchforArchive", TrayRecord());
  }
  void TearDown() override {
    platform::SetFileOperationFault(nullptr);
    FreeLibrary(m_hRes);
    StorageTest::TearDown();
  }

  fs::path Old() const { return m_root.path() / "Old Archive"; }
  fs::path New() const { return m_root.path() / "New Archive"; }
  fs::path Third() const { return m_root.path() / "Third Archive"; }
  fs::path TrayRecord() const { return m_root.path() / "tray.txt"; }
  INT_PTR Show() { return ShowChangeArchiveLocationDlg(m_hRes, nullptr, &m_live); }
  // The user types |typed|, presses OK, answers the one box that follows and cancels.
  static UiScript RefusedWithABox(const std::u16string& typed) {
    return UiScript().Type(IDC_NEW_FOLDER, typed).Click(IDOK).Answer(IDOK).Click(IDCANCEL);
  }
  void ExpectStillAtTheOldPlace() {
    EXPECT_EQ(FilesUnder(New()).size(), 0u);
    for (const auto& [name, bytes] : m_archive) EXPECT_TRUE(fs::exists(Old() / name)) << name;
    EXPECT_EQ(std::u16string(m_live.GetArchiveLocation()), std::u16string(PathText(Old())));
    EXPECT_EQ(std::u16string(m_connect->m_strArchiveLocation), std::u16string(PathText(Old())));
  }

  HMODULE m_hRes = nullptr;
  platform::ComPtr<CConnect> m_connect{new CConnect()};
  COptions m_live;
  FolderFiles m_archive;
};

TEST(CheckNewArchiveFolderTest, RefusesEmptyRootRelativeAndTheCurrentFolder) {
  const struct {
    const char16_t* typed;
    UINT message;
  } cases[] = {{u"", 110},
               {u"D:\\", 301},
               {u"D:", 301},
               {u"\\", 301},
               {u"/", 301},
               {u"Archive", 299},
               {u"D:Archive", 299},
               {u"..\\Archive", 299},
               {u"C:\\OLD\\Arch\\\\", 162},
               {u"c:/old/arch", 162},
               {u"D:\\New Archive", 0},
               {u"/home/me/archive", 0},
               {u"\\\\server\\share\\archive", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(CheckNewArchiveFolder(c.typed, u"C:\\Old\\Arch\\"), c.message)
        << CString(c.typed).ToUtf8();
}

TEST_F(ChangeArchiveLocationDlgTest, OkMovesTheArchiveAndPointsEverythingAtTheNewFolder) {
  ScriptedUi ui(UiScript().Type(IDC_NEW_FOLDER, PathText(New()).GetString()).Click(IDOK));
  ASSERT_EQ(Show(), IDOK);
  const auto dialogs = ui.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  for (const auto& control : dialogs[0].controls) {
    if (control.id == IDC_NEW_FOLDER) {
      EXPECT_EQ(control.text, std::u16string(PathText(Old())));
    }
  }
  EXPECT_TRUE(ui.MessageBoxes().empty());
  EXPECT_TRUE(SameFiles(WithoutIndex(FilesUnder(New())), WithoutIndex(m_archive)));
  ExpectArchiveWorks(New());
  const std::u16string location = PathText(New()).GetString();
  EXPECT_EQ(std::u16string(m_live.GetArchiveLocation()), location);
  EXPECT_EQ(std::u16string(m_connect->m_Options.GetArchiveLocation()), location);
  EXPECT_EQ(std::u16string(m_connect->m_strArchiveLocation), location);
  EXPECT_EQ(RegistryArchiveLocation(), location);
  COptions saved;
  ASSERT_TRUE(saved.LoadCustomOptions(m_connect->m_strCustomOptionsPath));
  EXPECT_EQ(std::u16string(saved.GetArchiveLocation()), location);
  ASSERT_NE(m_connect->m_pIndex, nullptr);
  EXPECT_EQ(std::u16string(m_connect->m_pIndex->GetIndexFolder()), location);
  EXPECT_TRUE(m_connect->m_bHoldAutoRun);  // as it was before the move
}

TEST_F(ChangeArchiveLocationDlgTest, BrowsePutsThePickedFolderIntoTheField) {
  ScriptedUi ui(UiScript().Click(IDC_BROWSE).ChoosePath(PathText(New()).GetString()).Click(IDOK));
  ASSERT_EQ(Show(), IDOK);
  auto pickers = ui.Pickers();
  ASSERT_EQ(pickers.size(), 1u);
  EXPECT_EQ(pickers[0].kind, platform::ui::ShownPicker::Kind::Folder);
  EXPECT_EQ(pickers[0].title, u"Choose the new folder for the archive:");
  EXPECT_TRUE(SameFiles(WithoutIndex(FilesUnder(New())), WithoutIndex(m_archive)));
}

TEST_F(ChangeArchiveLocationDlgTest, ARefusedFolderKeepsTheDialogOpenAndStopsNothing) {
  fs::create_directories(m_root.path() / "Full");
  std::ofstream(m_root.path() / "Full" / "file.txt") << "x";
  // The archive's own folder under another name: moving onto itself would only lose files.
  fs::create_directory_symlink(Old(), m_root.path() / "Linked");
  // The web search runs: a refused folder must not stop it.
  HANDLE tray = CreateMutexW(nullptr, TRUE, kTrayInstanceMutexName);
  const struct {
    std::u16string typed;
    UINT message;
  } cases[] = {{u"", 110},
               {u"D:\\", 301},
               {u"Archive", 299},
               {PathText(Old()).GetString() + std::u16string(u"\\"), 162},
               {PathText(m_root.path() / "Full").GetString(), 183},
               {PathText(m_root.path() / "Linked").GetString(), 183}};
  for (const auto& c : cases) {
    ScriptedUi ui(RefusedWithABox(c.typed));
    EXPECT_EQ(Show(), IDCANCEL);
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui.MessageBoxes()[0].textId, c.message);
    EXPECT_TRUE(ui.Problems().empty());
    ExpectStillAtTheOldPlace();
  }
  // The folder the user finally types is taken: only now is the web search stopped and started.
  ScriptedUi ui(UiScript().Type(IDC_NEW_FOLDER, PathText(New()).GetString()).Click(IDOK));
  EXPECT_EQ(Show(), IDOK);
  CloseHandle(tray);
  EXPECT_EQ(WaitForRecordedLines(TrayRecord(), 2),
            (std::vector<std::string>{"-stopserver", "-startserver"}));
}

TEST_F(ChangeArchiveLocationDlgTest, ARunningRunIsAskedToStopAndTheMoveWaitsForItsEnd) {
  const struct {
    const char* what;
    bool manual;
    int answer;  // to question 211; 0: not asked
  } cases[] = {{"manual run, No", true, IDNO},
               {"manual run, Cancel", true, IDCANCEL},
               {"manual run, Yes", true, IDYES},
               {"automatic run", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(New());
    auto& active = c.manual ? m_connect->m_bActiveManualRun : m_connect->m_bActiveAutoRun;
    auto& stop = c.manual ? m_connect->m_bStopManualRun : m_connect->m_bStopAutoRun;
    active = TRUE;
    stop = FALSE;
    std::atomic<bool> done{false};
    std::atomic<bool> movedBeforeRunEnded{false};
    // The run: ends once asked to stop, as the archiving thread does between messages.
    std::thread run([&] {
      while (!done && !stop) std::this_thread::yield();
      if (fs::exists(New() / "Data" / "conf")) movedBeforeRunEnded = true;
      active = FALSE;
    });
    UiScript script;
    script.Type(IDC_NEW_FOLDER, PathText(New()).GetString()).Click(IDOK);
    if (c.answer != 0) script.Answer(c.answer);
    bool refused = c.answer == IDNO || c.answer == IDCANCEL;
    if (refused) script.Click(IDCANCEL);
    ScriptedUi ui(script);
    INT_PTR result = Show();
    done = true;
    run.join();
    auto boxes = ui.MessageBoxes();
    ASSERT_EQ(boxes.size(), c.answer != 0 ? 1u : 0u);
    if (c.answer != 0) {
      EXPECT_EQ(boxes[0].textId, 211u);
      EXPECT_EQ(boxes[0].type & 0xF, MB_YESNOCANCEL);
    }
    if (refused) {
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_FALSE(stop);
      ExpectStillAtTheOldPlace();
      continue;
    }
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(stop);
    EXPECT_FALSE(movedBeforeRunEnded);
    EXPECT_TRUE(SameFiles(WithoutIndex(FilesUnder(New())), WithoutIndex(m_archive)));
    // Back to the old folder for the next case.
    ASSERT_EQ(MoveArchiveData(nullptr, PathText(New()), PathText(Old())), 1);
    m_live.SetArchiveLocation(PathText(Old()));
    m_connect->m_strArchiveLocation = PathText(Old());
  }
}

TEST_F(ChangeArchiveLocationDlgTest, TheWebSearchIsStoppedAndStartedAgainOnlyWhenItRuns) {
  {
    ScriptedUi ui(UiScript().Type(IDC_NEW_FOLDER, PathText(New()).GetString()).Click(IDOK));
    ASSERT_EQ(Show(), IDOK);
  }
  // On again, now with the tray program running (its instance mutex held).
  HANDLE tray = CreateMutexW(nullptr, TRUE, kTrayInstanceMutexName);
  ScriptedUi ui(UiScript().Type(IDC_NEW_FOLDER, PathText(Third()).GetString()).Click(IDOK));
  ASSERT_EQ(Show(), IDOK);
  CloseHandle(tray);
  EXPECT_EQ(FilesUnder(Third()).size(), m_archive.size());
  // Only the second move's two verbs: the first move started nothing.
  EXPECT_EQ(WaitForRecordedLines(TrayRecord(), 2),
            (std::vector<std::string>{"-stopserver", "-startserver"}));
}

TEST_F(ChangeArchiveLocationDlgTest, AFailedMoveSaysWhyAndLeavesTheArchiveWholeWhereItWas) {
  int moves = 0;
  platform::SetFileOperationFault([&](const fs::path&) { return ++moves == 3; });
  const std::u16string registryBefore = RegistryArchiveLocation();
  ScriptedUi ui(RefusedWithABox(PathText(New()).GetString()));
  EXPECT_EQ(Show(), IDCANCEL);
  ExpectStillAtTheOldPlace();
  ExpectArchiveWorks(Old());
  EXPECT_EQ(RegistryArchiveLocation(), registryBefore);
  ASSERT_NE(m_connect->m_pIndex, nullptr);
  EXPECT_EQ(std::u16string(m_connect->m_pIndex->GetIndexFolder()), std::u16string(PathText(Old())));
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  const std::u16string text = ui.MessageBoxes()[0].text;
  EXPECT_NE(text.find(u"moved to " + New().u16string() + u": The system cannot write"),
            std::u16string::npos)
      << CString(text).ToUtf8();
  EXPECT_NE(text.find(u"stays whole in " + Old().u16string()), std::u16string::npos);
  // Nothing of the move is left for the next start to do.
  EXPECT_FALSE(fs::exists(m_root.path() / "ArchiveMove.jnl"));
  EXPECT_FALSE(m_connect->m_bArchiveSplit);
}

TEST_F(ChangeArchiveLocationDlgTest, AMoveThatCannotBePutBackStopsEveryRunUntilTheNextStart) {
  ASSERT_TRUE(m_connect->m_Options.SaveCustomOptions(m_connect->m_strCustomOptionsPath));
  // The fourth file does not move, and neither does any file moved before it go back.
  int moves = 0;
  platform::SetFileOperationFault([&](const fs::path&) { return ++moves >= 4; });
  ScriptedUi ui(RefusedWithABox(PathText(New()).GetString()));
  EXPECT_EQ(Show(), IDCANCEL);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  const std::u16string text = ui.MessageBoxes()[0].text;
  EXPECT_NE(text.find(u"could not be put back in " + Old().u16string()), std::u16string::npos)
      << CString(text).ToUtf8();
  EXPECT_TRUE(m_connect->m_bArchiveSplit);
  // No index writer on either part: it would start an empty index in place of the real one.
  EXPECT_EQ(m_connect->m_pIndex, nullptr);
  m_connect->StartArchiving();
  EXPECT_EQ(m_connect->m_hThread, nullptr);
  EXPECT_FALSE(m_connect->m_bActiveManualRun);
  // The next start puts the archive back from the journal the move left.
  platform::SetFileOperationFault(nullptr);
  COptions started;
  ASSERT_TRUE(started.LoadCustomOptions(m_connect->m_strCustomOptionsPath));
  EXPECT_EQ(FinishCutOffArchiveMove(m_connect->m_strCustomOptionsPath, started).outcome,
            ARCHIVE_MOVE_RECOVERY::Outcome::Undone);
  ExpectStillAtTheOldPlace();
  ExpectArchiveWorks(Old());
}

TEST_F(ChangeArchiveLocationDlgTest, AnUnfinishedEarlierMoveIsNeverWrittenOver) {
  // A move that could not be undone left its journal for the next start: part of the archive
  // is in the other folder.
  std::ofstream(m_root.path() / "ArchiveMove.jnl") << "an earlier move";
  ScriptedUi ui(RefusedWithABox(PathText(New()).GetString()));
  EXPECT_EQ(Show(), IDCANCEL);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].textId, 376u);
  ExpectStillAtTheOldPlace();
  EXPECT_FALSE(fs::exists(New()));
  std::ifstream journal(m_root.path() / "ArchiveMove.jnl");
  std::string text;
  std::getline(journal, text);
  EXPECT_EQ(text, "an earlier move");
}

TEST_F(ChangeArchiveLocationDlgTest, AFolderThatCannotBeMadeIsNamedWithTheReasonAndNothingStops) {
  std::ofstream(m_root.path() / "file.txt") << "x";
  fs::create_directories(m_root.path() / "Locked");
  fs::permissions(m_root.path() / "Locked", fs::perms::owner_read | fs::perms::owner_exec);
  HANDLE tray = CreateMutexW(nullptr, TRUE, kTrayInstanceMutexName);
  const struct {
    const char* what;
    fs::path folder;
    const char16_t* reason;
    bool unprivileged;  // a folder without write permission stops only users without privilege
  } cases[] = {
      {"below a file", m_root.path() / "file.txt" / "Archive",
       u"The system cannot find the path specified", false},
      {"an existing file", m_root.path() / "file.txt", u"already exists", false},
      {"in a folder without write permission", m_root.path() / "Locked" / "Archive",
       u"Access is denied", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.unprivileged && geteuid() == 0) continue;
    ScriptedUi ui(RefusedWithABox(PathText(c.folder).GetString()));
    EXPECT_EQ(Show(), IDCANCEL);
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    const std::u16string text = ui.MessageBoxes()[0].text;
    EXPECT_NE(text.find(c.folder.u16string()), std::u16string::npos) << CString(text).ToUtf8();
    EXPECT_NE(text.find(c.reason), std::u16string::npos) << CString(text).ToUtf8();
    EXPECT_NE(text.find(u"stays in " + Old().u16string()), std::u16string::npos);
    EXPECT_EQ(ui.MessageBoxes()[0].type & 0xF0, static_cast<UINT>(MB_ICONERROR));
    ExpectStillAtTheOldPlace();
    EXPECT_FALSE(fs::is_directory(c.folder));
  }
  CloseHandle(tray);
  // The web search was never stopped for a folder that could not be used.
  EXPECT_TRUE(WaitForRecordedLines(TrayRecord(), 0).empty());
  fs::permissions(m_root.path() / "Locked", fs::perms::owner_all);
}

TEST_F(ChangeArchiveLocationDlgTest, AnIndexThatDoesNotOpenAfterTheMoveIsToldAndOpenedAgainLater) {
  // The moved index is of a layout no writer opens: the move itself succeeds.
  SetIndexVersion(Old(), 7);
  ScriptedUi ui(
      UiScript().Type(IDC_NEW_FOLDER, PathText(New()).GetString()).Click(IDOK).Answer(IDOK));
  ASSERT_EQ(Show(), IDOK);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  const std::u16string text = ui.MessageBoxes()[0].text;
  EXPECT_NE(text.find(u"The search index in " + New().u16string() + u" could not be opened"),
            std::u16string::npos)
      << CString(text).ToUtf8();
  EXPECT_EQ(std::u16string(m_connect->m_strArchiveLocation), std::u16string(PathText(New())));
  // No dead writer is kept: once the index can be opened, the next batch has a working one.
  EXPECT_EQ(m_connect->m_pIndex, nullptr);
  SetIndexVersion(New(), 1);
  ASSERT_EQ(m_connect->OpenIndexWriter(), TAMBER_SUCCESS);
  ASSERT_NE(m_connect->m_pIndex, nullptr);
  EXPECT_EQ(m_connect->m_pIndex->BeginBatch(), TAMBER_SUCCESS);
  EXPECT_EQ(m_connect->m_pIndex->RollbackBatch(), TAMBER_SUCCESS);
}

TEST_F(ChangeArchiveLocationDlgTest, ARunThatDoesNotStopInTimeKeepsTheArchiveWhereItIs) {
  m_connect->m_dwMoveRunStopLimitMs = 200;
  m_connect->m_bActiveAutoRun = TRUE;
  const BOOL bHeldBefore = m_connect->m_bHoldAutoRun;
  // The run ignores the stop request until the dialog is over (or, should the wait never end by
  // itself, a long while).
  std::mutex mutex;
  std::condition_variable changed;
  bool dialogOver = false;
  std::thread run([&] {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(30), [&] { return dialogOver; });
    m_connect->m_bActiveAutoRun = FALSE;
  });
  ScriptedUi ui(RefusedWithABox(PathText(New()).GetString()));
  const INT_PTR result = Show();
  {
    std::lock_guard lock(mutex);
    dialogOver = true;
  }
  changed.notify_all();
  run.join();
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  const std::u16string text = ui.MessageBoxes()[0].text;
  EXPECT_NE(text.find(u"could not be moved to " + New().u16string() +
                      u": The requested resource is in use"),
            std::u16string::npos)
      << CString(text).ToUtf8();
  ExpectStillAtTheOldPlace();
  EXPECT_FALSE(fs::exists(m_root.path() / "ArchiveMove.jnl"));
  EXPECT_EQ(m_connect->m_bHoldAutoRun, bHeldBefore);
}

TEST_F(ChangeArchiveLocationDlgTest, ASecondOkWhileTheRunsEndStartsNoSecondMove) {
  tamber::test::FirstThreadWindow dialog;
  m_connect->m_bActiveManualRun = TRUE;
  std::atomic<bool> okEnabledInTheWait{true};
  // The run: once asked to stop, the user presses OK again before it ends.
  std::thread run([&] {
    while (!m_connect->m_bStopManualRun) std::this_thread::yield();
    const HWND hDlg = dialog.Get();
    okEnabledInTheWait = IsWindowEnabled(GetDlgItem(hDlg, IDOK)) != FALSE;
    PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDOK)));
    // Answered once the dialog's thread takes its messages again: the press is in its hands.
    SendMessageW(hDlg, WM_NULL, 0, 0);
    m_connect->m_bActiveManualRun = FALSE;
  });
  ScriptedUi ui(
      UiScript().Type(IDC_NEW_FOLDER, PathText(New()).GetString()).Click(IDOK).Answer(IDYES));
  EXPECT_EQ(Show(), IDOK);
  run.join();
  EXPECT_FALSE(okEnabledInTheWait);
  // The one question of the first press, and nothing of a second move.
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].textId, 211u);
  EXPECT_TRUE(ui.Problems().empty()) << ui.Problems().front();
  EXPECT_TRUE(SameFiles(WithoutIndex(FilesUnder(New())), WithoutIndex(m_archive)));
  EXPECT_EQ(std::u16string(m_connect->m_strArchiveLocation), std::u16string(PathText(New())));
}

}  // namespace
}  // namespace addin::test
