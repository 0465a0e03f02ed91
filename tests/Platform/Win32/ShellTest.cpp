// The shell's pieces the add-in uses and the named mutexes between programs: moving files one by
// one to their own destinations (also across file systems), help files handed to the opener, and
// mutexes that are "there" exactly while a holder keeps them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/HtmlHelp.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/NamedMutex.h"
#include "Platform/Win32/ShellFileOperation.h"
#include "Platform/Win32/WinError.h"
#include "tests/Support/TestRoot.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text, so a missing file fails a comparison with the
// expected contents.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Builds the list form SHFileOperationW takes: each path ends in a null and one more null ends the
// list, so "a" and "b" become a, 0, b, 0, 0. The nulls are part of the string's length, which is
// why they are appended as characters.
std::u16string MultiString(const std::vector<fs::path>& paths) {
  std::u16string text;
  for (const auto& path : paths) {
    text += platform::FromFsPath(path).GetString();
    text += u'\0';
  }
  return text + u'\0';
}

// Pairs sources with destinations by position and returns the operation's error code, 0 for
// success. The default flags ask for one destination per source and for no questions.
int Move(const std::vector<fs::path>& from, const std::vector<fs::path>& to,
         WORD flags = FOF_MULTIDESTFILES | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR) {
  // The operation holds bare pointers into these strings, so they must live until the call
  // returns.
  std::u16string source = MultiString(from), target = MultiString(to);
  SHFILEOPSTRUCTW op;
  op.wFunc = FO_MOVE;
  op.pFrom = source.c_str();
  op.pTo = target.c_str();
  op.fFlags = flags;
  return SHFileOperationW(&op);
}

