// The program Migrator as the add-in starts it: no arguments, the user answering through an
// answers file. A conversion killed half-way leaves the version-1 archive as it was and nothing
// that looks like a finished archive; the next conversion starts afresh and completes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "Common/Options/COptions.h"
#include "Migrator/ConverterOptions.h"
#include "Platform/Win32/FilePath.h"
#include "tests/Migrator/ConversionFixture.h"
#include "tests/Support/ChildProcess.h"

namespace tamber::test {
namespace {

namespace fs = std::filesystem;

int RowsIn(const fs::path& database) {
  sqlite3* db = nullptr;
  int rows = -1;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "select count(*) from TBWMessages", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      rows = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return rows;
}

class MigratorProcessTest : public ConversionFixture {
 protected:
  MigratorProcessTest() {
    const fs::path answers = root.path() / "answers.txt";
    std::ofstream(answers) << "type 1000 " << v1Root.string() << "\n"
                           << "type 1001 " << target.string() << "\n"
                           << "click 1002\n"
                           << "await 2\n"
                           << "answer ok\n"
                           << "click 2\n";
    // The converter's own answers, as when the mail client started it with answers of its own.
    setenv("TAMBER_MIGRATOR_ANSWERS", answers.c_str(), 1);
    setenv("TAMBER_UI_ANSWERS", "/nonexistent/answers-of-the-mail-client", 1);
  }
  ~MigratorProcessTest() override {
    unsetenv("TAMBER_MIGRATOR_ANSWERS");
    unsetenv("TAMBER_UI_ANSWERS");
  }

  pid_t Start() {
    return StartChild({MIGRATOR_PROGRAM}, root.path() / "out.txt", root.path() / "err.txt");
  }
  CString CustomOptionsLocation() {
    COptions options;
    options.LoadCustomOptions(CConverterOptions::CurrentDataFolder() + u"\\cusoptions.xml");
    return options.GetArchiveLocation();
  }
};

TEST_F(MigratorProcessTest, KilledHalfWayLeavesNothingFinishedAndTheNextRunCompletes) {
  constexpr int kRows = 240;
  Builder().BeginBatch();
  for (int i = 0; i < kRows; ++i) {
    TestMail mail;
    mail.subject = u"row" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
    mail.body = u"cormorant " + std::u16string(2000, static_cast<char16_t>(u'a' + i % 26));
    AddMail(1 + i / 80, mail);
  }
  Builder().EndBatch();
  Builder().Finish();
  const auto before = FilesUnder(v1Root);
  const CString locationBefore = CustomOptionsLocation();
  const fs::path stagingDb = fs::path(target.string() + ".converting") / "Data" / "1";

  const pid_t pid = Start();
  ASSERT_GT(pid, 0);
  // Kill the converter once it has written some rows: at most 60 s of 10 ms looks.
  bool killed = false;
  for (int look = 0; look < 6000 && !killed; ++look) {
    if (fs::exists(stagingDb) && RowsIn(stagingDb) >= 5) {
      killed = kill(pid, SIGKILL) == 0;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const int exitCode = WaitChild(pid);
  ASSERT_TRUE(killed) << ReadWholeFile(root.path() / "err.txt");
  ASSERT_EQ(exitCode, -1) << "the converter had already ended";

  EXPECT_FALSE(fs::exists(target)) << "nothing at the new folder looks like an archive";
  EXPECT_EQ(FilesUnder(v1Root), before);
  EXPECT_EQ(CustomOptionsLocation(), locationBefore) << "the options still point at the old place";

  // The next conversion replaces what the killed one left and completes.
  const ChildResult second = RunChild({MIGRATOR_PROGRAM}, root.path());
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_FALSE(fs::exists(target.string() + ".converting"));
  const auto rows = ReadConvertedArchive(target, u"");
  EXPECT_EQ(rows.size(), static_cast<size_t>(kRows));
  EXPECT_EQ(SearchIndex(target, u"cormorant").size(), static_cast<size_t>(kRows));
  EXPECT_EQ(CustomOptionsLocation().str(), target.u16string());
  EXPECT_EQ(FilesUnder(v1Root), before);
}

}  // namespace
}  // namespace tamber::test
