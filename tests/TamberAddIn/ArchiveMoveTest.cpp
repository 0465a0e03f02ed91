// Moving an archive's files between folders: the list of what moves, the double-zero-terminated
// path lists of the shell operation, whole moves within one file system, across file systems and
// with a failure half-way, and moves cut off between any two of their steps, as the next start
// finds them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/ShellFileOperation.h"
#include "Platform/Win32/WinError.h"
#include "TamberAddIn/ArchiveMove.h"
#include "TamberAddIn/ArchiveMoveRecovery.h"
#include "TamberAddIn/ArchiveMoveSteps.h"
#include "TamberAddIn/Connect.h"
#include "tests/TamberAddIn/ProgramStandIns.h"
#include "tests/TamberAddIn/SampleArchive.h"

namespace addin::test {
namespace {

namespace fs = std::filesystem;

CString PathText(const fs::path& path) { return platform::FromFsPath(path); }

// A folder on another file system than |near| (a tmpfs under /dev/shm), removed with the object;
// empty when the machine has none.
class OtherFileSystemFolder {
 public:
  explicit OtherFileSystemFolder(const fs::path& near) {
    struct stat here {
    }, there{};
    if (stat(near.c_str(), &here) != 0 || stat("/dev/shm", &there) != 0) return;
    if (here.st_dev == there.st_dev) return;
    char pattern[] = "/dev/shm/tamber-move-XXXXXX";
    if (mkdtemp(pattern) != nullptr) m_folder = pattern;
  }
  ~OtherFileSystemFolder() {
    std::error_code ec;
    if (!m_folder.empty()) fs::remove_all(m_folder, ec);
  }
  const fs::path& path() const { return m_folder; }

 private:
  fs::path m_folder;
};

class ArchiveMoveTest : public storage::test::StorageTest {
 protected:
  void TearDown() override {
    platform::SetFileOperationFault(nullptr);
    StorageTest::TearDown();
  }
  fs::path Old() const { return m_root.path() / "Old Archive"; }
};

// A move of the archive from "Old Archive" to "New Archive" that the process does not live to
// end: the custom options (which hold the location) beside the move journal, as the add-in keeps
// them, and the start that follows.
class CutMoveTest : public ArchiveMoveTest {
 protected:
  void SetUp() override {
    ArchiveMoveTest::SetUp();
    fs::create_directories(m_root.path() / "Data");
  }
  fs::path New() const { return m_root.path() / "New Archive"; }
  CString Custom() const { return PathText(m_root.path() / "Data" / "cusoptions.xml"); }
  CString Journal() const { return CArchiveMoveJournal::PathBeside(Custom()); }
  // The archive in the old folder, none in the new one, and the options naming the old one.
  void FreshArchive() {
    fs::remove_all(Old());
    fs::remove_all(New());
    m_archive = MakeSampleArchive(Old());
    COptions options;
    options.SetArchiveLocation(PathText(Old()));
    ASSERT_TRUE(options.SaveCustomOptions(Custom()));
  }
  // A move begun and cut off before its fourth file: three files in the new folder, the
  // journal saying the move is under way.
  void CutBeforeTheFourthFile() {
    CArchiveMove move(Journal(), PathText(Old()), PathText(New()));
    ASSERT_TRUE(move.Begin());
    int moves = 0;
    platform::SetFileOperationFault([&](const fs::path&) { return ++moves == 4; });
    EXPECT_EQ(move.MoveFiles(nullptr), 0);
    platform::SetFileOperationFault(nullptr);
  }
  // What the dialog does once the files have moved: the options name the new folder.
  void SaveNewLocation() {
    COptions options;
    ASSERT_TRUE(options.LoadCustomOptions(Custom()));
    options.SetArchiveLocation(PathText(New()));
    ASSERT_TRUE(options.SaveCustomOptions(Custom()));
  }
  // The next start: the options as loaded from their file, then the cut-off move dealt with.
  ARCHIVE_MOVE_RECOVERY Start(COptions& options) {
    EXPECT_TRUE(options.LoadCustomOptions(Custom()));
    return FinishCutOffArchiveMove(Custom(), options);
  }
  // The whole archive in |whole|, and the options on the disk, the started add-in's options and
  // the registry all naming |whole|.
  void ExpectNamedAndWhole(const fs::path& whole, const COptions& started) {
    const std::u16string location = PathText(whole).GetString();
    EXPECT_EQ(std::u16string(started.GetArchiveLocation()), location);
    COptions saved;
    ASSERT_TRUE(saved.LoadCustomOptions(Custom()));
    EXPECT_EQ(std::u16string(saved.GetArchiveLocation()), location);
    EXPECT_EQ(RegistryArchiveLocation(), location);
    FolderFiles there = FilesUnder(whole);
    for (const char* foreign : kForeignFiles) there.erase(foreign);
    EXPECT_TRUE(SameFiles(there, m_archive));
    ExpectArchiveWorks(whole);
  }
  // As ExpectNamedAndWhole, and none of the archive in |other|.
  void ExpectWholeIn(const fs::path& whole, const fs::path& other, const COptions& started) {
    ExpectNamedAndWhole(whole, started);
    for (const auto& [name, bytes] : FilesUnder(other)) {
      EXPECT_TRUE(std::find(std::begin(kForeignFiles), std::end(kForeignFiles), name) !=
                  std::end(kForeignFiles))
          << name << " was left in " << other;
    }
  }

