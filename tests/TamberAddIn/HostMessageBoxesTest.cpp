// What the person running the mail client sees of the add-in's message boxes: the host shows
// each one on standard error with its title and text, and a run during which an error box was
// shown ends with a failure code, so that nobody mistakes it for a run that went well.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "Common/Options/COptions.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/PropertyValue.h"
#include "Platform/Mapi/StoreFolder.h"
#include "Platform/Outlook/MailHostRun.h"
#include "tests/Support/FileSizeLimit.h"
#include "tests/Support/TestRoot.h"
#include "tests/TamberAddIn/ArchiveReadBack.h"
#include "tests/TamberAddIn/InstalledAddIn.h"
#include "tests/TamberAddIn/MailGenerator.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::mapi;

enum class Trouble { kNone, kDatabaseBlocked, kSecuredWithoutPasscode, kMailStoreFull };

// Messages larger than |bytes| in the Inbox (an attachment that packs to almost nothing, so
// that their archived copies stay small).
void AddLargeMail(const fs::path& profile, int count, size_t bytes) {
  IMAPISession* raw = nullptr;
  ASSERT_EQ(MapiSession::Logon(profile, &raw), S_OK);
  platform::ComPtr<IMAPISession> session(raw);
  auto store = static_cast<MapiSession*>(raw)->DefaultStore();
  GUID inbox{};
  for (const GUID& child : store->ChildFolders(store->RootFolder())) {
    if (UnicodeOf(store->FolderProps(child)[PROP_ID(PR_DISPLAY_NAME_W)]) == u"Inbox") inbox = child;
  }
  platform::ComPtr<IMAPIFolder> folder(new StoreFolder(store, inbox, true));
  for (int i = 0; i < count; ++i) {
    tamber::test::MailFields mail;
    mail.subject = u"figures " + std::u16string(1, static_cast<char16_t>(u'A' + i));
    mail.body = u"The figures are attached.";
    mail.senderName = u"Ann Archer";
    mail.senderAddress = u"ann@example.org";
    mail.deliveryTime = tamber::test::MailGenerator::DeliveryTime(i);
    mail.attachment.assign(bytes + 1, 0);
    GUID id{};
    ASSERT_EQ(tamber::test::WriteMail(folder.get(), mail, id), S_OK);
  }
}

std::string FileText(const fs::path& file) {
  std::stringstream text;
  text << std::ifstream(file, std::ios::binary).rdbuf();
  return text.str();
}

TEST(HostMessageBoxesTest, AnErrorBoxOfAManualRunIsShownAndEndsTheRunWithAFailureCode) {
  // The mail store's files may not grow past this while it is full; the archive's stay smaller.
  constexpr size_t kFullStoreLimit = 512 * 1024;
  const struct {
    const char* what;
    Trouble trouble;
    int exitCode;
    const char* shown;  // the box's text after its title, with the archive folder for "%s"
  } cases[] = {
      {"the archive database cannot be opened", Trouble::kDatabaseBlocked, 3,
       "The archive database %s/Data/1 could not be opened or written."},
      // Its real cause, in words the user can act on.
      {"a secured archive without a passcode", Trouble::kSecuredWithoutPasscode, 3,
       "This archive is secured, but no passcode is set for it in the options, so nothing was "
       "archived. Please type the archive's passcode on the first page of Options"},
      {"the mail store is full", Trouble::kMailStoreFull, 3,
       "The mail store \"Personal Folders\" did not save the marks that show which messages are "
       "archived; it may be full."},
      {"a run that goes well", Trouble::kNone, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tamber::test::TestRoot root;
    const fs::path profile = root.path() / "profile";
    const fs::path archive = root.path() / "Archive";
    std::ostringstream out, err;
    COptions options;
    options.SetArchiveLocation(archive.u16string().c_str());
    options.SetLoggingEnabled(TRUE);
    if (c.trouble == Trouble::kSecuredWithoutPasscode) options.SetSecure(TRUE);
    tamber::test::PrepareInstalledAddIn(root.path(), profile, options, out, err);
    ASSERT_FALSE(HasFatalFailure());
    // A folder where the first database file belongs: it cannot be opened as one.
    if (c.trouble == Trouble::kDatabaseBlocked) fs::create_directories(archive / "Data" / "1");
    if (c.trouble == Trouble::kMailStoreFull) AddLargeMail(profile, 4, kFullStoreLimit);
    ASSERT_FALSE(HasFatalFailure());

    int exitCode = 0;
    {
      std::optional<tamber::test::FileSizeLimit> full;
      if (c.trouble == Trouble::kMailStoreFull) full.emplace(kFullStoreLimit);
      exitCode = platform::outlook::RunCommand(
          profile, {"--press", "Archive Now", "--exit-when-idle"}, out, err);
    }
    EXPECT_EQ(exitCode, c.exitCode) << err.str();
    if (c.shown) {
      // Title and text as the user reads them, the path in this platform's form.
      std::string shown = c.shown;
      if (const size_t at = shown.find("%s"); at != std::string::npos) {
        shown.replace(at, 2, archive.string());
      }
      EXPECT_NE(err.str().find("Error message box \"Tamber Archive\": " + shown), std::string::npos)
          << err.str();
    } else {
      EXPECT_EQ(err.str().find("message box"), std::string::npos) << err.str();
    }
    if (c.trouble != Trouble::kMailStoreFull) continue;
    // Nothing is archived without its mark, the log names the cause, and a run with room
    // archives every message once.
    EXPECT_TRUE(tamber::test::ReadArchiveRows(archive).empty());
    const fs::path log =
        root.path() /
        "AppData/Roaming/Brindlewick/Tamber Archive for Outlook 2/Logs/TamberArchive.log";
    EXPECT_NE(FileText(log).find("the mail store is full"), std::string::npos);
    std::ostringstream laterOut, laterErr;
    EXPECT_EQ(platform::outlook::RunCommand(profile, {"--press", "Archive Now", "--exit-when-idle"},
                                            laterOut, laterErr),
              0)
        << laterErr.str();
    EXPECT_EQ(tamber::test::ReadArchiveRows(archive).size(), 4u);
  }
}

}  // namespace
