// kill -9 of a process that moves the archive through the location dialog, at several moments of
// the move, then a start of the mail-client host with the add-in: the archive is whole in one
// folder, the options and the registry name that folder, and the user is told what happened.
// The moving process is this test program again, started for the one test below that only runs
// in it (TAMBER_TEST_MOVE_KILL_AT set).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Common/Options/COptions.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/ShellFileOperation.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/ChangeArchiveLocationDlg.h"
#include "tests/TamberAddIn/HostProcess.h"
#include "tests/TamberAddIn/InstalledAddIn.h"
#include "tests/TamberAddIn/ProgramStandIns.h"
#include "tests/TamberAddIn/SampleArchive.h"

extern char** environ;

namespace addin::test {
namespace {

namespace fs = std::filesystem;

constexpr int IDC_NEW_FOLDER = 1062;
constexpr char kKillAt[] = "TAMBER_TEST_MOVE_KILL_AT";
constexpr char kNewFolder[] = "TAMBER_TEST_MOVE_TO";

CString PathText(const fs::path& path) { return platform::FromFsPath(path); }

fs::path OptionsFolder(const fs::path& root) {
  return root / "AppData/Roaming/Brindlewick/Tamber Archive for Outlook 2/Data";
}

// In the moving process: the add-in's options as the user left them, the location dialog with
// the new folder typed and OK pressed, and SIGKILL just before the file |killAt| (from 1) moves.
TEST(ArchiveMoveKilledProcess, MovesUntilKilled) {
  const char* killAt = std::getenv(kKillAt);
  if (killAt == nullptr) GTEST_SKIP() << "runs only as the process that is killed";
  const fs::path root = std::getenv("TAMBER_ROOT");
  platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
  HMODULE hRes = LoadLibraryW(u"TamberAddInRes.dll");
  ASSERT_NE(hRes, nullptr);
  platform::ComPtr<CConnect> connect(new CConnect());
  connect->m_strCustomOptionsPath = PathText(OptionsFolder(root) / "cusoptions.xml");
  connect->m_strUserOptionsPath = PathText(OptionsFolder(root) / "usroptions.vqx");
  ASSERT_TRUE(connect->m_Options.LoadCustomOptions(connect->m_strCustomOptionsPath));
  connect->m_strArchiveLocation = connect->m_Options.GetArchiveLocation();
  connect->m_strModulePath = PathText(root / "Program");
  COptions live;
  live.SetArchiveLocation(connect->m_Options.GetArchiveLocation());
  const int nKillAt = std::atoi(killAt);
  int moves = 0;
  platform::SetFileOperationFault([&](const fs::path&) {
    if (++moves == nKillAt) raise(SIGKILL);
    return false;
  });
  platform::ui::ScriptedUi ui(
      platform::ui::UiScript()
          .Type(IDC_NEW_FOLDER, PathText(std::getenv(kNewFolder)).GetString())
          .Click(IDOK));
  EXPECT_EQ(ShowChangeArchiveLocationDlg(hRes, nullptr, &live), IDOK);
  ADD_FAILURE() << "the move was not killed";
}

class ArchiveMoveKillTest : public storage::test::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    COptions options;
    options.SetArchiveLocation(PathText(Old()));
    std::ostringstream out, err;
    tamber::test::PrepareInstalledAddIn(m_root.path(), Profile(), options, out, err);
  }
  fs::path Old() const { return m_root.path() / "Old Archive"; }
  fs::path New() const { return m_root.path() / "New Archive"; }
  fs::path Profile() const { return m_root.path() / "profile"; }
  // What the host's start showed the user (its message boxes).
  std::string Shown() const {
    std::ifstream err(m_root.path() / "host.err");
    std::stringstream shown;
    shown << err.rdbuf();
    return shown.str();
  }

  // Runs the moving process; true when it ended by SIGKILL.
  bool MoveKilledAt(int killAt) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "--gtest_filter=ArchiveMoveKilledProcess.*"};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.push_back(std::string(kKillAt) + "=" + std::to_string(killAt));
    env.push_back(std::string(kNewFolder) + "=" + New().string());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
};

