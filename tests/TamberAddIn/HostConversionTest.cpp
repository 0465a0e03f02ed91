// The add-in's first start on a machine that still holds a version-1 archive, as a user meets
// it through the mail-client host: the set-up wizard, then the offer to convert the earlier
// archive, the converter program (answered by its own answers file) and the options it wrote
// taken over by the add-in before "Archive Now".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "Common/Options/CArchive1Options.h"
#include "Common/Options/COptions.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/UserNames.h"
#include "tests/Migrator/TestMail.h"
#include "tests/Support/Archive1Builder.h"
#include "tests/Support/TestRoot.h"
#include "tests/TamberAddIn/ArchiveReadBack.h"
#include "tests/TamberAddIn/HostProcess.h"
#include "tests/TamberAddIn/MailGenerator.h"

namespace {

namespace fs = std::filesystem;

// DOMAIN\user as the add-in joins it to the version-1 archive location.
fs::path SamUserFolder() {
  ULONG size = 0;
  GetUserNameExW(NameSamCompatible, nullptr, &size);
  std::u16string name(size, u'\0');
  EXPECT_TRUE(GetUserNameExW(NameSamCompatible, name.data(), &size));
  name.resize(size);
  return platform::ToFsPath(name);
}

TEST(HostConversionTest, FirstStartConvertsTheEarlierArchiveAndArchivesIntoTheConvertedOne) {
  tamber::test::TestRoot root;
  const fs::path profile = root.path() / "profile";
  const fs::path wizardArchive = root.path() / "chosen in the wizard";
  const fs::path converted = root.path() / "converted";
  ASSERT_EQ(platform::mapi::CreateMailProfile(profile, u"Personal Folders"), S_OK);
  {
    tamber::test::MailGenerator generator(profile, 3);
    generator.Generate(0, 5, tamber::test::MailShape{});
  }

  // The version-1 archive (two messages) and the version-1 options that name its location.
  const fs::path version1Location = root.path() / "version 1";
  {
    tamber::test::Archive1Builder builder(version1Location / SamUserFolder());
    for (const char16_t* subject : {u"converted one", u"converted two"}) {
      tamber::test::TestMail mail;
      mail.subject = subject;
      mail.body = u"kingfisher";
      tamber::test::Archive1Message row;
      row.subject = mail.subject;
      row.body = mail.body;
      row.msg = tamber::test::MakeMsgBytes(mail);
      builder.Add(row);
    }
    builder.Finish();
  }
  const CString version1Data =
      CUtility::GetSpecialFolderPath(CSIDL_APPDATA) + u"\\Brindlewick\\TamberArchive_Outlook\\Data";
  CUtility::CreateDir(version1Data);
  CArchive1Options version1;
  version1.SetArchiveLocation(CString::FromUtf8(version1Location.string()));
  ASSERT_TRUE(version1.SaveCustomOptions(version1Data + u"\\cusoptions.xml"));

  // The user: through the wizard (an archive folder, the rest as offered), yes to the offer;
  // in the converter, the version-1 folder and a new folder, Convert, the final message, Close.
  const fs::path answers = root.path() / "answers.txt";
  std::ofstream(answers) << "click 12324\n"
                         << "type 1005 " << wizardArchive.string() << "\n"
                         << "click 12324\nclick 12324\nclick 12324\nclick 12324\nclick 12324\n"
                         << "click 12325\n"
                         << "answer yes\n";
  const fs::path converterAnswers = root.path() / "converter-answers.txt";
  std::ofstream(converterAnswers) << "type 1000 " << (version1Location / SamUserFolder()).string()
                                  << "\n"
                                  << "type 1001 " << converted.string() << "\n"
                                  << "click 1002\nawait 2\nanswer ok\nclick 2\n";
  setenv("TAMBER_UI_ANSWERS", answers.c_str(), 1);
  setenv("TAMBER_MIGRATOR_ANSWERS", converterAnswers.c_str(), 1);
  tamber::test::HostProcess host(root.path());
  ASSERT_EQ(host.Run({"--profile", profile.string(), "install-addin", TAMBER_ADDIN_PATH}), 0);
  const int code = host.Run(
      {"--profile", profile.string(), "run", "--press", "Archive Now", "--exit-when-idle"});
  unsetenv("TAMBER_UI_ANSWERS");
  unsetenv("TAMBER_MIGRATOR_ANSWERS");
  ASSERT_EQ(code, 0) << host.Output();

  // The converted archive took the converted rows and, as the options the converter wrote say,
  // the new mail; the folder chosen in the wizard got no archive.
  std::multiset<std::u16string> subjects;
  for (const auto& row : tamber::test::ReadArchiveRows(converted)) subjects.insert(row.subject);
  EXPECT_EQ(subjects.count(u"converted one"), 1u);
  EXPECT_EQ(subjects.count(u"converted two"), 1u);
  EXPECT_EQ(subjects.size(), 7u);
  EXPECT_FALSE(fs::exists(wizardArchive / "Data" / "1"));
  EXPECT_EQ(tamber::test::IndexHits(converted, u"kingfisher").size(), 2u);
  COptions saved;
  ASSERT_TRUE(saved.LoadCustomOptions(
      CUtility::GetSpecialFolderPath(CSIDL_APPDATA) +
      u"\\Brindlewick\\Tamber Archive for Outlook 2\\Data\\cusoptions.xml"));
  EXPECT_EQ(platform::ToFsPath(saved.GetArchiveLocation().str()), converted);
}

}  // namespace
