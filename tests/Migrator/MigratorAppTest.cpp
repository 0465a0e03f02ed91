// The converter's process: every connection it opens on a version-1 archive waits for a writer
// through SQLite's own busy time-out, not the add-in's sleeps of 5 seconds.
#include <gtest/gtest.h>

#include <functional>

#include "Common/Archive1/CArch1ConfigSQL.h"
#include "Common/SQL/CSQL.h"
#include "Common/SQL/CppSQLite3DB.h"
#include "Common/SQL/StorageResults.h"
#include "Migrator/MigratorApp.h"
#include "Migrator/SourceDatabaseCheck.h"
#include "tests/Migrator/ConversionFixture.h"
#include "tests/Support/BusyRuleProbe.h"

namespace tamber::test {
namespace {

namespace fs = std::filesystem;

class MigratorAppTest : public ConversionFixture {
 protected:
  // The busy handling is the process's: what the application object chose goes with the test.
  ~MigratorAppTest() override { CppSQLite3DB::SetBusyPolicy(m_policy); }

  const CppSQLite3DB::BusyPolicy m_policy = CppSQLite3DB::GetBusyPolicy();
};

TEST_F(MigratorAppTest, EveryReadOfTheVersion1ArchiveWaitsThroughSQLitesOwnBusyTimeout) {
  TestMail mail;
  mail.subject = u"waited for";
  AddMail(1, mail);
  Builder().AddPassword(u"HOST\\user", u"hint", 5);
  Builder().Finish();
  const fs::path database = Builder().Database(1);
  const fs::path conf = Builder().DataFolder() / "conf";
  const CString databasePath(database.u16string());
  const CString confPath(conf.u16string());

  CMigratorApp app;
  struct Case {
    const char* what;
    fs::path file;
    std::function<void()> read;
  } cases[] = {
      {"the structural check", database,
       [&] {
         CString problem;
         EXPECT_TRUE(CSourceDatabaseCheck::IsReadable(databasePath, problem)) << problem.ToUtf8();
       }},
      {"the rows", database,
       [&] {
         CSQL source;
         ASSERT_TRUE(source.OpenDBForRead(databasePath));
         EXPECT_EQ(source.GetMaxRowIDInTBWMessages(), 1);
         source.CloseReadDB();
       }},
      {"the password history", conf,
       [&] {
         CArch1ConfigSQL history;
         ASSERT_EQ(history.OpenConfigDB(confPath), TAMBER_SUCCESS);
         PASSWORD_INFO info;
         EXPECT_EQ(history.GetPasswordInfo(1, &info), TAMBER_SUCCESS);
         history.CloseConfigDB();
       }},
  };
  for (const Case& c : cases) {
    const BusyRule rule = BusyRuleOf(c.file, c.read);
    EXPECT_EQ(rule, BusyRule::SqliteTimeout) << c.what;
  }
}

}  // namespace
}  // namespace tamber::test
