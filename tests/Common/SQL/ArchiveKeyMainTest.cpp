// tamber-archive-key's command line: anything but one archive folder gets the usage line, and no
// option is ever taken for a folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/Support/ChildProcess.h"
#include "tests/Support/TestRoot.h"

namespace {

TEST(ArchiveKeyProgram, AnswersAnythingButOneFolderWithItsUsage) {
  tamber::test::TestRoot root;
  const std::vector<std::vector<std::string>> cases = {
      {}, {"--help"}, {"-h"}, {"--version"}, {"one", "two"}, {""}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.empty() ? std::string("(none)") : args[0]);
    // Bounded: a program that waited for a passcode would fail here, not hang the suite.
    std::vector<std::string> argv = {"timeout", "20", TAMBER_ARCHIVE_KEY_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const tamber::test::ChildResult result = tamber::test::RunChild(argv, root.path());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("usage: tamber-archive-key <archive folder>"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("cannot open"), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty());
  }
}

}  // namespace
