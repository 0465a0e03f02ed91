// CTDGlobalData: the encrypted application configuration as installed, its values, links and
// hexadecimal colours.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Common/Options/ProductSecrets.h"
#include "Common/TDGlobalData/CTDGlobalData.h"
#include "Global_DLL/bw_encryption/src/bwenc.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/Registry.h"
#include "tests/Support/TestRoot.h"

namespace {

namespace fs = std::filesystem;

// Widens byte by byte, which is right for ASCII paths; a multi-byte UTF-8 character would become
// several wrong ones.
std::u16string U16(const fs::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());
}

// Plays an installation: the test root is the module folder, and Install() puts an encrypted
// configuration there for |data| to load. A test that needs a different password or an unused
// object supplies its own.
class CTDGlobalDataTest : public ::testing::Test {
 protected:
  // Sets the folder directly, so these tests need no install key in the registry.
  CTDGlobalDataTest() { data.m_RegistryData.m_strModulePath = U16(root.path()).c_str(); }

  // Installs |plain| as "Config_Search.xml.tenc", encrypted with |password|.
  void Install(const std::string& plain, const char16_t* password) {
    const fs::path source = root.path() / "Config_Search.xml";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the encryption reads the file. Streaming a std::string writes its full size, so a zero byte
    // inside |plain| reaches the file too.
    std::ofstream(source, std::ios::binary) << plain;
    ASSERT_EQ(
        0, bwenc_file_encrypt(U16(source).c_str(),
                              U16(root.path() / "Config_Search.xml.tenc").c_str(), 32, password));
    fs::remove(source);  // only the encrypted form is ever read
  }
  void Install(const std::string& plain) {
    // The password is asked for at each call, not kept. The temporary that may hold it lives until
    // Install() returns, so the pointer stays valid.
    Install(plain, CProductSecrets::GetConfigFilesPassword().GetString());
  }

  // Declared before |data|, so the root exists before the object is constructed and is removed
  // after it is destroyed.
  tamber::test::TestRoot root;
  CTDGlobalData data;
};

TEST_F(CTDGlobalDataTest, ReadsEveryValueOfTheInstalledFile) {
  Install(
      "<?xml version=\"1.0\"?><Config><AppConfig>"
      "<ResFile>TamberSearchUtilityRes</ResFile><ProductMutex>{ABC}</ProductMutex>"
      "<ResFile>second</ResFile>"  // the first of a name wins
      "<TimelineListMaxItemsCount>25</TimelineListMaxItemsCount>"
      "<Online_Secure>TrUe</Online_Secure><Update_Online_Secure>1</Update_Online_Secure>"
      "<URL_LINKS_MANAGER>https://l.example/links.aspx</URL_LINKS_MANAGER>"
      "<LinkSourceID>7</LinkSourceID><HelpFile></HelpFile>"
      "<ThemeFileName>Blue.xml</ThemeFileName><ProductName>Müller Suche</ProductName>"
      "</AppConfig></Config>");
  ASSERT_EQ(1, data.LoadAppConfigFile());
  EXPECT_EQ(CString(u"TamberSearchUtilityRes"), data.GetResourceFile());
  EXPECT_EQ(CString(u"{ABC}"), data.m_strProductMutex);
  EXPECT_EQ(25, data.GetTimelineListMaxItemsCount());
  EXPECT_TRUE(data.m_bOnline_Secure);
  EXPECT_FALSE(data.m_bUpdate_Online_Secure);  // "1" is not a boolean: unchanged
  EXPECT_TRUE(data.GetHelpFile().IsEmpty());   // empty text leaves the value
  EXPECT_EQ(CString(u"Blue.xml"), data.m_strThemeFileName);
  EXPECT_EQ(CString(u"Müller Suche"), data.m_strProductName);  // 8-bit text is UTF-8 here
  // The link is the configured address plus the link number and LinkSourceID. A further parameter
  // is appended with its own "&" when there is one; the empty text adds nothing, not even the "&".
  EXPECT_EQ(CString(u"https://l.example/links.aspx?linkid=1&SrcID=7"), data.GetLinkURL(1, u""));
  EXPECT_EQ(CString(u"https://l.example/links.aspx?linkid=1&SrcID=7&x=y"),
            data.GetLinkURL(1, u"x=y"));
}

