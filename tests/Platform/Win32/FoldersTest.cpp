/*
 * Checks the folder and user-name calls against the real file system and the process's own
 * identity. The first two tests build a TestRoot before any folder is asked for, since the paths
 * they compare must come from that root and not from the user's home. Results arrive as UTF-16
 * buffers and are turned into file-system paths or CString values before they are compared.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Com/HResult.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/UserNames.h"
#include "tests/Support/TestRoot.h"

namespace {

TEST(FoldersTest, SpecialFoldersLieUnderTheTestRoot) {
  tamber::test::TestRoot root;
  for (int csidl :
       {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_PERSONAL, CSIDL_WINDOWS, CSIDL_PROGRAM_FILES}) {
    char16_t path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    auto folder = platform::ToFsPath(path);
    // rfind from position 0 can match only at the start, so this is a prefix test: the root must
    // begin the path, not merely occur in it.
    EXPECT_EQ(folder.string().rfind(root.path().string(), 0), 0u) << folder;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
  }
  char16_t path[MAX_PATH];
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7F, nullptr, 0, path), E_INVALIDARG);
  DWORD length = GetTempPathW(MAX_PATH, path);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(path[length - 1], u'/');
  // A buffer of 2 cannot hold the path, so the call returns the size it needs, terminator
  // included. That is one more than the length returned on success.
  EXPECT_EQ(GetTempPathW(2, path), length + 1);
}

TEST(FoldersTest, PrivateFoldersAreOwnedAndClosed) {
  tamber::test::TestRoot root;
  for (const auto& folder : {platform::PrivateTempFolder(), platform::RuntimeFolder()}) {
    ASSERT_FALSE(folder.empty());
    // lstat describes the entry itself, so a link standing in for the folder would not pass on the
    // strength of its target.
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
  }
  // A link in place of the folder is refused, not followed.
  auto trap = root.path() / "trap";
  std::filesystem::create_directory(root.path() / "elsewhere");
  std::filesystem::create_directory_symlink(root.path() / "elsewhere", trap);
  EXPECT_FALSE(platform::EnsurePrivateFolder(trap));
}

TEST(FoldersTest, UserNameHasTheHostUserForm) {
  char16_t user[256];
  DWORD size = 256;
  ASSERT_TRUE(GetUserNameW(user, &size));
  EXPECT_EQ(size, platform::StrLen16(user) + 1);
  // Room for one character fits only a terminator, so the call must fail rather than cut the name.
  ULONG full = 1;
  EXPECT_FALSE(GetUserNameExW(NameSamCompatible, user, &full));
  char16_t sam[512];
  full = 512;
  ASSERT_TRUE(GetUserNameExW(NameSamCompatible, sam, &full));
  CString text(sam);
  EXPECT_EQ(text, platform::ComputerName() + u"\\" + platform::UserName());
  EXPECT_GT(text.Find(u'\\'), 0);
}

}  // namespace
