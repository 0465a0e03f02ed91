/*
 * Runs the process-wide logger against a real file and reads the result back. The fixture points
 * the singleton at a log file under its own root, the tests start logging and write through scope
 * objects or directly, and the lines are then compared with their time and thread prefix removed.
 * Because the logger outlives each test, its state has to be reset between them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FilePath.h"
#include "tests/Support/TestRoot.h"

namespace {

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The text after the time and thread prefix.
std::string Body(const std::string& line) {
  // Turns "2024-01-02 03:04:05.678 [17] on" into "on"; a line without this prefix comes back
  // marked, so the comparison fails and shows it whole.
  static const std::regex prefix(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+\] )");
  std::smatch match;
  if (!std::regex_search(line, match, prefix)) return "<bad prefix> " + line;
  return match.suffix();
}

class BWLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The same file twice: a host path for reading here, and a backslash path for the logger
    // below. The fixture does not create Logs or sub itself.
    m_file = m_root.path() / "Logs" / "sub" / "Test.log";
    LOGGER::CBWLog::Instance().SetFileName(
        (platform::FromFsPath(m_root.path()) + u"\\Logs\\sub\\Test.log").GetString());
  }
  void TearDown() override {
    // Runs while m_root still exists, since members are destroyed after TearDown.
    LOGGER::CBWLog::Instance().StopLogging();
    LOGGER::CBWLog::Instance().SetFileName(u"");
  }
  tamber::test::TestRoot m_root;
  std::filesystem::path m_file;
};

TEST_F(BWLogTest, WritesScopesConditionsAndReturns) {
  LOGGER::CBWLog::Instance().StartLogging();
  int conditionLine = 0;
  {
    LOGGER::CBWFuncLog outer(u"CConnect::OnConnection");
    {
      LOGGER::CBWFuncLog inner(u"CSQL::Open");
      // Must stay directly above the macro, whose line number is expected in the log.
      conditionLine = __LINE__ + 1;
      BWLOG_CONDITION(inner, u"if( hr != S_OK )", LOGGER::SEVERITY_FAILURE);
      inner.LogReturnHResult(static_cast<std::int32_t>(0x80004005));
    }
    // CR and LF each become one space, hence the two spaces expected below, so a logged value
    // cannot start a line of its own.
    outer.LogFormat(u"Folder name: %s", CString(u"Inbox\r\nforged line"));
    outer.LogReturn(-48);
    outer.LogReturnText(u"done");
  }
  auto lines = Lines(m_file);
  std::vector<std::string> bodies;
  for (const auto& line : lines) bodies.push_back(Body(line));
  EXPECT_EQ(bodies, (std::vector<std::string>{
                        "{ CConnect::OnConnection",
                        "  { CSQL::Open",
                        "    [sev 2] CSQL::Open: if( hr != S_OK ) (BWLogTest.cpp:" +
                            std::to_string(conditionLine) + ")",
                        "    CSQL::Open: <Return> 0x80004005",
                        "  } CSQL::Open",
                        "  CConnect::OnConnection: Folder name: Inbox  forged line",
                        "  CConnect::OnConnection: <Return> -48",
                        "  CConnect::OnConnection: <Return> done",
                        "} CConnect::OnConnection",
                    }));
  struct stat info {};
  ASSERT_EQ(::stat(m_file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(BWLogTest, WritesNothingWhileStopped) {
  { LOGGER::CBWFuncLog scope(u"C::Before"); }
  // Setting the file name alone creates nothing, even when a scope opens and closes.
  EXPECT_FALSE(std::filesystem::exists(m_file));
  LOGGER::CBWLog::Instance().StartLogging();
  LOGGER::CBWLog::Instance().WriteLine(u"on");
  LOGGER::CBWLog::Instance().StopLogging();
  LOGGER::CBWLog::Instance().WriteLine(u"off");
  { LOGGER::CBWFuncLog scope(u"C::After"); }
  auto lines = Lines(m_file);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Body(lines[0]), "on");
  EXPECT_FALSE(LOGGER::CBWLog::Instance().IsLogging());
}

TEST_F(BWLogTest, ThreadsWriteWholeLinesWithTheirOwnDepth) {
  LOGGER::CBWLog::Instance().StartLogging();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 50; ++i) {
        LOGGER::CBWFuncLog scope(u"C::Work");
        scope.LogReturn(i);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  auto lines = Lines(m_file);
  // Four threads, 50 scopes each, three lines per scope (open, return, close): 600 lines.
  ASSERT_EQ(lines.size(), 4u * 50u * 3u);
  for (const auto& line : lines) {
    std::string body = Body(line);
    // The braces must stand at column 0; a nesting depth shared between threads would indent some
    // of them.
    EXPECT_TRUE(body == "{ C::Work" || body == "} C::Work" ||
                body.rfind("  C::Work: <Return> ", 0) == 0)
        << line;
  }
}

}  // namespace
