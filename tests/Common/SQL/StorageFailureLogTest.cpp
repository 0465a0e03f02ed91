// Failures that change no result still leave their own line in the log, so that a support case
// can tell them apart: the free-space probe, and the compilations of the message reader.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Common/SQL/CSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FilePath.h"
#include "tests/Common/SQL/StorageTestSupport.h"

namespace {

using namespace storage::test;

// Points the process-wide log at a file in the test's own root, so each test starts with a log
// that holds no lines of another. The logger outlives the fixture, which is why TearDown undoes
// both settings.
class StorageFailureLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_log = m_root.path() / "test.log";
    LOGGER::CBWLog::Instance().SetFileName(platform::FromFsPath(m_log).GetString());
    LOGGER::CBWLog::Instance().StartLogging();
  }
  void TearDown() override {
    // Logging ends before the name is cleared, so nothing is written while no file is set.
    LOGGER::CBWLog::Instance().StopLogging();
    LOGGER::CBWLog::Instance().SetFileName(u"");
  }
  // Opens the file afresh and scans it from the start on each call, so lines logged since the last
  // call are seen. A text is found within one line, not across two; a log that cannot be opened
  // answers false.
  bool Logged(const std::string& text) const {
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  tamber::test::TestRoot m_root;
  std::filesystem::path m_log;
};

TEST_F(StorageFailureLogTest, FreeSpaceFailureLogsThePlatformError) {
  EXPECT_EQ(CUtility::GetDeviceFreeSpace(u"/no/such/folder/and/file"), 0u);
  EXPECT_TRUE(Logged("GetDiskFreeSpaceEx Failed"));
  EXPECT_TRUE(Logged("GetLastError( ) = 3"));  // the path without its last part is empty
}

TEST_F(StorageFailureLogTest, MessageReaderLogsEachFailedCompilationUnderItsOwnText) {
  struct Case {
    const char* name;
    const char16_t* damage;
    const char* text;
  };
  for (const Case& c :
       {Case{"flags", u"DROP TABLE TBWMessages;", " m_DB.compileStatement( ); -- exception"},
        Case{"data", u"DROP TABLE TBWMessagesData;",
             " m_DB.compileStatement_TBWMessagesData( ); -- exception"}}) {
    SCOPED_TRACE(c.name);
    const CString path = PathIn(m_root.path(), c.name);
    {
      // This block ends the lifetime of both writing connections before the reader opens the file.
      CSQL writer;
      ASSERT_EQ(writer.OpenDB(path), TAMBER_SUCCESS);
      ASSERT_EQ(Add(writer, Message(100, 1), 0), TAMBER_SUCCESS);
      writer.CloseDB();
      // The table is dropped through a raw connection, behind the back of CSQL. The reader
      // therefore still opens the file, and the fault shows up when GetMsgDataBin( ) compiles its
      // statement.
      CppSQLite3DB raw;
      raw.open(path);
      raw.execDML(c.damage);
    }
    CSQL reader;
    ASSERT_TRUE(reader.OpenDBForRead(path));
    HGLOBAL block = nullptr;
    EXPECT_EQ(reader.GetMsgDataBin(1, &block, nullptr), TAMBER_ERROR_DB_EXCEPTION);
    EXPECT_EQ(block, nullptr);
    reader.CloseReadDB();
    // The log keeps growing over both cases. Neither text contains the other, so the line of the
    // first case cannot satisfy the second.
    EXPECT_TRUE(Logged(c.text));
  }
}

}  // namespace