TEST_F(ArchiveMoveKillTest, AStartAfterAKillFindsTheArchiveWholeWhereTheOptionsPoint) {
  const size_t files = MakeSampleArchive(Old()).size();
  for (int killAt : {1, 3, static_cast<int>(files)}) {
    SCOPED_TRACE("killed before file " + std::to_string(killAt) + " of " + std::to_string(files));
    fs::remove_all(Old());
    fs::remove_all(New());
    const FolderFiles archive = MakeSampleArchive(Old());
    ASSERT_TRUE(MoveKilledAt(killAt));

    tamber::test::HostProcess host(m_root.path());
    fs::remove(m_root.path() / "host.err");
    EXPECT_EQ(host.Run({"--profile", Profile().string(), "run", "--exit-when-idle"}), 0)
        << host.Output();

    COptions saved;
    ASSERT_TRUE(saved.LoadCustomOptions(PathText(OptionsFolder(m_root.path()) / "cusoptions.xml")));
    const fs::path whole = platform::ToFsPath(saved.GetArchiveLocation().str());
    EXPECT_EQ(RegistryArchiveLocation(), whole.u16string());
    const fs::path other = whole == Old() ? New() : Old();
    ASSERT_TRUE(whole == Old() || whole == New()) << whole;
    // Every file of the archive where the options point, none of it in the other folder.
    FolderFiles there = FilesUnder(whole), left = FilesUnder(other);
    for (const auto& [name, bytes] : archive) {
      EXPECT_TRUE(there.count(name)) << name << " is not in " << whole;
      EXPECT_FALSE(left.count(name)) << name << " was left in " << other;
    }
    ExpectArchiveWorks(whole);
    const std::string shown = Shown();
    EXPECT_NE(shown.find("The move of the archive from " + Old().string() + " to " +
                         New().string() + " was cut off"),
              std::string::npos)
        << shown;
  }
}

TEST_F(ArchiveMoveKillTest, AStartAfterAKillAndALinkBetweenTheFoldersKeepsTheArchiveWhole) {
  // Killed after its first files had moved; then the user gathers the archive in one folder and
  // makes the other one a link to it. Both folders are one: the start moves and removes nothing,
  // says the move is undone, and no error stops the runs.
  const struct {
    const char* what;
    bool newIsLink;  // else the old folder is the link
  } cases[] = {{"the new folder a link to the old", true},
               {"the old folder a link to the new", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Old());
    fs::remove_all(New());
    const FolderFiles archive = MakeSampleArchive(Old());
    ASSERT_TRUE(MoveKilledAt(3));
    if (c.newIsLink) {
      GatherIntoAndLink(New(), Old());
    } else {
      GatherIntoAndLink(Old(), New());
    }

    tamber::test::HostProcess host(m_root.path());
    fs::remove(m_root.path() / "host.err");
    EXPECT_EQ(host.Run({"--profile", Profile().string(), "run", "--exit-when-idle"}), 0)
        << host.Output();

    const std::string shown = Shown();
    EXPECT_NE(
        shown.find("was cut off. It has been undone: the archive is whole in " + Old().string()),
        std::string::npos)
        << shown;
    EXPECT_FALSE(fs::exists(OptionsFolder(m_root.path()) / "ArchiveMove.jnl"));
    COptions saved;
    ASSERT_TRUE(saved.LoadCustomOptions(PathText(OptionsFolder(m_root.path()) / "cusoptions.xml")));
    EXPECT_EQ(std::u16string(saved.GetArchiveLocation()), Old().u16string());
    EXPECT_EQ(RegistryArchiveLocation(), Old().u16string());
    EXPECT_TRUE(fs::is_symlink(c.newIsLink ? New() : Old()));
    const FolderFiles there = FilesUnder(Old());
    for (const auto& [name, bytes] : archive) {
      EXPECT_TRUE(there.count(name)) << name << " is not in " << Old();
    }
    ExpectArchiveWorks(Old());
  }
}

TEST_F(ArchiveMoveKillTest, FilesGoneAfterAKillAreNamedAtTheStartAndNoRunMakesANewArchive) {
  // Killed after its first files had moved; then the user deletes the new folder.
  MakeSampleArchive(Old());
  ASSERT_TRUE(MoveKilledAt(3));
  ASSERT_FALSE(FilesUnder(New()).empty());
  fs::remove_all(New());
  const FolderFiles left = FilesUnder(Old());

  tamber::test::HostProcess host(m_root.path());
  fs::remove(m_root.path() / "host.err");
  // The box carries the error icon: the host ends with 3.
  EXPECT_EQ(host.Run({"--profile", Profile().string(), "run", "--press", "Archive Now",
                      "--exit-when-idle"}),
            3)
      << host.Output();

  const std::string shown = Shown();
  EXPECT_NE(shown.find("these files of it are in neither folder"), std::string::npos) << shown;
  const fs::path journal = OptionsFolder(m_root.path()) / "ArchiveMove.jnl";
  EXPECT_NE(shown.find(journal.string()), std::string::npos) << shown;
  EXPECT_TRUE(fs::exists(journal));
  // Nothing was made anew in the old folder, and the options still name it.
  EXPECT_TRUE(SameFiles(FilesUnder(Old()), left));
  EXPECT_FALSE(fs::exists(New()));
  COptions saved;
  ASSERT_TRUE(saved.LoadCustomOptions(PathText(OptionsFolder(m_root.path()) / "cusoptions.xml")));
  EXPECT_EQ(std::u16string(saved.GetArchiveLocation()), Old().u16string());
  EXPECT_EQ(RegistryArchiveLocation(), Old().u16string());
}

}  // namespace
}  // namespace addin::test