// Zero means that no document could be had: no file, no decryption or no well-formed XML. The last
// two rows answer 1, because a well-formed document without an AppConfig section counts as read
// and merely sets nothing.
TEST_F(CTDGlobalDataTest, AnswersZeroForEveryConfigurationItCannotRead) {
  struct Case {
    const char* name;
    const char* plain;  // null: no file installed
    const char16_t* password;
    int expected;
  } cases[] = {
      {"missing file", nullptr, nullptr, 0},
      {"wrong password", "<Config/>", u"NotTheOne", 0},
      {"not well formed", "<Config><AppConfig>", nullptr, 0},
      {"empty text", "", nullptr, 0},
      {"no AppConfig", "<Config><Other/></Config>", nullptr, 1},
      {"other root", "<Settings/>", nullptr, 1},
  };
  for (const Case& c : cases) {
    // Removes what the previous case installed; otherwise a case that installs nothing would find
    // an older file.
    fs::remove(root.path() / "Config_Search.xml.tenc");
    if (c.plain && *c.plain) {
      if (c.password) {
        Install(c.plain, c.password);
      } else {
        Install(c.plain);
      }
    } else if (c.plain) {
      // Written directly, since this case wants a file of zero bytes, not the encrypted form of an
      // empty text.
      std::ofstream(root.path() / "Config_Search.xml.tenc");  // an empty file
    }
    // A new object for each case, so no value loaded earlier can hide a failure.
    CTDGlobalData fresh;
    fresh.m_RegistryData.m_strModulePath = U16(root.path()).c_str();
    EXPECT_EQ(c.expected, fresh.LoadAppConfigFile()) << c.name;
    EXPECT_TRUE(fresh.GetResourceFile().IsEmpty()) << c.name;
  }
}

TEST_F(CTDGlobalDataTest, TextEndsAtItsTerminatorOrAtTheDecryptedSize) {
  // 64 bytes, a whole number of blocks and no terminator: nothing past them may be read.
  std::string exact = "<Config><AppConfig><ResFile>R</ResFile></AppConfig></Config>";
  // The text has 60 bytes, so four spaces are added. It must not grow beyond 64, or the unsigned
  // difference would wrap to a huge count.
  exact.append(64 - exact.size(), ' ');
  Install(exact);
  // With TRUE the function returns the decrypted text itself, padding included, so the comparison
  // covers all 64 bytes.
  EXPECT_EQ(CString::FromUtf8(exact), data.MakeConfigFileEx(u"Config_Search.xml", TRUE));

  // A zero byte ends the text even when bytes follow it.
  Install(std::string("<Config/>") + '\0' + "garbage");
  EXPECT_EQ(CString(u"<Config/>"), data.MakeConfigFileEx(u"Config_Search.xml", TRUE));
}

TEST_F(CTDGlobalDataTest, PasswordIsAMachineSettingWithABuiltInDefault) {
  const char16_t* setting = u"Install2024x";
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, CProductSecrets::kProductKey, 0,
                                           nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  // The size is in bytes and includes the terminator: 12 characters and one zero make 13.
  RegSetValueExW(key, CProductSecrets::kConfigFilesPasswordValue, 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(setting), 13 * sizeof(char16_t));
  RegCloseKey(key);
  // Encrypted with the machine setting, so the load succeeds only if the registry value is the
  // password used. The one-argument Install() covers the default in the other tests.
  Install("<Config><AppConfig><ResFile>R</ResFile></AppConfig></Config>", setting);
  ASSERT_EQ(1, data.LoadAppConfigFile());
  EXPECT_EQ(CString(u"R"), data.GetResourceFile());
}

TEST_F(CTDGlobalDataTest, InstallPathsAndPlainNames) {
  EXPECT_EQ(CString(U16(root.path()).c_str()) + u"\\Help.chm", data.MAKEFILE(u"Help.chm"));
  // With FALSE nothing is decrypted; the result is the same plain path that MAKEFILE() gives.
  EXPECT_EQ(data.MAKEFILE(u"Config_Search.xml"),
            data.MakeConfigFileEx(u"Config_Search.xml", FALSE));
}

