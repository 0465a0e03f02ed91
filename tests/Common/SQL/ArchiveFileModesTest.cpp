// The archive's folders and files hold mail and keys: whatever the process's umask, the folders
// the system makes are 0700 and the files 0600, journals included.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "Common/SQL/CConfigSQL.h"
#include "Common/SQL/CSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Platform/FastFind/FastFind.h"
#include "tests/Common/SQL/StorageTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace storage::test;
using ArchiveFileModesTest = StorageTest;

constexpr fs::perms kPrivateFile = fs::perms::owner_read | fs::perms::owner_write;

// Sets the umask that most desktops run with while the object lives.
class Umask {
 public:
  explicit Umask(mode_t mask) : m_saved(::umask(mask)) {}
  ~Umask() { ::umask(m_saved); }

 private:
  mode_t m_saved;
};

TEST_F(ArchiveFileModesTest, ArchiveFoldersAndFilesAreTheOwnersAlone) {
  const Umask umask(022);
  const fs::path location = m_root.path() / "Archive";
  fs::create_directories(location);
  const fs::path data = location / "DOMAIN" / "user" / "Data";
  CUtility::CreateDir(PathIn(data, ""));  // ends in a separator, as callers pass it
  for (const fs::path& folder : {location / "DOMAIN", location / "DOMAIN" / "user", data}) {
    SCOPED_TRACE(folder.string());
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  }
  // A folder that existed keeps its mode: it is the user's.
  EXPECT_EQ(fs::status(location).permissions() & fs::perms::others_read, fs::perms::others_read);

  CSQL archive;
  ASSERT_EQ(archive.OpenDB(PathIn(data, "1")), TAMBER_SUCCESS);
  ASSERT_EQ(archive.BeginTransaction(), TAMBER_SUCCESS);
  ASSERT_EQ(Add(archive, Message(100, 1), 0), TAMBER_SUCCESS);
  EXPECT_EQ(fs::status(data / "1-journal").permissions(), kPrivateFile);
  ASSERT_EQ(archive.CommitTransaction(), TAMBER_SUCCESS);
  archive.CloseDB();
  EXPECT_EQ(fs::status(data / "1").permissions(), kPrivateFile);

  CConfigSQL config;
  ASSERT_EQ(config.OpenConfigDB(PathIn(data.parent_path(), "conf"), TRUE), TAMBER_SUCCESS);
  config.CloseConfigDB();
  EXPECT_EQ(fs::status(data.parent_path() / "conf").permissions(), kPrivateFile);

  void* writer = nullptr;
  ASSERT_EQ(BW_CreateFastFindIndexWriter(&writer, data.parent_path().c_str(), 0, 1), BW_FF_OK);
  BW_FastFindCloseIndexWriter(writer);
  EXPECT_EQ(fs::status(data.parent_path() / "FastFind.idx").permissions(), kPrivateFile);
}

}  // namespace
