// CArch1ConfigSQL: password hints of a version-1 archive, read without ever creating the file.
#include <gtest/gtest.h>

#include <fstream>

#include "Common/Archive1/CArch1ConfigSQL.h"
#include "Common/SQL/StorageResults.h"
#include "tests/Support/Archive1Builder.h"
#include "tests/Support/BusyRuleProbe.h"
#include "tests/Support/TestRoot.h"

namespace {

namespace fs = std::filesystem;

// Each byte of the narrow path becomes one UTF-16 unit, which gives the right path as long as it
// is plain ASCII.
std::u16string U16(const fs::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());
}

TEST(CArch1ConfigSQLTest, ReadsThePasswordHistoryOfABuiltArchive) {
  tamber::test::TestRoot root;
  tamber::test::Archive1Builder builder(root.path() / "a");
  builder.AddPassword(u"HOST\\old", u"the first pet", 100);
  // The second of two rows is the one read back, so the lookup has to go by id. Its name and hint
  // hold non-ASCII letters, which would show a wrong text conversion.
  const std::int64_t id = builder.AddPassword(u"HOST\\jörg", u"Straße", 132000000000000000ULL);
  builder.Finish();

  CArch1ConfigSQL conf;
  ASSERT_EQ(TAMBER_SUCCESS, conf.OpenConfigDB(U16(builder.DataFolder() / "conf").c_str()));
  PASSWORD_INFO info;
  ASSERT_EQ(TAMBER_SUCCESS, conf.GetPasswordInfo(id, &info));
  EXPECT_EQ(CString(u"HOST\\jörg"), info.FullUserName);
  EXPECT_EQ(CString(u"Straße"), info.Hint);
  // The time is passed in as a 64-bit number and comes back as its decimal text.
  EXPECT_EQ(CString(u"132000000000000000"), info.DateOfChange);

  PASSWORD_INFO missing;
  // An unknown id is reported as success, so the result code does not tell a caller that the row
  // is absent. The preset hint proves that the structure is cleared and does not keep an earlier
  // answer.
  missing.Hint = u"stale";
  EXPECT_EQ(TAMBER_SUCCESS, conf.GetPasswordInfo(77, &missing));
  EXPECT_TRUE(missing.Hint.IsEmpty());
  EXPECT_EQ(0, conf.GetPasswordInfo(id, nullptr));
  VERSIONING_INFO version;
  ASSERT_EQ(TAMBER_SUCCESS, conf.GetVersioningInfo(&version));
  EXPECT_EQ(CString(u"1.00"), version.Version);
  conf.CloseConfigDB();
}

TEST(CArch1ConfigSQLTest, AMissingOrForeignFileIsRefusedAndNotCreated) {
  tamber::test::TestRoot root;
  const fs::path missing = root.path() / "Data" / "conf";
  // The parent folder is made first, so the refusal below comes from the absent file and not from
  // an absent folder.
  fs::create_directories(missing.parent_path());
  CArch1ConfigSQL conf;
  EXPECT_EQ(TAMBER_ERROR_DB_EXCEPTION, conf.OpenConfigDB(U16(missing).c_str()));
  // SQLite creates an absent file when it is opened with its default flags; a refused open must
  // leave no such file behind.
  EXPECT_FALSE(fs::exists(missing));

  std::ofstream(missing) << "this is a plain text file and no database at all, long enough";
  EXPECT_EQ(TAMBER_ERROR_DB_EXCEPTION, conf.OpenConfigDB(U16(missing).c_str()));
  // Creating over an existing file that is no database is refused as well, with the same code as
  // opening it.
  EXPECT_EQ(TAMBER_ERROR_DB_EXCEPTION, conf.CreateConfigDB(U16(missing).c_str()));
}

TEST(CArch1ConfigSQLTest, CreatesANewFileWithBothTablesAndOneVersionRow) {
  tamber::test::TestRoot root;
  const std::u16string path = U16(root.path() / "conf");
  {
    // The writing object ends with this block, so the reader below works from what has reached the
    // file.
    CArch1ConfigSQL conf;
    ASSERT_EQ(TAMBER_SUCCESS, conf.CreateConfigDB(path.c_str()));
    // The first password row gets id 1, the id that the reader asks for below.
    EXPECT_EQ(1, conf.AddPasswordInfo(u"HOST\\u", TRUE, u"hint", 5));
  }
  CArch1ConfigSQL reader;
  ASSERT_EQ(TAMBER_SUCCESS, reader.OpenConfigDB(path.c_str()));
  PASSWORD_INFO info;
  ASSERT_EQ(TAMBER_SUCCESS, reader.GetPasswordInfo(1, &info));
  EXPECT_EQ(CString(u"hint"), info.Hint);
  VERSIONING_INFO version;
  ASSERT_EQ(TAMBER_SUCCESS, reader.GetVersioningInfo(&version));
  EXPECT_EQ(CString(u"1"), version.RowID);
  EXPECT_EQ(CString(u"1.00"), version.Version);
}

// The search program and the converter read "conf" while the add-in may write it: a writer is
// waited for through SQLite's own busy time-out, also in a process that left the add-in's
// handler as its busy handling (the search program does).
TEST(CArch1ConfigSQLTest, AWriterIsWaitedForThroughSQLitesOwnBusyTimeout) {
  tamber::test::TestRoot root;
  tamber::test::Archive1Builder builder(root.path() / "a");
  const std::int64_t id = builder.AddPassword(u"HOST\\u", u"the hint", 5);
  builder.Finish();
  // The policy is a process-wide setting. The test needs the add-in's handler to be in force here,
  // because it shows that the configuration reader waits through SQLite's time-out in spite of it.
  ASSERT_EQ(CppSQLite3DB::GetBusyPolicy(), CppSQLite3DB::BusyPolicy::SleepAndRetry);
  const std::u16string path = U16(builder.DataFolder() / "conf");
  // Declared outside the lambda so that the hint can still be checked afterwards. A failed ASSERT
  // inside the lambda leaves just the lambda, and the checks after it still run.
  PASSWORD_INFO info;
  const tamber::test::BusyRule rule = tamber::test::BusyRuleOf(builder.DataFolder() / "conf", [&] {
    CArch1ConfigSQL conf;
    ASSERT_EQ(TAMBER_SUCCESS, conf.OpenConfigDB(path.c_str()));
    EXPECT_EQ(TAMBER_SUCCESS, conf.GetPasswordInfo(id, &info));
  });
  EXPECT_EQ(rule, tamber::test::BusyRule::SqliteTimeout);
  EXPECT_EQ(CString(u"the hint"), info.Hint);
}

}  // namespace