// The steps build on each other: no install key, then a key to the root, then a key to a second
// folder whose file has the wrong password. One object goes through them all, so anything it
// remembered from an earlier step would show.
TEST_F(CTDGlobalDataTest, TheTrayProgramsCopyFollowsItsInstallKeyAndSkipsTheTimeline) {
  const char16_t* kInstall = u"Software\\Test\\App Paths\\Tray";
  // Rewrites the "Path" value at each call, which lets the test move the installation while |tray|
  // is alive.
  auto setInstallPath = [&](const fs::path& folder) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInstall, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    const std::u16string path = U16(folder);
    RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * 2));
    RegCloseKey(key);
  };
  const fs::path logFile = root.path() / "tray.log";
  LOGGER::CBWLog::Instance().SetFileName(U16(logFile).c_str());
  LOGGER::CBWLog::Instance().StartLogging();
  // Constructed with its own pair of keys, so the folder set in the fixture's |data| has no part
  // in this test.
  CTDGlobalData tray(CMRegistryData::Keys{kInstall, u"Software\\Test\\Tray"});
  EXPECT_EQ(tray.MAKEFILE(u"x"), CString(u"\\x")) << "no install key: no fallback";
  Install(
      "<Config><AppConfig><ResFile>TrayRes</ResFile>"
      "<TimelineListMaxItemsCount>25</TimelineListMaxItemsCount></AppConfig></Config>");
  setInstallPath(root.path());
  EXPECT_EQ(tray.MAKEFILE(u"x"), CString((U16(root.path()) + u"\\x").c_str()));
  ASSERT_EQ(1, tray.LoadAppConfigFile());
  EXPECT_EQ(CString(u"TrayRes"), tray.GetResourceFile());
  // The file does hold 25, so the zero shows that the value was skipped, not that it was absent.
  EXPECT_EQ(0, tray.GetTimelineListMaxItemsCount()) << "the tray copy does not read it";
  // The key is read at every call: a moved installation is found at once.
  const fs::path moved = root.path() / "moved";
  fs::create_directories(moved);
  setInstallPath(moved);
  EXPECT_EQ(tray.MAKEFILE(u"x"), CString((U16(moved) + u"\\x").c_str()));
  // A file that does not decrypt is logged as such.
  const fs::path source = moved / "Config_Search.xml";
  std::ofstream(source) << "<Config/>";
  ASSERT_EQ(0, bwenc_file_encrypt(U16(source).c_str(), U16(moved / "Config_Search.xml.tenc").c_str(),
                                  32, u"NotTheOne"));
  // The new folder holds nothing but this file, so the zero comes from the failed decryption and
  // not from the readable copy left in the root.
  EXPECT_EQ(0, tray.LoadAppConfigFile());
  // Logging is stopped before the file is read back.
  LOGGER::CBWLog::Instance().StopLogging();
  std::ifstream in(logFile, std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("Failed to decrypt file"), std::string::npos);
}

// The digits are taken as one number in the order written. Read as a COLORREF, "966E4A" therefore
// has its red part in the last pair, 0x4A. Eight digits fill all 32 bits, which makes "FFFFFFFF"
// the signed -1, while longer texts give 0 instead of a cut-off number.
TEST(HexStringToIntTest, ReadsColoursAndRefusesWhatDoesNotFit) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"1A", 26},
      {"-1a", -26},
      {"#FF", 255},
      {"", 0},
      {"966E4A", 0x966E4A},
      {"7FFFFFFF", 0x7FFFFFFF},
      {"FFFFFFFF", -1},
      {"123456789", 0},  // nine digits do not fit 32 bits
      {"FFFFFFFFFFFFFFFFFFFF", 0},
      {"g-1", 1},  // other characters add nothing; only a leading "-" negates
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, CTDGlobalData::HexStringToInt(c.text)) << c.text;
  EXPECT_EQ(0, CTDGlobalData::HexStringToInt(nullptr));
}

}  // namespace