  FolderFiles m_archive;
};

TEST(MultiSzTest, ListsBecomeZeroSeparatedTextWithOneMoreZero) {
  const struct {
    std::vector<CString> paths;
    std::u16string expected;
  } cases[] = {{{}, std::u16string(1, u'\0')},
               {{u"a"}, std::u16string(u"a\0\0", 3)},
               {{u"C:\\x\\1", u"yz"}, std::u16string(u"C:\\x\\1\0yz\0\0", 11)}};
  for (const auto& c : cases) {
    ASSERT_EQ(GetMultiSzLength(c.paths), c.expected.size());
    std::u16string buffer(c.expected.size(), u'#');
    BuildMultiSz(buffer.data(), c.paths);
    EXPECT_EQ(buffer, c.expected);
  }
}

TEST_F(ArchiveMoveTest, TheListHoldsIndexDatabasesConfGuidAndJournalsButNothingElse) {
  FolderFiles archive = MakeSampleArchive(Old());
  ARCHIVE_MOVE_LIST list = BuildArchiveMoveList(PathText(Old()), u"D:\\New");
  ASSERT_EQ(list.vecSources.size(), list.vecDestinations.size());
  std::map<std::string, std::u16string> moved;
  for (size_t i = 0; i < list.vecSources.size(); ++i) {
    fs::path source = platform::ToFsPath(std::u16string(list.vecSources[i]));
    moved[fs::relative(source, Old()).generic_string()] = list.vecDestinations[i];
  }
  ASSERT_EQ(moved.size(), archive.size());
  for (const auto& [name, bytes] : archive) {
    ASSERT_TRUE(moved.count(name)) << name;
    std::u16string expected = u"D:\\New\\";
    for (char c : name) expected += c == '/' ? u'\\' : static_cast<char16_t>(c);
    EXPECT_EQ(moved[name], expected);
  }
  for (const char* foreign : kForeignFiles) EXPECT_FALSE(moved.count(foreign)) << foreign;
  for (const char* required : {"Data/conf", "Data/GUID.dat", "Data/1", "Data/2", "Data/2-journal",
                               "Data/Batch2.jnl", "Data/Batch3.jnl"})
    EXPECT_TRUE(moved.count(required)) << required;
}

TEST_F(ArchiveMoveTest, EveryFileMovesWholeAndTheArchiveStillOpensThere) {
  OtherFileSystemFolder other(m_root.path());
  const struct {
    const char* what;
    fs::path target;
  } cases[] = {{"same file system", m_root.path() / "New Archive"},
               {"another file system", other.path().empty() ? fs::path() : other.path() / "A"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.target.empty()) continue;  // no second file system on this machine
    FolderFiles archive = MakeSampleArchive(Old());
    ASSERT_EQ(MoveArchiveData(nullptr, PathText(Old()), PathText(c.target)), 1);
    EXPECT_TRUE(SameFiles(FilesUnder(c.target), archive));
    FolderFiles left = FilesUnder(Old());
    EXPECT_EQ(left.size(), std::size(kForeignFiles));
    for (const char* foreign : kForeignFiles) EXPECT_TRUE(left.count(foreign)) << foreign;
    ExpectArchiveWorks(c.target);
    fs::remove_all(Old());
  }
}

TEST_F(ArchiveMoveTest, AFailureHalfWayPutsEveryMovedFileBack) {
  FolderFiles archive = MakeSampleArchive(Old());
  FolderFiles before = FilesUnder(Old());
  const fs::path target = m_root.path() / "New Archive";
  int moves = 0;
  platform::SetFileOperationFault([&](const fs::path&) { return ++moves == 4; });
  EXPECT_EQ(MoveArchiveData(nullptr, PathText(Old()), PathText(target)), 0);
  EXPECT_GT(moves, 4);  // the files moved before the failure were moved back
  EXPECT_TRUE(SameFiles(FilesUnder(Old()), before));
  EXPECT_TRUE(FilesUnder(target).empty());
  ExpectArchiveWorks(Old());
}

TEST_F(ArchiveMoveTest, AnEmptyArchiveFolderHasNothingToMove) {
  fs::create_directories(Old());
  EXPECT_EQ(MoveArchiveData(nullptr, PathText(Old()), PathText(m_root.path() / "New")), 1);
  EXPECT_FALSE(fs::exists(m_root.path() / "New"));
}

TEST_F(ArchiveMoveTest, AMoveOntoTheArchivesOwnFolderUnderAnotherNameLosesNoFile) {
  // The new folder is the old one through a link, or the old one is a link to the new one: each
  // file is its own destination. Whether the move runs through or fails half-way and is put back,
  // every file stays.
  const fs::path linked = m_root.path() / "Linked";
  const struct {
    const char* what;
    bool newIsLink;  // else the old folder is the link
    int failAtMove;  // 0: none
    int result;
  } cases[] = {{"to a link to it", true, 0, 1},
               {"to a link to it, failing half-way", true, 4, 0},
               {"from a link to it", false, 0, 1},
               {"from a link to it, failing half-way", false, 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path real = m_root.path() / "Real";
    fs::remove_all(real);
    fs::remove(linked);
    MakeSampleArchive(real);
    const FolderFiles before = FilesUnder(real);
    fs::create_directory_symlink(real, linked);
    int moves = 0;
    platform::SetFileOperationFault([&](const fs::path&) { return ++moves == c.failAtMove; });
    EXPECT_EQ(MoveArchiveData(nullptr, PathText(c.newIsLink ? real : linked),
                              PathText(c.newIsLink ? linked : real)),
              c.result);
    platform::SetFileOperationFault(nullptr);
    EXPECT_TRUE(SameFiles(FilesUnder(real), before));
    ExpectArchiveWorks(real);
  }
}

TEST_F(CutMoveTest, AStartAfterACutAtAnyStepFindsTheArchiveWholeWhereTheOptionsPoint) {
  using Outcome = ARCHIVE_MOVE_RECOVERY::Outcome;
  enum Step { kBegin, kMoveFiles, kCommit, kSaveLocation, kFinish };
  const struct {
    const char* what;
    Step lastStep;    // the last step that ran whole
    int failAtMove;   // during kMoveFiles: the process ends before this file moves; 0: none
    Outcome outcome;  // of the next start
  } cases[] = {
      {"journal written, no file moved", kBegin, 0, Outcome::Undone},
      {"cut before the first file", kMoveFiles, 1, Outcome::Undone},
      {"cut after three files", kMoveFiles, 4, Outcome::Undone},
      {"every file moved, not yet marked", kMoveFiles, 0, Outcome::Undone},
      {"marked moved, options not saved", kCommit, 0, Outcome::Finished},
      {"options saved, journal still there", kSaveLocation, 0, Outcome::Finished},
      {"finished", kFinish, 0, Outcome::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshArchive();
    // The moving process, to the end of its last step; what it held in memory ends with it.
    {
      CArchiveMove move(Journal(), PathText(Old()), PathText(New()));
      ASSERT_TRUE(move.Begin());
      if (c.lastStep >= kMoveFiles) {
        int moves = 0;
        platform::SetFileOperationFault([&](const fs::path&) { return ++moves == c.failAtMove; });
        EXPECT_EQ(move.MoveFiles(nullptr), c.failAtMove == 0 ? 1 : 0);
        platform::SetFileOperationFault(nullptr);
      }
      if (c.lastStep >= kCommit) {
        ASSERT_TRUE(move.Commit());
      }
      if (c.lastStep >= kSaveLocation) SaveNewLocation();
      if (c.lastStep >= kFinish) move.Finish();
    }
    COptions started;
    const ARCHIVE_MOVE_RECOVERY recovery = Start(started);
    EXPECT_EQ(recovery.outcome, c.outcome);
    EXPECT_FALSE(fs::exists(platform::ToFsPath(Journal().str())));
    if (c.outcome == Outcome::Undone) {
      ExpectWholeIn(Old(), New(), started);
    } else {
      ExpectWholeIn(New(), Old(), started);
    }
    // A second start has nothing left to do.
    COptions again;
    EXPECT_EQ(Start(again).outcome, Outcome::None);
  }
}

TEST_F(CutMoveTest, AStartAfterACutWhenOneFolderIsALinkToTheOtherKeepsTheArchiveWhereItIs) {
  // A move cut off, then the user gathers the archive in one of its folders and makes the other
  // one a link to it. The record's two folders are one directory now: every file it lists is at
  // its source and at its destination alike, as one file. The start moves and removes nothing,
  // the options name a folder that reaches the archive, and the record goes.
  using Outcome = ARCHIVE_MOVE_RECOVERY::Outcome;
  const struct {
    const char* what;
    bool newIsLink;  // the new folder made a link to the old one; else the old one to the new
    bool marked;     // the record says every file had arrived
    Outcome outcome;
  } cases[] = {{"new a link to old, cut half-way", true, false, Outcome::Undone},
               {"old a link to new, cut half-way", false, false, Outcome::Undone},
               {"new a link to old, every file arrived", true, true, Outcome::Finished},
               {"old a link to new, every file arrived", false, true, Outcome::Finished}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshArchive();
    {
      CArchiveMove move(Journal(), PathText(Old()), PathText(New()));
      ASSERT_TRUE(move.Begin());
      int moves = 0;
      platform::SetFileOperationFault([&](const fs::path&) { return !c.marked && ++moves == 4; });
      EXPECT_EQ(move.MoveFiles(nullptr), c.marked ? 1 : 0);
      platform::SetFileOperationFault(nullptr);
      if (c.marked) {
        ASSERT_TRUE(move.Commit());
      }
    }
    const fs::path linked = c.newIsLink ? New() : Old();
    GatherIntoAndLink(linked, c.newIsLink ? Old() : New());

    COptions started;
    EXPECT_EQ(Start(started).outcome, c.outcome);
    EXPECT_FALSE(fs::exists(platform::ToFsPath(Journal().str())));
    EXPECT_TRUE(fs::is_symlink(linked));
    ExpectNamedAndWhole(c.outcome == Outcome::Undone ? Old() : New(), started);
    COptions again;
    EXPECT_EQ(Start(again).outcome, Outcome::None);
  }
}

TEST_F(CutMoveTest, AnUndoRemovesWhatACopyCutOffHalfWayLeftBesideItsDestination) {
  // Across file systems a file is copied beside its destination and renamed into place once
  // whole; a process that ends in the copy leaves that part of a file behind.
  FreshArchive();
  CutBeforeTheFourthFile();
  CArchiveMoveJournal::Record record;
  ASSERT_EQ(CArchiveMoveJournal(Journal()).Read(record), 1);
  const fs::path source = platform::ToFsPath(record.list.vecSources[3].str());
  fs::path partial = platform::ToFsPath(record.list.vecDestinations[3].str());
  partial += ".tamber-move";
  const std::string bytes = FilesUnder(source.parent_path())[source.filename().string()];
  fs::create_directories(partial.parent_path());
  std::ofstream(partial, std::ios::binary) << bytes.substr(0, bytes.size() / 2);

  COptions started;
  EXPECT_EQ(Start(started).outcome, ARCHIVE_MOVE_RECOVERY::Outcome::Undone);
  EXPECT_FALSE(fs::exists(partial));
  ExpectWholeIn(Old(), New(), started);
}

TEST_F(CutMoveTest, AFileInBothFoldersIsKeptOnceWhenTheSameAndBothWhenNot) {
  // A cut move across file systems can leave a file both at its source and, copied whole, at its
  // destination. A different file at the source (something made anew there) is never given up
  // for the moved one, nor the moved one for it: the start keeps both, keeps the journal and
  // says the archive is not whole.
  using Outcome = ARCHIVE_MOVE_RECOVERY::Outcome;
  const struct {
    const char* what;
    bool sameBytes;
    Outcome outcome;
  } cases[] = {{"a whole copy", true, Outcome::Undone}, {"another file", false, Outcome::Failed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshArchive();
    CutBeforeTheFourthFile();
    const fs::path database = Old() / "Data" / "1";
    ASSERT_FALSE(fs::exists(database));
    if (c.sameBytes) {
      fs::copy_file(New() / "Data" / "1", database);
    } else {
      std::ofstream(database, std::ios::binary) << "a new, empty database";
    }
    COptions started;
    const ARCHIVE_MOVE_RECOVERY recovery = Start(started);
    EXPECT_EQ(recovery.outcome, c.outcome);
    if (c.outcome == Outcome::Undone) {
      ExpectWholeIn(Old(), New(), started);
      continue;
    }
    EXPECT_EQ(recovery.dwError, static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_TRUE(fs::exists(platform::ToFsPath(Journal().str())));
    EXPECT_EQ(FilesUnder(New() / "Data")["1"], m_archive["Data/1"]);
    EXPECT_EQ(FilesUnder(Old() / "Data")["1"], "a new, empty database");
    fs::remove(platform::ToFsPath(Journal().str()));
  }
}

TEST_F(CutMoveTest, AJournalThatCannotBeUsedIsSetAsideAndTheOptionsKeepTheirArchive) {
  // The options name the archive in the old folder. The journal is damaged, or it speaks of a
  // move between two folders that are gone, or of a move that had nothing to carry: it is kept
  // under another name, and neither the options nor the registry follow it to a folder without
  // an archive.
  const fs::path gone1 = m_root.path() / "Gone1", gone2 = m_root.path() / "Gone2";
  const struct {
    const char* what;
    std::string text;  // the journal's bytes; empty: a whole record of the gone folders
    CArchiveMoveJournal::State state;
    bool emptyList;  // the move found no file of an archive to carry
    DWORD reason;    // of the outcome: why it could not be read; 0 when it names nothing there
  } cases[] = {
      {"cut off in writing", "Tamber archive move 1\n7:mov", {}, false, ERROR_INVALID_DATA},
      {"not a journal", "\x01\x02garbage", {}, false, ERROR_INVALID_DATA},
      {"gone folders, undoing", "", CArchiveMoveJournal::State::Moving, false, 0},
      {"gone folders, finishing", "", CArchiveMoveJournal::State::Moved, false, 0},
      {"nothing to carry, finishing", "", CArchiveMoveJournal::State::Moved, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshArchive();
    const std::u16string registryBefore = RegistryArchiveLocation();
    if (c.text.empty()) {
      CArchiveMoveJournal::Record record;
      record.state = c.state;
      record.strOldFolder = PathText(gone1);
      record.strNewFolder = PathText(gone2);
      if (!c.emptyList) {
        MakeSampleArchive(gone1);
        record.list = BuildArchiveMoveList(PathText(gone1), PathText(gone2));
        fs::remove_all(gone1);
      }
      ASSERT_TRUE(CArchiveMoveJournal(Journal()).Write(record));
    } else {
      std::ofstream(platform::ToFsPath(Journal().str()), std::ios::binary) << c.text;
    }
    const std::string bytes = FilesUnder(m_root.path() / "Data")["ArchiveMove.jnl"];
    COptions started;
    const ARCHIVE_MOVE_RECOVERY recovery = Start(started);
    EXPECT_EQ(recovery.outcome, ARCHIVE_MOVE_RECOVERY::Outcome::SetAside);
    EXPECT_EQ(recovery.dwError, c.reason);
    EXPECT_EQ(recovery.strJournalPath, Journal());
    EXPECT_EQ(recovery.strSetAsidePath, Journal() + u".unusable");
    FolderFiles options = FilesUnder(m_root.path() / "Data");
    EXPECT_FALSE(options.count("ArchiveMove.jnl"));
    EXPECT_EQ(options["ArchiveMove.jnl.unusable"], bytes);
    fs::remove(m_root.path() / "Data" / "ArchiveMove.jnl.unusable");
    EXPECT_EQ(std::u16string(started.GetArchiveLocation()), std::u16string(PathText(Old())));
    COptions saved;
    ASSERT_TRUE(saved.LoadCustomOptions(Custom()));
    EXPECT_EQ(std::u16string(saved.GetArchiveLocation()), std::u16string(PathText(Old())));
    EXPECT_EQ(RegistryArchiveLocation(), registryBefore);
    FolderFiles there = FilesUnder(Old());
    for (const char* foreign : kForeignFiles) there.erase(foreign);
    EXPECT_TRUE(SameFiles(there, m_archive));
    EXPECT_FALSE(fs::exists(gone1));
    EXPECT_FALSE(fs::exists(gone2));
    ExpectArchiveWorks(Old());
    // The next start has nothing left to do.
    COptions again;
    EXPECT_EQ(Start(again).outcome, ARCHIVE_MOVE_RECOVERY::Outcome::None);
  }
}

TEST_F(CutMoveTest, FilesInNeitherFolderAreNamedNothingMovesAndTheJournalWaitsForThem) {
  // A move cut after its first files; then the user deletes the new folder, or renames the old
  // one. Neither folder can be whole: the start names what is missing, moves nothing and keeps
  // the journal, and once the files are back a start ends the move.
  const fs::path renamed = m_root.path() / "Old Archive 2";
  const struct {
    const char* what;
    bool deleteNew;  // else the old folder is renamed
  } cases[] = {{"the new folder deleted", true}, {"the old folder renamed", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshArchive();
    fs::remove_all(renamed);
    CutBeforeTheFourthFile();
    CArchiveMoveJournal::Record record;
    ASSERT_EQ(CArchiveMoveJournal(Journal()).Read(record), 1);
    // What the user's step takes away: the files that had moved, or those that had not.
    std::vector<CString> expectedMissing;
    for (size_t i = 0; i < record.list.vecSources.size(); ++i) {
      const bool moved = fs::exists(platform::ToFsPath(record.list.vecDestinations[i].str()));
      if (moved == c.deleteNew) expectedMissing.push_back(record.list.vecSources[i]);
    }
    ASSERT_FALSE(expectedMissing.empty());
    if (c.deleteNew) {
      fs::remove_all(New());
    } else {
      fs::rename(Old(), renamed);
    }
    const FolderFiles oldBefore = FilesUnder(Old()), newBefore = FilesUnder(New());
    COptions started;
    const ARCHIVE_MOVE_RECOVERY recovery = Start(started);
    EXPECT_EQ(recovery.outcome, ARCHIVE_MOVE_RECOVERY::Outcome::Incomplete);
    EXPECT_EQ(recovery.vecMissing, expectedMissing);
    EXPECT_EQ(recovery.strJournalPath, Journal());
    EXPECT_TRUE(fs::exists(platform::ToFsPath(Journal().str())));
    EXPECT_TRUE(SameFiles(FilesUnder(Old()), oldBefore));
    EXPECT_TRUE(SameFiles(FilesUnder(New()), newBefore));
    EXPECT_EQ(std::u16string(started.GetArchiveLocation()), std::u16string(PathText(Old())));
    if (c.deleteNew) {
      fs::remove(platform::ToFsPath(Journal().str()));
      continue;
    }
    // The old folder gets its name back: the next start undoes the move.
    fs::rename(renamed, Old());
    COptions later;
    EXPECT_EQ(Start(later).outcome, ARCHIVE_MOVE_RECOVERY::Outcome::Undone);
    ExpectWholeIn(Old(), New(), later);
  }
}

TEST_F(CutMoveTest, TheStartNamesTheRecordItSetAsideAndWhereItKeptItAndArchivesOn) {
  FreshArchive();
  std::ofstream(platform::ToFsPath(Journal().str()), std::ios::binary) << "unreadable";
  platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
  HMODULE hRes = LoadLibraryW(u"TamberAddInRes.dll");
  ASSERT_NE(hRes, nullptr);
  {
    platform::ComPtr<CConnect> connect(new CConnect());
    connect->m_hResourceModule = hRes;
    connect->m_strCustomOptionsPath = Custom();
    ASSERT_TRUE(connect->m_Options.LoadCustomOptions(Custom()));
    platform::ui::ScriptedUi ui(platform::ui::UiScript().Answer(IDOK));
    EXPECT_TRUE(connect->FinishArchiveMove());
    EXPECT_FALSE(connect->m_bArchiveSplit);
    connect->m_hResourceModule = nullptr;
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    const std::u16string text = ui.MessageBoxes()[0].text;
    const std::u16string journal = platform::ToFsPath(Journal().str()).u16string();
    for (const std::u16string& named : {journal + u", cannot be read: The data is invalid",
                                        journal + u".unusable", u"stays " + Old().u16string()})
      EXPECT_NE(text.find(named), std::u16string::npos) << CString(text).ToUtf8();
  }
  FreeLibrary(hRes);
}

TEST_F(CutMoveTest, TheJournalReadsBackEveryPathAsWritten) {
  CArchiveMoveJournal journal(Journal());
  CArchiveMoveJournal::Record written;
  written.state = CArchiveMoveJournal::State::Moved;
  written.strOldFolder = u"/home/me/Old \u00c4rchiv\nwith a line end";
  written.strNewFolder = u"D:\\New:1";
  written.list.vecSources = {u"/a/12:b", u""};
  written.list.vecDestinations = {u"/x/\u20ac", u"/y"};
  ASSERT_TRUE(journal.Write(written));
  CArchiveMoveJournal::Record read;
  ASSERT_EQ(journal.Read(read), 1);
  EXPECT_EQ(read.state, written.state);
  EXPECT_EQ(read.strOldFolder, written.strOldFolder);
  EXPECT_EQ(read.strNewFolder, written.strNewFolder);
  EXPECT_EQ(read.list.vecSources, written.list.vecSources);
  EXPECT_EQ(read.list.vecDestinations, written.list.vecDestinations);
  ASSERT_TRUE(journal.Remove());
  EXPECT_EQ(journal.Read(read), 0);
}

// A kill while the record was being written leaves the writer's temporary file beside it: once
// the move is over (its record removed) nothing of it stays; files of other names stay.
TEST_F(CutMoveTest, TheTemporaryFilesOfARecordCutOffWhileWrittenGoWithTheRecord) {
  CArchiveMoveJournal journal(Journal());
  CArchiveMoveJournal::Record written;
  written.strOldFolder = PathText(Old());
  written.strNewFolder = PathText(New());
  ASSERT_TRUE(journal.Write(written));
  const fs::path record = platform::ToFsPath(Journal().str());
  const fs::path folder = record.parent_path();
  const std::string name = record.filename().string();
  for (const std::string& leftover : {name + ".new", name + ".k3Xq9Z.new"})
    std::ofstream(folder / leftover) << "cut off";
  std::ofstream(folder / "notes.k3Xq9Z.new") << "another file's";
  ASSERT_TRUE(journal.Remove());
  EXPECT_FALSE(fs::exists(record));
  EXPECT_FALSE(fs::exists(folder / (name + ".new")));
  EXPECT_FALSE(fs::exists(folder / (name + ".k3Xq9Z.new")));
  EXPECT_TRUE(fs::exists(folder / "notes.k3Xq9Z.new"));
}

}  // namespace
}  // namespace addin::test
