// Whole files of the store and of exports: only regular files are read (never blocking on a
// FIFO), nothing is written through a link or over a file that is to be kept, a failed write
// leaves no temporary, and the modes are private whatever the umask asks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "Platform/Mapi/WholeFile.h"
#include "tests/Support/TestRoot.h"

namespace platform::mapi {
namespace {
namespace fs = std::filesystem;

// Each test works in a directory of its own and checks what is on disk with plain streams and
// lstat, independently of the functions under test. Reads run through a table of file kinds,
// writes meet a file to keep, a dangling link, a new name and a very long one, and the last test
// repeats file and folder creation under different umasks. An empty error_code in a table or a
// comparison means success.
class WholeFileTest : public ::testing::Test {
 protected:
  static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
  static std::string Read(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // lstat looks at the entry itself, so a link is not followed. The mask drops the file type and
  // keeps the permission bits. A missing entry leaves the zeroed struct and gives 0, which matches
  // none of the expected modes.
  static unsigned Mode(const fs::path& file) {
    struct stat info {};
    ::lstat(file.c_str(), &info);
    return info.st_mode & 07777;
  }
  // A default-constructed iterator is the end. Links count as entries, and subfolders are not
  // entered.
  std::size_t EntriesIn(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
  }
  // Must stay above dir, which is initialised from root.path().
  tamber::test::TestRoot root;
  fs::path dir = root.path();
};

TEST_F(WholeFileTest, ReadsOnlyRegularFiles) {
  Write(dir / "plain", "text");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "plain", dir / "link");
  fs::create_directory(dir / "folder");
  struct Case {
    fs::path file;
    bool followLinks;
    std::error_code expected;
  };
  // The link appears twice, so followLinks alone decides between its target's text and an error.
  // Nobody opens the FIFO for writing, so an ordinary blocking open would hang here, and /dev/zero
  // has no end to read up to.
  const Case cases[] = {
      {dir / "plain", false, {}},
      {dir / "link", true, {}},
      {dir / "link", false, std::make_error_code(std::errc::too_many_symbolic_link_levels)},
      {dir / "fifo", true, NotARegularFile()},  // returns at once instead of waiting
      {"/dev/zero", true, NotARegularFile()},
      {dir / "folder", true, NotARegularFile()},
      {dir / "missing", true, std::make_error_code(std::errc::no_such_file_or_directory)},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes;
    // Without this, an error left by the previous case could satisfy the LastFileError check
    // below.
    ClearLastFileError();
    std::error_code error = ReadWholeFile(c.file, c.followLinks, bytes);
    EXPECT_EQ(error, c.expected) << c.file << " " << error.message();
    EXPECT_EQ(LastFileError(), c.expected) << c.file;
    if (!c.expected) {
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "text");
    }
  }
}

TEST_F(WholeFileTest, WritesNeitherThroughLinksNorOverFilesToKeep) {
  const std::string text = "new content";
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                      text.size());
  Write(dir / "kept", "old");
  // The target does not exist, so a write that followed the link would create it and show up in
  // the exists check.
  fs::create_symlink(dir / "victim", dir / "link");
  WriteOptions keep;
  keep.replace = false;
  EXPECT_EQ(WriteWholeFile(dir / "kept", bytes, keep), std::errc::file_exists);
  EXPECT_EQ(Read(dir / "kept"), "old");
  EXPECT_EQ(WriteWholeFile(dir / "link", bytes, WriteOptions{}),
            std::errc::too_many_symbolic_link_levels);
  EXPECT_FALSE(fs::exists(dir / "victim"));
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  // The two are "kept" and "link", after one refusal for each.
  EXPECT_EQ(EntriesIn(dir), 2u);  // no temporary stayed behind

  EXPECT_EQ(WriteWholeFile(dir / "kept", bytes, WriteOptions{}), std::error_code());
  EXPECT_EQ(Read(dir / "kept"), text);
  // With replace off, a name not yet taken is still written.
  EXPECT_EQ(WriteWholeFile(dir / "fresh", bytes, keep), std::error_code());
  EXPECT_EQ(Read(dir / "fresh"), text);
  // A name near the file system's limit still gets a temporary beside it.
  fs::path longName = dir / (std::string(250, 'n') + ".msg");
  // The name has 254 bytes, one below the usual limit of 255, so a temporary named by adding a
  // suffix to it would not fit.
  EXPECT_EQ(WriteWholeFile(longName, bytes, keep), std::error_code());
  EXPECT_EQ(Read(longName), text);
}

TEST_F(WholeFileTest, ModesArePrivateWhateverTheUmask) {
  const std::uint8_t byte = 1;
  struct Case {
    mode_t umask;
    bool privateExactly;
    unsigned expected;
  };
  // Umask 0277 takes the owner's write bit from 0600 and leaves 0400; privateExactly brings back
  // the full 0600.
  const Case cases[] = {{0, true, 0600}, {0277, true, 0600}, {0, false, 0600}, {0277, false, 0400}};
  int n = 0;
  for (const Case& c : cases) {
    fs::path file = dir / ("file" + std::to_string(n));
    fs::path folder = dir / ("folder" + std::to_string(n++)) / "inner";
    // The umask belongs to the whole process, so it is restored before the first ASSERT, which
    // would return from the test on failure.
    mode_t before = ::umask(c.umask);
    WriteOptions options;
    options.privateExactly = c.privateExactly;
    std::error_code wrote = WriteWholeFile(file, {&byte, 1}, options);
    std::error_code made = MakePrivateFolder(folder);
    ::umask(before);
    ASSERT_FALSE(wrote) << wrote.message();
    ASSERT_FALSE(made) << made.message();
    EXPECT_EQ(Mode(file), c.expected) << c.umask;
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_EQ(Mode(folder.parent_path()), 0700u);
  }
}

}  // namespace
}  // namespace platform::mapi
