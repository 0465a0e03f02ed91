// Folder creation and the deletion helpers, which must never leave the folder they were given.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BWTestFiles.h"
#include "Global_DLL/BWGlobalMFC/BWFolderFiles.h"
#include "tests/Support/TestRoot.h"
#include "tests/Support/Unprivileged.h"

using namespace BWGlobalMFC;
using bwtest::Text;
using bwtest::WriteBytes;
namespace fs = std::filesystem;

namespace {

// Checks creating, emptying, copying, measuring and renaming on real folders, with most of the
// weight on deletion that must stay inside the folder it was given. Each test works in a "work"
// folder below its own root, so a neighbour such as "outside" can show damage beyond it. Read-only
// files are imitated by taking away the owner's write permission. The result codes differ between
// the helpers: BWCreateFolder returns 0 for success, while BWEnsureFolderIsCreated and
// BWCopyFolder return 1. root must be declared before base, which is built from it.
class FolderFiles : public ::testing::Test {
 protected:
  tamber::test::TestRoot root;
  fs::path base = root.path() / "work";
  void SetUp() override { fs::create_directories(base); }
};

}  // namespace

TEST_F(FolderFiles, CreateFolderMakesEveryLevelAndLeavesTheCurrentFolder) {
  fs::path before = fs::current_path();
  struct Case {
    std::string relative;
    int result;
  };
  // The rows depend on their order, because the folders stay between them: the first makes a/b/c,
  // so the second finds it and gets -1, and so does "a", made on the way as a parent.
  const Case cases[] = {{"a/b/c", 0}, {"a/b/c", -1}, {"a/b/d/", 0}, {"a", -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(BWCreateFolder(Text(base / c.relative)), c.result) << c.relative;
    EXPECT_TRUE(fs::is_directory(base / c.relative)) << c.relative;
  }
  CString backslashed = Text(base) + u"\\x\\y";
  EXPECT_EQ(BWCreateFolder(backslashed), 0);
  EXPECT_TRUE(fs::is_directory(base / "x" / "y"));
  EXPECT_EQ(fs::current_path(), before);
  // The last part is a file name here, so the folder to be made is p/q.
  EXPECT_EQ(BWEnsureFolderIsCreated(Text(base / "p" / "q" / "file.txt"), FALSE), 1);
  EXPECT_TRUE(fs::is_directory(base / "p" / "q"));
  WriteBytes(base / "plain", "x");
  // "plain" is a file, so nothing can be created below it.
  EXPECT_EQ(BWEnsureFolderIsCreated(Text(base / "plain" / "sub"), TRUE), 0);
}

TEST_F(FolderFiles, ReadOnlyFilesGoOnlyWhenAttributesMayBeCleared) {
  fs::path file = base / ".hidden-readonly";
  WriteBytes(file, "x");
  // On POSIX systems deleting a file needs write permission on its folder, not on the file. The
  // refusal below therefore has to come from a check in BWDeleteFileEx itself.
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_FALSE(BWDeleteFileEx(Text(file), FALSE));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(BWDeleteFileEx(Text(file), TRUE));
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(FolderFiles, EmptyDirectoryRemovesLinksNeverTheirTargets) {
  fs::path outside = root.path() / "outside";
  WriteBytes(outside / "keep.txt", "precious");
  WriteBytes(outside / "deep" / "keep2.txt", "precious");
  fs::path folder = base / "victim";
  WriteBytes(folder / "a.txt", "a");
  WriteBytes(folder / "sub" / "b.txt", "b");
  fs::create_directory_symlink(outside, folder / "dirlink");
  fs::create_directory_symlink(outside, folder / "sub" / "nested-link");
  fs::create_symlink(outside / "keep.txt", folder / "filelink");
  // This link leads from victim to base, its own parent. Following it would empty the whole work
  // folder, which is why base is checked at the end.
  fs::create_directory_symlink("..", folder / "up");

  EXPECT_TRUE(BWEmptyDirectory(Text(folder), TRUE, TRUE, TRUE));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(bwtest::ReadBytes(outside / "keep.txt"), "precious");
  EXPECT_EQ(bwtest::ReadBytes(outside / "deep" / "keep2.txt"), "precious");
  EXPECT_TRUE(fs::exists(base));
}

TEST_F(FolderFiles, EmptyDirectoryGivenALinkLeavesTheTargetAlone) {
  fs::path outside = root.path() / "outside";
  WriteBytes(outside / "keep.txt", "precious");
  fs::create_directory_symlink(outside, base / "link");
  // A link is not a folder to empty, so the call fails when the folder itself is to stay. When it
  // is to go as well, the link is removed and the target keeps its file.
  EXPECT_FALSE(BWEmptyDirectory(Text(base / "link"), TRUE, TRUE, FALSE));
  EXPECT_TRUE(BWEmptyDirectory(Text(base / "link"), TRUE, TRUE, TRUE));
  // symlink_status looks at the link itself, so a link left behind would be noticed even if its
  // target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(base / "link")));
  EXPECT_EQ(bwtest::ReadBytes(outside / "keep.txt"), "precious");
}

TEST_F(FolderFiles, EmptyDirectoryResults) {
  struct Case {
    const char* name;
    BOOL recursive;
    BOOL removeFolder;
    BOOL result;
    bool folderLeft;
    bool subfolderLeft;
  };
  // In the second row a.txt is deleted but "sub" stays, so the folder is not empty and cannot be
  // removed: the result is FALSE although part of the work is done.
  const Case cases[] = {
      {"files only, keep folder", FALSE, FALSE, TRUE, true, true},
      {"files only, remove folder with a subfolder left", FALSE, TRUE, FALSE, true, true},
      {"recursive, keep folder", TRUE, FALSE, TRUE, true, false},
      {"recursive, remove folder", TRUE, TRUE, TRUE, false, false},
  };
  for (const Case& c : cases) {
    fs::path folder = base / "case";
    // Rows leave different remains behind, so each starts from a rebuilt folder.
    fs::remove_all(folder);
    WriteBytes(folder / "a.txt", "a");
    WriteBytes(folder / "sub" / "b.txt", "b");
    EXPECT_EQ(BWEmptyDirectory(Text(folder), FALSE, c.recursive, c.removeFolder), c.result)
        << c.name;
    EXPECT_FALSE(fs::exists(folder / "a.txt")) << c.name;
    EXPECT_EQ(fs::exists(folder), c.folderLeft) << c.name;
    EXPECT_EQ(fs::exists(folder / "sub"), c.subfolderLeft) << c.name;
  }
  EXPECT_FALSE(BWEmptyDirectory(Text(base / "missing"), FALSE, TRUE, FALSE));
}

TEST_F(FolderFiles, EmptyDirectoryReportsAReadOnlyFileItMayNotClear) {
  fs::path folder = base / "kept";
  WriteBytes(folder / "sub" / "locked.txt", "a");
  // The locked file sits one level down, so its failure has to travel up through the recursion to
  // the result.
  fs::permissions(folder / "sub" / "locked.txt", fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_FALSE(BWEmptyDirectory(Text(folder), FALSE, TRUE, TRUE));
  EXPECT_TRUE(fs::exists(folder / "sub" / "locked.txt"));
  EXPECT_TRUE(BWEmptyDirectory(Text(folder), TRUE, TRUE, TRUE));
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(FolderFiles, EmptyDirectoryReportsAFileItCouldNotDelete) {
  // Root ignores permission bits, so the deletion would succeed there; the body needs an ordinary
  // user.
  tamber::test::AsUnprivilegedUser(root.path(), [&] {
    fs::path folder = base / "locked";
    WriteBytes(folder / "sub" / "a.txt", "a");
    // Here the folder loses its write permission, not the file, so the system itself refuses the
    // deletion.
    fs::permissions(folder / "sub", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_FALSE(BWEmptyDirectory(Text(folder), FALSE, TRUE, FALSE));
    EXPECT_TRUE(fs::exists(folder / "sub" / "a.txt"));
    // Write permission comes back so that the tree can be removed afterwards.
    fs::permissions(folder / "sub", fs::perms::owner_write, fs::perm_options::add);
  });
}

TEST_F(FolderFiles, CopyFolderReportsFailuresAndRefusesToCopyIntoItself) {
  WriteBytes(base / "src" / "a.txt", "a");
  WriteBytes(base / "src" / "sub" / "b.txt", "b");
  EXPECT_EQ(BWCopyFolder(Text(base / "src"), Text(base / "dst"), TRUE), 1);
  EXPECT_EQ(bwtest::ReadBytes(base / "dst" / "sub" / "b.txt"), "b");
  // The target lies inside the source, so a copy could meet its own output. The refusal has to
  // come before "inner" is created.
  EXPECT_EQ(BWCopyFolder(Text(base / "src"), Text(base / "src" / "inner"), TRUE), 0);
  EXPECT_FALSE(fs::exists(base / "src" / "inner"));
  EXPECT_EQ(BWCopyFolder(Text(base / "missing"), Text(base / "dst2"), TRUE), 0);
}

TEST_F(FolderFiles, SizesDatesAndRenames) {
  WriteBytes(base / "f.bin", std::string(1234, 'x'));
  LONGLONG lastWrite = 0;
  EXPECT_EQ(BWGetFileSizeDate(Text(base / "f.bin"), lastWrite), 1234u);
  EXPECT_GT(lastWrite, 0);
  // 77 is a marker: a missing file gives size 0 and must not touch the date.
  LONGLONG untouched = 77;
  EXPECT_EQ(BWGetFileSizeDate(Text(base / "none"), untouched), 0u);
  EXPECT_EQ(untouched, 77);
  EXPECT_EQ(BWGetFileSize(Text(base / "f.bin")), 1234u);
  EXPECT_TRUE(BWRenameFile(Text(base / "f.bin"), Text(base / "g.bin")));
  // The first rename moved f.bin away, so the same source no longer exists.
  EXPECT_FALSE(BWRenameFile(Text(base / "f.bin"), Text(base / "h.bin")));
  // The folder need not exist yet for its free space to be asked.
  EXPECT_GT(GetDiskFreeSpaceEx1(Text(base / "not" / "yet"), TRUE), 0u);
}
