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
  enum class Fault { None, DatabaseBlocked, SecuredWithoutPasscode };
  const struct {
    const char* what;
    Fault fault;
    int exitCode;
    const char* shown;  // the start of the box's text; nullptr: no box
  } cases[] = {
      {"the archive database cannot be opened", Fault::DatabaseBlocked, 3, "The archive database "},
      // Its real cause, in words the user can act on.
      {"a secured archive without a passcode", Fault::SecuredWithoutPasscode, 3,
       "This archive is secured, but no passcode is set for it in the options, so nothing was "
       "archived. Please type the archive's passcode on the first page of Options"},
      {"a run that goes well", Fault::None, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tamber::test::TestRoot root;
    const fs::path profile = root.path() / "profile";
    const fs::path archive = root.path() / "Archive";
    std::ostringstream out, err;
    COptions options;
    options.SetArchiveLocation(archive.u16string().c_str());
    if (c.fault == Fault::SecuredWithoutPasscode) options.SetSecure(TRUE);
    tamber::test::PrepareInstalledAddIn(root.path(), profile, options, out, err);
    ASSERT_FALSE(HasFatalFailure());
    // A folder where the first database file belongs: it cannot be opened as one.
    if (c.fault == Fault::DatabaseBlocked) fs::create_directories(archive / "Data" / "1");

    const int exitCode = platform::outlook::RunCommand(
        profile, {"--press", "Archive Now", "--exit-when-idle"}, out, err);
    EXPECT_EQ(exitCode, c.exitCode) << err.str();
    if (c.shown) {
      // Title and text as the user reads them, a path in this platform's form.
      std::string shown = std::string("Error message box \"Tamber Archive\": ") + c.shown;
      if (c.fault == Fault::DatabaseBlocked) {
        shown += (archive / "Data" / "1").string() + " could not be opened or written.";
      }
      EXPECT_NE(err.str().find(shown), std::string::npos) << err.str();
    } else {
      EXPECT_EQ(err.str().find("message box"), std::string::npos) << err.str();
    }
  }
}

}  // namespace
