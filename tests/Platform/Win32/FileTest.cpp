/*
 * Exercises Win32-style file calls on real files under a test root, along with helpers for path
 * mapping, file identity, synced replacement and lock files. Fixture tests build Windows-style
 * paths with At for the Win32 calls, and use std::filesystem or stat to set up or inspect links
 * and permissions. A Win32 call is judged by its return value and often by GetLastError, which has
 * to be read before another such call can replace it. Many tests are sequences in which one step
 * leaves the files that the next one needs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/ExclusiveFileLock.h"
#include "Platform/Win32/FileHandle.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/FindFile.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/SyncedReplace.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/WinError.h"
#include "tests/Support/TestRoot.h"

namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
 protected:
  // A Windows-style path under the test root.
  CString At(const char16_t* relative) const {
    // The relative part is appended as given, so it may hold several levels, a mask or nothing;
    // u"" yields the root with a trailing backslash.
    return platform::FromFsPath(m_root.path()) + u"\\" + relative;
  }
  HANDLE Create(const CString& path, DWORD disposition,
                DWORD access = GENERIC_READ | GENERIC_WRITE) {
    return CreateFileW(path, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  void WriteText(const CString& path, const std::string& text) {
    // CREATE_ALWAYS lets a test rewrite a file it already has. A failed ASSERT returns from this
    // helper only; the calling test goes on.
    HANDLE file = Create(path, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    CloseHandle(file);
  }
  std::string ReadText(const CString& path) {
    HANDLE file = Create(path, OPEN_EXISTING, GENERIC_READ);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    // One read is made, so a text compared through this helper has to fit in 256 bytes.
    char buffer[256];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
  }

  tamber::test::TestRoot m_root;
};

TEST(FilePathTest, MapsSeparatorsAndDropsDrive) {
  EXPECT_EQ(platform::ToFsPath(u"C:\\data\\x.msg"), "/data/x.msg");
  EXPECT_EQ(platform::ToFsPath(u"location\\DOMAIN\\user\\Data\\1"), "location/DOMAIN/user/Data/1");
  EXPECT_EQ(platform::ToFsPath(u"/tmp/a\\b"), "/tmp/a/b");
  EXPECT_EQ(platform::ToFsPath(u"d:x"), "x");
  EXPECT_EQ(platform::FromFsPath(platform::ToFsPath(u"/tmp/Ünï")).ToUtf8(), "/tmp/Ünï");
}

TEST(FilePathTest, PathsShownToPeopleUseOnlySlashes) {
  const struct {
    const char16_t* path;
    const char16_t* shown;
  } cases[] = {
      {u"/home/u/Archive\\Data\\1", u"/home/u/Archive/Data/1"},
      {u"/home/u/Documents\\Name", u"/home/u/Documents/Name"},
      {u"C:\\A\\Data\\3", u"/A/Data/3"},
      {u"/already/plain", u"/already/plain"},
      {u"", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::DisplayPath(c.path).str(), c.shown) << platform::Utf16ToUtf8(c.path);
}

TEST_F(FileTest, CreateModesAndTheirErrorNumbers) {
  CString path = At(u"a.bin");
  // The order matters: the file is absent until the first CREATE_NEW makes it, and the later steps
  // find it there. CREATE_ALWAYS and OPEN_ALWAYS succeed and still leave ERROR_ALREADY_EXISTS,
  // which is how a caller learns that the file was there before.
  struct Step {
    DWORD disposition;
    bool opens;
    DWORD error;
  } steps[] = {
      {OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND},
      {TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND},
      {CREATE_NEW, true, ERROR_SUCCESS},
      {CREATE_NEW, false, ERROR_FILE_EXISTS},
      {CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS},
      {OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS},
      {OPEN_EXISTING, true, ERROR_SUCCESS},
      {TRUNCATE_EXISTING, true, ERROR_SUCCESS},
  };
  for (const auto& step : steps) {
    HANDLE file = Create(path, step.disposition);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, step.opens) << step.disposition;
    // Read before CloseHandle, which may set an error number of its own.
    EXPECT_EQ(GetLastError(), step.error) << step.disposition;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  EXPECT_EQ(Create(At(u"missing\\a.bin"), CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Create(platform::FromFsPath(m_root.path()), OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The file exists by now, so a missing file cannot be the cause; the unknown disposition is.
  EXPECT_EQ(Create(path, 99), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(FileTest, ReadsWritesSeeksAndSizes) {
  HANDLE file = Create(At(u"data.bin"), CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(file, "hello world", 11, &done, nullptr));
  EXPECT_EQ(done, 11u);
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(file, &size));
  EXPECT_EQ(size.QuadPart, 11);
  LARGE_INTEGER move{};
  move.QuadPart = 6;
  LARGE_INTEGER position{};
  ASSERT_TRUE(SetFilePointerEx(file, move, &position, FILE_BEGIN));
  char buffer[16] = {};
  // Only 5 bytes follow offset 6, so the 16-byte request succeeds with a short count. At the end
  // of the file a read still succeeds, with a count of 0.
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "world");
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(done, 0u);  // end of file
  move.QuadPart = -20;
  // The position is 11 after the reads, and 11 - 20 = -9 lies before the start of the file.
  EXPECT_FALSE(SetFilePointerEx(file, move, nullptr, FILE_CURRENT));
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  // SetEndOfFile cuts at the current position, so the seek to 5 comes first.
  EXPECT_EQ(SetFilePointer(file, 5, nullptr, FILE_BEGIN), 5u);
  EXPECT_TRUE(SetEndOfFile(file));
  // Starts non-zero so that the check below proves GetFileSize wrote the upper half.
  DWORD high = 1;
  EXPECT_EQ(GetFileSize(file, &high), 5u);
  EXPECT_EQ(high, 0u);
  EXPECT_TRUE(FlushFileBuffers(file));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReadFile(file, buffer, 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  HANDLE readOnly = Create(At(u"data.bin"), OPEN_EXISTING, GENERIC_READ);
  EXPECT_FALSE(WriteFile(readOnly, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(readOnly);
}

TEST_F(FileTest, NamedOperationsAndTheirErrorNumbers) {
  CString folder = At(u"sub");
  EXPECT_TRUE(CreateDirectoryW(folder, nullptr));
  EXPECT_FALSE(CreateDirectoryW(folder, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryW(At(u"no\\such"), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(folder) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);

  CString a = At(u"sub\\a.txt");
  CString b = At(u"sub\\b.txt");
  WriteText(a, "first");
  WriteText(b, "second");
  EXPECT_TRUE(PathFileExistsW(a));
  EXPECT_EQ(GetFileAttributesW(a), FILE_ATTRIBUTE_NORMAL);
  // TRUE forbids overwriting, so b keeps "second". The same clash is ERROR_FILE_EXISTS from
  // CopyFileW but ERROR_ALREADY_EXISTS from MoveFileExW.
  EXPECT_FALSE(CopyFileW(a, b, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(ReadText(b), "second");
  EXPECT_TRUE(CopyFileW(a, b, FALSE));
  EXPECT_EQ(ReadText(b), "first");
  EXPECT_FALSE(MoveFileExW(a, b, 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // After the copy both files hold "first"; new content in a is what shows that the move really
  // replaced b.
  WriteText(a, "third");
  EXPECT_TRUE(MoveFileExW(a, b, MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(PathFileExistsW(a));
  EXPECT_EQ(ReadText(b), "third");

  // The folder still holds b.txt. Once that is deleted below, the same call succeeds.
  EXPECT_FALSE(RemoveDirectoryW(folder));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(DeleteFileW(folder));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(DeleteFileW(b));
  EXPECT_FALSE(DeleteFileW(b));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileW(At(u"gone\\b.txt")));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(b), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(RemoveDirectoryW(folder));

  char16_t name[MAX_PATH];
  // Passing 0 asks for an unused name and creates the file, as the existence check confirms. Only
  // the first three characters of the prefix count, so the search below is for "msg" and not
  // "msgX".
  UINT number = GetTempFileNameW(At(u""), u"msgX", 0, name);
  ASSERT_NE(number, 0u);
  EXPECT_TRUE(PathFileExistsW(name));
  EXPECT_NE(CString(name).Find(u"msg"), -1);
  struct stat info {};
  // GetFileAttributesW does not show owner-only access, so the mode comes from stat; the mask
  // drops the file type bits.
  ASSERT_EQ(::stat(platform::ToFsPath(name).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ULARGE_INTEGER available{}, total{};
  EXPECT_TRUE(GetDiskFreeSpaceExW(At(u""), &available, &total, nullptr));
  EXPECT_GT(total.QuadPart, 0u);
}

TEST_F(FileTest, SameFileTellsOneFileReachedTwoWaysFromTwoFilesAlike) {
  WriteText(At(u"a"), "bytes");
  WriteText(At(u"copy"), "bytes");
  ASSERT_TRUE(CreateDirectoryW(At(u"dir"), nullptr));
  const fs::path root = m_root.path();
  fs::create_symlink(root / "a", root / "link");
  fs::create_hard_link(root / "a", root / "hard");
  fs::create_directory_symlink(root / "dir", root / "dirlink");
  fs::create_symlink(root / "missing", root / "dangling");
  // Files are matched by identity, not content: a symbolic or hard link to a is the same file, a
  // copy with equal bytes is not. Links inside a path are followed, so dirlink\..\dir\..\a comes
  // back to the root and then to a. A path that leads to no file does not match even itself.
  const struct {
    const char16_t* one;
    const char16_t* other;
    bool same;
  } cases[] = {
      {u"a", u"a", true},
      {u"a", u"link", true},
      {u"hard", u"a", true},
      {u"dirlink", u"dir", true},
      {u"dirlink\\..\\dir\\..\\a", u"a", true},
      {u"a", u"copy", false},
      {u"a", u"dir", false},
      {u"dangling", u"missing", false},
      {u"missing", u"missing", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.one).ToUtf8() + " and " + CString(c.other).ToUtf8());
    EXPECT_EQ(platform::SameFile(At(c.one), At(c.other)), c.same);
  }
}

TEST_F(FileTest, FindWalksMatchesInOrder) {
  for (const char16_t* name : {u"b.msg", u"A.MSG", u"c.txt", u"noext"}) WriteText(At(name), "x");
  // Masks ignore case, so *.msg finds A.MSG. In ?.* one character must be followed by a dot, which
  // fits ".." but not "noext", while *.* also takes a name without a dot.
  struct Case {
    const char16_t* mask;
    std::vector<std::string> expected;
  } cases[] = {
      {u"*.msg", {"A.MSG", "b.msg"}},
      {u"?.*", {"..", "A.MSG", "b.msg", "c.txt"}},
      {u"*.*", {".", "..", "A.MSG", "b.msg", "c.txt", "noext"}},
      {u"noext", {"noext"}},
  };
  for (const auto& c : cases) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(At(c.mask), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << CString(c.mask).ToUtf8();
    std::vector<std::string> names;
    // FindFirstFileW has already filled data with the first match, so the body runs before
    // FindNextFileW.
    do {
      names.push_back(CString(data.cFileName).ToUtf8());
    } while (FindNextFileW(find, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(find));
    EXPECT_EQ(names, c.expected) << CString(c.mask).ToUtf8();
  }
  WIN32_FIND_DATAW data{};
  EXPECT_EQ(FindFirstFileW(At(u"*.none"), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileW(At(u"nodir\\*"), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// A record replaced through ReplaceFileSynced is the new one whole, owner-only, with no temporary
// file beside it; a replacement that fails leaves the old record and no temporary file. The
// temporary file is the writer's own: one that another writer of the same record is filling (or
// one a kill left) is neither written into nor taken away.
TEST_F(FileTest, SyncedReplaceLeavesTheWholeOldOrNewRecordAndNoTemporaryFile) {
  namespace fs = std::filesystem;
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(m_root.path()))
      found.push_back(entry.path().filename().string());
    // directory_iterator promises no order, and the lists below are compared in sequence.
    std::sort(found.begin(), found.end());
    return found;
  };
  const fs::path record = m_root.path() / "record.jnl";
  const fs::path otherWriters = m_root.path() / "record.jnl.new";
  // The unnamed stream closes at the end of this statement, so the text is in the file before the
  // replacements start.
  std::ofstream(otherWriters) << "another writer's record, half written";
  ASSERT_EQ(platform::ReplaceFileSynced(record, "first"), 0);
  ASSERT_EQ(platform::ReplaceFileSynced(record, "second, longer"), 0);
  EXPECT_EQ(ReadText(platform::FromFsPath(record)), "second, longer");
  EXPECT_EQ(fs::status(record).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadText(platform::FromFsPath(otherWriters)), "another writer's record, half written");
  EXPECT_EQ(names(), (std::vector<std::string>{"record.jnl", "record.jnl.new"}));
  // A folder where the record should be: the rename fails.
  const fs::path folder = m_root.path() / "taken.jnl";
  fs::create_directories(folder / "inside");
  EXPECT_NE(platform::ReplaceFileSynced(folder, "third"), 0);
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  // Only the folder made above is new in the list, so the failed replacement took its temporary
  // file away.
  EXPECT_EQ(names(), (std::vector<std::string>{"record.jnl", "record.jnl.new", "taken.jnl"}));
  EXPECT_EQ(platform::ReplaceFileSynced(m_root.path() / "missing" / "record.jnl", "x"), ENOENT);
}

// The temporary files of synced replaces are known by their names, today's and the fixed name of
// earlier versions, and name the file they were written for.
TEST(SyncedReplaceTargetTest, TellsTheFileATemporaryNameWasWrittenFor) {
  // Two parts are dropped from "Batch.jnl.a1B2c3.new" but only ".new" from "Batch.jnl.new", which
  // must not shrink to "Batch". A bare ".new" has no target, as no name would be left.
  const struct {
    const char* name;
    std::optional<std::string> target;
  } cases[] = {
      {"Batch.jnl.a1B2c3.new", "Batch.jnl"}, {"Batch2.jnl.Zz9Yy8.new", "Batch2.jnl"},
      {"Batch.jnl.new", "Batch.jnl"},        {"Batch2.jnl.new", "Batch2.jnl"},
      {"Batch.jnl", std::nullopt},           {".new", std::nullopt},
      {"notes.txt", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::SyncedReplaceTarget(c.name), c.target) << c.name;
  }
}

// One holder of a lock file at a time: a second taker is told it is held elsewhere until the
// holder lets go, which removes the file; a lock in a folder that is not there cannot be taken.
TEST_F(FileTest, AnExclusiveLockFileHasOneHolderAtATimeAndGoesWithIt) {
  namespace fs = std::filesystem;
  using Result = platform::ExclusiveFileLock::Result;
  const fs::path file = m_root.path() / "Run.lock";
  // Both objects are in one process, so the exclusion has to hold between objects and not merely
  // between processes.
  platform::ExclusiveFileLock first(file), second(file);
  int error = 0;
  ASSERT_EQ(first.TryTake(error), Result::Taken);
  EXPECT_EQ(first.TryTake(error), Result::Taken);  // held already
  EXPECT_EQ(second.TryTake(error), Result::HeldElsewhere);
  EXPECT_FALSE(second.Held());
  first.Release();
  EXPECT_FALSE(fs::exists(file));
  // Release removed the file that second was refused on, so this attempt has to make a new one,
  // and a refused object must stay usable.
  ASSERT_EQ(second.TryTake(error), Result::Taken);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(first.TryTake(error), Result::HeldElsewhere);
  second.Release();
  ASSERT_EQ(first.TryTake(error), Result::Taken);
  first.Release();

  platform::ExclusiveFileLock nowhere(m_root.path() / "missing" / "Run.lock");
  // Failed is kept apart from HeldElsewhere: no other holder is involved, and error carries the
  // errno value of the cause.
  EXPECT_EQ(nowhere.TryTake(error), Result::Failed);
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
