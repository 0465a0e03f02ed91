#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Platform/Win32/PrivateFiles.h"
#include "Platform/Win32/UniqueFd.h"
#include "tests/Support/TestRoot.h"

namespace {

mode_t ModeOf(const std::filesystem::path& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(PrivateFilesTest, NewFilesArePrivateAndExistingOnesKeepTheirModeButLinksAreRefused) {
  tamber::test::TestRoot root;
  const auto fresh = root.path() / "fresh";
  ASSERT_TRUE(platform::CreatePrivateFileIfMissing(fresh));
  EXPECT_EQ(ModeOf(fresh), 0600u);
  EXPECT_TRUE(platform::CreatePrivateFileIfMissing(fresh));

  const auto shared = root.path() / "shared";
  platform::UniqueFd(::open(shared.c_str(), O_CREAT | O_WRONLY, 0644));
  ASSERT_EQ(::chmod(shared.c_str(), 0644), 0);
  EXPECT_TRUE(platform::CreatePrivateFileIfMissing(shared));
  EXPECT_EQ(ModeOf(shared), 0644u);

  const auto link = root.path() / "link";
  ASSERT_EQ(::symlink((root.path() / "elsewhere").c_str(), link.c_str()), 0);
  EXPECT_FALSE(platform::CreatePrivateFileIfMissing(link));
  EXPECT_FALSE(std::filesystem::exists(root.path() / "elsewhere"));
  EXPECT_FALSE(platform::CreatePrivateFileIfMissing(root.path() / "missing" / "file"));
}

// A database connection of this process holds POSIX locks on its file; closing any other
// descriptor of that file would drop them, letting another process believe it is alone.
TEST(PrivateFilesTest, MakingAFileThatExistsKeepsTheLocksThisProcessHoldsOnIt) {
  tamber::test::TestRoot root;
  const auto file = root.path() / "locked.db";
  ASSERT_TRUE(platform::CreatePrivateFileIfMissing(file));
  platform::UniqueFd held(::open(file.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(held.valid());
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 100;
  lock.l_len = 1;
  ASSERT_EQ(::fcntl(held.get(), F_SETLK, &lock), 0);

  ASSERT_TRUE(platform::CreatePrivateFileIfMissing(file));

  // A lock on an open file description conflicts even with this process's own record locks, so
  // it shows whether the read lock is still there without a second process.
  platform::UniqueFd probe(::open(file.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(probe.valid());
  struct flock query {};
  query.l_type = F_WRLCK;
  query.l_whence = SEEK_SET;
  query.l_start = 100;
  query.l_len = 1;
  ASSERT_EQ(::fcntl(probe.get(), F_OFD_GETLK, &query), 0);
  EXPECT_EQ(query.l_type, F_RDLCK);
}

}  // namespace
