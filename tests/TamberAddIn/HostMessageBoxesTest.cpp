// What the person running the mail client sees of the add-in's message boxes: the host shows
// each one on standard error with its title and text, and a run during which an error box was
// shown ends with a failure code, so that nobody mistakes it for a run that went well.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "Common/Options/COptions.h"
#include "Platform/Outlook/MailHostRun.h"
#include "tests/Support/TestRoot.h"
#include "tests/TamberAddIn/InstalledAddIn.h"

namespace {

namespace fs = std::filesystem;

TEST(HostMessageBoxesTest, AnErrorBoxOfAManualRunIsShownAndEndsTheRunWithAFailureCode) {
  const struct {
    const char* what;
    bool databaseBlocked;
    int exitCode;
    bool errorBox;
  } cases[] = {
      {"the archive database cannot be opened", true, 3, true},
      {"a run that goes well", false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tamber::test::TestRoot root;
    const fs::path profile = root.path() / "profile";
    const fs::path archive = root.path() / "Archive";
    std::ostringstream out, err;
    COptions options;
    options.SetArchiveLocation(archive.u16string().c_str());
    tamber::test::PrepareInstalledAddIn(root.path(), profile, options, out, err);
    ASSERT_FALSE(HasFatalFailure());
    // A folder where the first database file belongs: it cannot be opened as one.
    if (c.databaseBlocked) fs::create_directories(archive / "Data" / "1");

    const int exitCode = platform::outlook::RunCommand(
        profile, {"--press", "Archive Now", "--exit-when-idle"}, out, err);
    EXPECT_EQ(exitCode, c.exitCode) << err.str();
    if (c.errorBox) {
      // Title and text as the user reads them, the path in this platform's form.
      const std::string shown = "Error message box \"Tamber Archive\": The archive database " +
                                (archive / "Data" / "1").string() +
                                " could not be opened or written.";
      EXPECT_NE(err.str().find(shown), std::string::npos) << err.str();
    } else {
      EXPECT_EQ(err.str().find("message box"), std::string::npos) << err.str();
    }
  }
}

}  // namespace