TEST(NamedMutexTest, AMutexIsThereExactlyWhileAHandleHoldsIt) {
  tamber::test::TestRoot root;
  const char16_t* name = u"{74946822-1922-4429-99D9-DDE6B21AC397}";
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, name), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE holder = CreateMutexW(nullptr, TRUE, name);
  ASSERT_NE(holder, nullptr);
  // Success has to clear the last error, which still held ERROR_FILE_NOT_FOUND from the failed
  // open above.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateMutexW(nullptr, TRUE, name);
  ASSERT_NE(second, nullptr);
  // The second create also returns a handle; only the last error tells a caller that the mutex was
  // there before.
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, name);
  EXPECT_NE(opened, nullptr);
  CloseHandle(opened);
  CloseHandle(second);  // did not hold it: the mutex stays
  EXPECT_NE(opened = OpenMutexW(SYNCHRONIZE, FALSE, name), nullptr);
  CloseHandle(opened);
  CloseHandle(holder);
  // The lock file stays behind, and means nothing without a holder.
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, name), nullptr);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"another name"), nullptr);
  EXPECT_EQ(CreateMutexW(nullptr, TRUE, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

class ShellFileOperationTest : public ::testing::Test {
 protected:
  // The fault hook outlives a test and may refer to its local variables, so it is cleared even
  // when an assertion ends the test early.
  void TearDown() override { platform::SetFileOperationFault(nullptr); }
  fs::path Make(const char* name, const std::string& bytes) {
    fs::path file = m_root.path() / name;
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the path is returned.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  tamber::test::TestRoot m_root;
};

TEST_F(ShellFileOperationTest, EachSourceMovesToItsOwnDestinationWithFoldersMade) {
  fs::path a = Make("old/a", "alpha"), b = Make("old/Data/b", "beta");
  fs::path to = m_root.path() / "new" / "deep";
  ASSERT_EQ(Move({a, b}, {to / "a", to / "Data" / "b"}), 0);
  EXPECT_EQ(Read(to / "a"), "alpha");
  EXPECT_EQ(Read(to / "Data" / "b"), "beta");
  EXPECT_FALSE(fs::exists(a) || fs::exists(b));
}

TEST_F(ShellFileOperationTest, AcrossFileSystemsTheFileArrivesWholeBeforeTheSourceGoes) {
  struct stat here {
  }, there{};
  // A plain rename cannot cross devices, so this case means something only if the two paths lie on
  // different ones.
  if (stat(m_root.path().c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 ||
      here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system";
  // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
  char pattern[] = "/dev/shm/tamber-shell-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fs::path other = pattern;
  std::string big(300000, 'x');
  fs::path a = Make("a", big);
  EXPECT_EQ(Move({a}, {other / "sub" / "a"}), 0);
  EXPECT_EQ(Read(other / "sub" / "a"), big);
  EXPECT_FALSE(fs::exists(a));
  struct stat info {};
  ASSERT_EQ(stat((other / "sub" / "a").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(other / "sub" / "a.tamber-move"));
  // This folder lies outside the test root, so it is removed here.
  fs::remove_all(other);
}

TEST_F(ShellFileOperationTest, ItStopsAtTheFirstFailureAndSaysWhy) {
  fs::path a = Make("a", "1"), b = Make("b", "2"), c = Make("c", "3");
  fs::path to = m_root.path() / "to";
  // Fails the second of three moves, so the test can tell apart what was done before, at and after
  // the failure.
  platform::SetFileOperationFault([&](const fs::path& source) { return source == b; });
  EXPECT_EQ(Move({a, b, c}, {to / "a", to / "b", to / "c"}), static_cast<int>(ERROR_WRITE_FAULT));
  EXPECT_TRUE(fs::exists(to / "a"));  // moved before the failure, left moved
  EXPECT_TRUE(fs::exists(b) && fs::exists(c));
  // The cases below use b as a source again and must fail for their own reasons, not through the
  // hook.
  platform::SetFileOperationFault(nullptr);

  const struct {
    const char* what;
    std::vector<fs::path> from, to;
    WORD flags;
    DWORD error;
  } refused[] = {
      {"a missing source",
       {m_root.path() / "none"},
       {to / "none"},
       FOF_MULTIDESTFILES,
       ERROR_FILE_NOT_FOUND},
      {"lists that do not pair", {b, c}, {to / "b"}, FOF_MULTIDESTFILES, ERROR_INVALID_PARAMETER},
      {"one destination for many", {b}, {to}, FOF_NOCONFIRMATION, ERROR_NOT_SUPPORTED},
  };
  // The sources must survive each refusal. With two sources and one destination, not even the pair
  // that would match is moved.
  for (const auto& r : refused) {
    EXPECT_EQ(Move(r.from, r.to, r.flags), static_cast<int>(r.error)) << r.what;
    EXPECT_TRUE(fs::exists(b) && fs::exists(c)) << r.what;
  }
}

TEST(HtmlHelpTest, AnExistingHelpFileGoesToTheOpenerAndAMissingOneFails) {
  tamber::test::TestRoot root;
  fs::path record = root.path() / "opened.txt";
  fs::path opener = root.path() / "opener";
  // The script writes to a temporary name and then renames it, so the record appears only when
  // complete and the wait below cannot read half a line.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << record.string() << ".tmp' && "
                        << "mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  setenv("TAMBER_OPENER", opener.c_str(), 1);
  std::ofstream(root.path() / "Help.chm") << "help";
  std::u16string help = platform::FromFsPath(root.path() / "Help.chm").GetString();
  // A made-up window value, used only to see that success hands the owner back.
  HWND owner = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234));
  // The topic after "::" is not part of the file's name: the record at the end holds the path of
  // Help.chm alone.
  EXPECT_EQ(HtmlHelpW(owner, (help + u"::/topics/start.htm").c_str(), HH_DISPLAY_TOPIC, 0), owner);
  EXPECT_EQ(HtmlHelpW(nullptr, u"C:\\Program Files\\Tamber\\Missing.chm", HH_DISPLAY_TOPIC, 0),
            nullptr);
  EXPECT_EQ(HtmlHelpW(owner, help.c_str(), 0x000F, 0), nullptr);  // another command
  // The opener runs on its own, so its record may come later. The wait is at most 3000 times 10
  // ms, about 30 seconds; after that Read gives empty text and the comparison fails.
  for (int i = 0; i < 3000 && !fs::exists(record); ++i) usleep(10000);
  EXPECT_EQ(Read(record), (root.path() / "Help.chm").string() + "\n");
  unsetenv("TAMBER_OPENER");
}

}  // namespace
