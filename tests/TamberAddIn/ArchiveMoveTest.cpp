// Moving an archive's files between folders: the list of what moves, the double-zero-terminated
// path lists of the shell operation, and whole moves within one file system, across file systems
// and with a failure half-way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/ShellFileOperation.h"
#include "TamberAddIn/ArchiveMove.h"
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
  for (const char* required :
       {"Data/conf", "Data/GUID.dat", "Data/1", "Data/2", "Data/2-journal", "Data/Batch2.jnl",
        "Data/Batch3.jnl"})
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

}  // namespace
}  // namespace addin::test
