/*
 * Exercises the utility calls that reach the file system and the registry: temporary and special
 * folders, the stored install path, and creating, listing and emptying folders. Each test first
 * makes a TestRoot and builds its real folders below root.path(). Paths cross between CString and
 * std::filesystem through FromFsPath and ToFsPath, so a result can be checked on disk and not only
 * as text. The two registry tests share one key and start by expecting no entry there, so they
 * depend on no value being left over from an earlier test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Common/Utility/CUtility.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/WinError.h"
#include "tests/Support/TestRoot.h"

namespace fs = std::filesystem;

namespace {

// Must be the key that GetModulePathFromRegistry reads: StorePath writes here directly, so with
// another name its cases would find no entry.
constexpr const char16_t* kAppPathsKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tamber Archive for Outlook 2";

// Stores the bytes as they are under REG_SZ, so a case can hold a value with no terminator or half
// a character. A failed ASSERT leaves only this helper; the calling test runs on to its own
// checks.
void StorePath(const std::vector<BYTE>& bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAppPathsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            0);
  ASSERT_EQ(RegSetValueExW(key, u"Path", 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())),
            0);
  RegCloseKey(key);
}

// Low byte first, as the registry holds UTF-16 text: '/' (0x002F) becomes 2F 00. No terminator is
// added, so a case that wants one puts it in the text.
std::vector<BYTE> Utf16Bytes(std::u16string_view text) {
  std::vector<BYTE> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  return bytes;
}

TEST(CUtilityPlatform, TempFolderIsPrivateAndEndsInASeparator) {
  tamber::test::TestRoot root;
  const CString folder = CUtility::GetTempFolder();
  ASSERT_FALSE(folder.IsEmpty());
  EXPECT_EQ(folder.Right(1), CString(u"/"));
  const fs::path path = platform::ToFsPath(folder.str());
  // canonical throws for a missing path and resolves links, so this also shows that the folder
  // exists and compares real locations, not spellings.
  EXPECT_EQ(fs::canonical(path), fs::canonical(root.path() / "tmp"));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits; 0700 leaves the owner full access and group and others
  // none.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The stored value is read as far as it really goes and always ends in a terminator of ours.
TEST(CUtilityPlatform, ModulePathFromRegistry) {
  tamber::test::TestRoot root;
  CString path(u"unchanged");
  // With no entry the call fails and must leave the caller's text alone.
  EXPECT_FALSE(CUtility::GetModulePathFromRegistry(path));
  EXPECT_EQ(path, CString(u"unchanged"));

  struct Case {
    const char* name;
    std::vector<BYTE> stored;
    const char16_t* path;
  };
  // 11 characters give 22 bytes and the extra one makes 23; the half character at the end must be
  // ignored.
  std::vector<BYTE> odd = Utf16Bytes(u"/opt/tamber");
  odd.push_back('x');
  // The explicit length is needed because a plain pointer would stop at the first terminator: 11
  // characters, the terminator and 4 more make 16.
  std::vector<BYTE> terminated = Utf16Bytes(std::u16string(u"/opt/tamber\0junk", 16));
  for (const Case& c :
       {Case{"with terminator", Utf16Bytes(std::u16string(u"/opt/tamber\0", 12)), u"/opt/tamber"},
        Case{"without terminator", Utf16Bytes(u"/opt/tamber"), u"/opt/tamber"},
        Case{"odd byte count", odd, u"/opt/tamber"},
        Case{"text after the terminator", terminated, u"/opt/tamber"}, Case{"empty", {}, u""}}) {
    SCOPED_TRACE(c.name);
    StorePath(c.stored);
    // The same variable serves all cases, so the empty value has to overwrite the path left by the
    // case before it.
    ASSERT_TRUE(CUtility::GetModulePathFromRegistry(path));
    EXPECT_EQ(path, CString(c.path));
  }
}

// An installation names its folder; removing an installation takes the entry away only when it
// names that installation's folder.
TEST(CUtilityPlatform, InstallFolderEntryIsWrittenAndRemovedOnlyForItsOwnFolder) {
  tamber::test::TestRoot root;
  EXPECT_TRUE(CUtility::RemoveModulePathFromRegistry(u"/opt/tamber"));  // none: nothing to do
  ASSERT_TRUE(CUtility::SetModulePathInRegistry(u"/opt/tamber", u"/opt/tamber\\Tray.exe"));
  CString path;
  ASSERT_TRUE(CUtility::GetModulePathFromRegistry(path));
  EXPECT_EQ(path, CString(u"/opt/tamber"));

  // TRUE here does not mean that something was removed: a foreign folder also succeeds and leaves
  // the entry, so the entry is read back.
  EXPECT_TRUE(CUtility::RemoveModulePathFromRegistry(u"/elsewhere"));
  ASSERT_TRUE(CUtility::GetModulePathFromRegistry(path));
  EXPECT_EQ(path, CString(u"/opt/tamber"));
  EXPECT_TRUE(CUtility::RemoveModulePathFromRegistry(u"/opt/tamber"));
  EXPECT_FALSE(CUtility::GetModulePathFromRegistry(path));
}

TEST(CUtilityPlatform, SpecialFolders) {
  tamber::test::TestRoot root;
  const CString appData = CUtility::GetSpecialFolderPath(CSIDL_APPDATA);
  ASSERT_FALSE(appData.IsEmpty());
  EXPECT_TRUE(fs::is_directory(platform::ToFsPath(appData.str())));  // created when missing
  const CString windows = CUtility::GetSpecialFolderPath(CSIDL_WINDOWS);
  ASSERT_FALSE(windows.IsEmpty());
  EXPECT_FALSE(fs::exists(platform::ToFsPath(windows.str())));  // never created
  // For an id without a folder the caller gets an empty path.
  EXPECT_TRUE(CUtility::GetSpecialFolderPath(0x7F).IsEmpty());
}

TEST(CUtilityPlatform, DeleteFolderContentsEmptiesOnlyAnAbsoluteFolder) {
  tamber::test::TestRoot root;
  const fs::path folder = root.path() / "work";
  const fs::path outside = root.path() / "outside";
  fs::create_directories(folder / "sub");
  fs::create_directories(outside);
  std::ofstream(folder / "a.txt") << "a";
  std::ofstream(folder / "sub" / "b.txt") << "b";
  std::ofstream(outside / "keep.txt") << "k";
  fs::create_directory_symlink(outside, folder / "link");

  // Empty and relative names, and different spellings of a root. "/.." is absolute and longer than
  // a root but still resolves to it, so testing for a bare separator would not be enough.
  for (const char16_t* refused : {u"", u"work", u"\\", u"/", u"C:\\", u"/.."}) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(refused)));
    EXPECT_EQ(CUtility::DeleteFolderContents(nullptr, refused), 0);
  }
  EXPECT_EQ(CUtility::DeleteFolderContents(nullptr, nullptr), 0);
  EXPECT_EQ(CUtility::DeleteFolderContents(nullptr, platform::FromFsPath(root.path() / "none")), 0);

  ASSERT_EQ(CUtility::DeleteFolderContents(nullptr, platform::FromFsPath(folder)), 1);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));  // a link is removed, not followed
}

TEST(CUtilityPlatform, NumberedFilesStopAtTheFirstGap) {
  tamber::test::TestRoot root;
  const fs::path data = root.path() / "Archive" / "Data";
  const CString archive = platform::FromFsPath(root.path()) + u"\\Archive";
  // Neither Archive nor Data exists yet, so this needs both levels created in one call.
  CUtility::CreateDir(archive + u"\\Data");
  ASSERT_TRUE(fs::is_directory(data));
  // 3 is missing, so 4 is not reached, and "conf" is no number: two files remain.
  for (const char* name : {"1", "2", "4", "conf"}) std::ofstream(data / name) << "x";
  std::vector<CString> files;
  CUtility::GetArchiveDataFiles(archive, files);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1], archive + u"\\Data\\2");
}

TEST(CUtilityPlatformTest, CreateDirSaysWhetherTheFolderIsThereAndWhyNot) {
  tamber::test::TestRoot root;
  std::ofstream(root.path() / "file.txt") << "x";
  const CString base = platform::FromFsPath(root.path());
  // The rows run in order: the second relies on the folders that the first one made. A file as a
  // parent and a file at the final name give different errors, and an existing folder counts as
  // success while an existing file does not.
  const struct {
    const char16_t* folder;
    BOOL made;
    DWORD error;
  } cases[] = {{u"\\New\\Deep\\Folder", TRUE, 0},
               {u"\\New\\Deep", TRUE, 0},  // already there
               {u"\\file.txt\\Archive", FALSE, ERROR_PATH_NOT_FOUND},
               {u"\\file.txt", FALSE, ERROR_ALREADY_EXISTS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.folder).ToUtf8());
    // Cleared so that a code left by an earlier call cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(CUtility::CreateDir(base + c.folder), c.made);
    if (!c.made) {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  EXPECT_TRUE(fs::is_directory(root.path() / "New" / "Deep" / "Folder"));
}

}  // namespace
