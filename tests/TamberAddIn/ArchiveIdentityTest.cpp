// The archiving run against an archive whose identity or key is gone, or whose options' security
// cannot be used: it ends with an error report and writes nothing, rather than give archived
// rows a new identity or a new key. An archive that holds no rows (or no secured rows) is still
// set up as before, and an archive whose user turned "secure" off takes new messages in clear.
#include <gtest/gtest.h>

#include <filesystem>

#include "Common/SQL/CConfigSQL.h"
#include "Common/SQL/StorageResults.h"
#include "tests/TamberAddIn/ArchiveProfile.h"

namespace {

namespace fs = std::filesystem;
using tamber::test::ArchiveProfile;

constexpr char16_t kPasscode[] = u"open sesame";

// A profile with one message already archived (secured with kPasscode when |secured|) and a
// second one waiting for the next run.
class ArchivedOnce {
 public:
  explicit ArchivedOnce(bool secured) {
    m_inbox = p.Folder(u"Inbox");
    p.AddMail(m_inbox, u"first letter", u"archived before");
    if (secured) {
      p.connect->m_Options.SetSecure(TRUE);
      EXPECT_TRUE(p.connect->m_Options.SetPasscode(kPasscode));
    }
    EXPECT_EQ(p.connect->Start(), TAMBER_SUCCESS);
    EXPECT_EQ(p.Rows().size(), 1u);
    EXPECT_EQ(fs::exists(Conf()), secured);
    waiting = p.AddMail(m_inbox, u"second letter", u"waiting");
    p.connect->m_SecurityOptions = SECURITY_OPTIONS{};
  }

  fs::path Data() const { return p.archive / "Data"; }
  fs::path Conf() const { return Data() / "conf"; }
  fs::path GuidFile() const { return Data() / "GUID.dat"; }
  int KeyRows() const { return tamber::test::KeyRowCount(p.archive); }
  // The next run, with the database error report it leaves ("" when none).
  std::string Run() {
    p.connect->m_strDBErrorText.Empty();
    EXPECT_EQ(p.connect->Start(), TAMBER_SUCCESS);
    return p.connect->m_strDBErrorText.Get().ToUtf8();
  }

  ArchiveProfile p;
  GUID waiting{};

 private:
  GUID m_inbox{};
};

TEST(ArchiveIdentityTest, AMissingIdentifierBesideArchivedRowsEndsTheRunWithoutANewOne) {
  ArchivedOnce a(false);
  fs::remove(a.GuidFile());

  const std::string report = a.Run();
  EXPECT_NE(report.find("GUID.dat"), std::string::npos) << report;
  EXPECT_FALSE(fs::exists(a.GuidFile()));
  EXPECT_EQ(a.p.Rows().size(), 1u);
  EXPECT_EQ(a.p.GuidStamp(a.waiting), u"");

  // Without rows there is nothing to mistake: the identifier is made as on the first run.
  ArchiveProfile fresh;
  fresh.AddMail(fresh.Folder(u"Inbox"), u"only letter", u"new archive");
  fs::create_directories(fresh.archive / "Data");
  ASSERT_EQ(fresh.connect->Start(), TAMBER_SUCCESS);
  EXPECT_EQ(fs::file_size(fresh.archive / "Data" / "GUID.dat"), 64u);
  EXPECT_EQ(fresh.Rows().size(), 1u);
}

TEST(ArchiveIdentityTest, SecuredRowsWithoutTheirKeyGetNoNewKey) {
  const struct {
    const char* name;
    bool keepEmptyConf;  // "conf" is there without a key row; else it is gone
  } cases[] = {{"conf missing", false}, {"conf without a key row", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArchivedOnce a(true);
    fs::remove(a.Conf());
    if (c.keepEmptyConf) {
      CConfigSQL config;
      ASSERT_EQ(config.OpenConfigDB(CString::FromUtf8(a.Conf().string()), TRUE), TAMBER_SUCCESS);
      config.CloseConfigDB();
    }

    const std::string report = a.Run();
    EXPECT_NE(report.find("conf"), std::string::npos) << report;
    EXPECT_EQ(a.KeyRows(), c.keepEmptyConf ? 0 : -1);
    EXPECT_EQ(a.p.Rows().size(), 1u);
    EXPECT_EQ(a.p.GuidStamp(a.waiting), u"");
  }

  // Clear rows alone do not stand in the way of securing the archive from now on.
  ArchivedOnce clear(false);
  clear.p.connect->m_Options.SetSecure(TRUE);
  ASSERT_TRUE(clear.p.connect->m_Options.SetPasscode(kPasscode));
  EXPECT_EQ(clear.Run(), "");
  EXPECT_EQ(clear.KeyRows(), 1);
  EXPECT_EQ(clear.p.Rows().size(), 2u);
}

// The run takes its security from the options, as the user set them: "secure" turned off puts
// new messages in clear beside the secured ones, whose key stays as it was. Secured options that
// cannot be used end the run before anything is written, with a report that names the cause.
TEST(ArchiveIdentityTest, TheRunArchivesAsTheOptionsSecurityAndNamesWhyItCannot) {
  const struct {
    const char* name;
    bool secure;
    const char16_t* passcode;  // nullptr: none in the options
    const char* report;        // "" when the run goes well
  } cases[] = {
      {"secure turned off, passcode kept", false, kPasscode, ""},
      {"secure turned off, no passcode", false, nullptr, ""},
      {"secured without a passcode", true, nullptr, "no passcode is set"},
      {"a passcode that does not open the key", true, u"not the passcode", "does not open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArchivedOnce a(true);
    a.p.connect->m_Options.SetSecure(c.secure ? TRUE : FALSE);
    a.p.connect->m_Options.SetEncryptedPasscode(u"");
    if (c.passcode) {
      ASSERT_TRUE(a.p.connect->m_Options.SetPasscode(c.passcode));
    }

    const std::string report = a.Run();
    if (*c.report) {
      EXPECT_NE(report.find(c.report), std::string::npos) << report;
    } else {
      EXPECT_EQ(report, "");
    }
    const auto rows = a.p.Rows();
    ASSERT_EQ(rows.size(), *c.report ? 1u : 2u);
    EXPECT_TRUE(rows[0].flags & TAMBER_FLAG_SECURED);
    if (rows.size() == 2) {
      EXPECT_FALSE(rows[1].flags & TAMBER_FLAG_SECURED);
      EXPECT_NE(a.p.GuidStamp(a.waiting), u"");
    } else {
      EXPECT_EQ(a.p.GuidStamp(a.waiting), u"");
    }
    EXPECT_EQ(a.KeyRows(), 1);
  }
}

}  // namespace
