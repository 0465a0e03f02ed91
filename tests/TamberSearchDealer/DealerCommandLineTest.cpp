// The launcher's command line: the tray program starts it without arguments; any argument gets
// the usage line at once instead of a hidden launcher waiting for signals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/Support/ChildProcess.h"
#include "tests/Support/TestRoot.h"

namespace {

TEST(DealerCommandLine, AnyArgumentGetsTheUsageLine) {
  tamber::test::TestRoot root;
  for (const char* argument : {"--help", "-h", "-startserver", "extra"}) {
    SCOPED_TRACE(argument);
    // Bounded: a launcher that started instead would fail here, not hang the suite.
    const tamber::test::ChildResult result =
        tamber::test::RunChild({"timeout", "20", TAMBER_DEALER_PATH, argument}, root.path());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("usage: TamberSearchDealer"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(std::string("unknown argument: ") + argument), std::string::npos);
  }
}

}  // namespace
