// The program as a user starts it, headless: installed configuration and theme, the resource
// library, the access password asked in its dialog, the main dialog run by a script to its end.
#include <gtest/gtest.h>

#include <fstream>

#include "Common/Options/ProductSecrets.h"
#include "Global_DLL/bw_encryption/src/bwenc.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/Registry.h"
#include "TamberSearchUtility/App/CTamberSearchUtilityUiApp.h"
#include "TamberSearchUtility/App/StandaloneInstances.h"
#include "TamberSearchUtility/Theme/CGlobalColors.h"
#include "tests/Support/TestRoot.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::ScriptedUi;
using platform::ui::UiScript;

void Encrypt(const fs::path& plain, const std::string& text) {
  std::ofstream(plain) << text;
  fs::path target = plain;
  target += ".tenc";
  ASSERT_EQ(0, bwenc_file_encrypt(plain.u16string().c_str(), target.u16string().c_str(), 32,
                                  CProductSecrets::GetConfigFilesPassword()));
  fs::remove(plain);
}

TEST(ProgramRunTest, StartsWithThemeAndRunsTheMainDialogToItsEnd) {
  tamber::test::TestRoot root;
  platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
  const fs::path install = root.path() / "install";
  fs::create_directories(install);
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, CMRegistryData::kInstallKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &key, nullptr);
  const std::u16string path = install.u16string();
  RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>((path.size() + 1) * 2));
  const std::u16string file = (install / "TamberSearchUtility").u16string();
  RegSetValueExW(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                 static_cast<DWORD>((file.size() + 1) * 2));
  RegCloseKey(key);
  Encrypt(install / "Config_Search.xml",
          "<Config><AppConfig><ResFile>TamberSearchUtilityRes</ResFile>"
          "<ThemeFileName>Theme.xml</ThemeFileName>"
          "<TimelineListMaxItemsCount>25</TimelineListMaxItemsCount></AppConfig></Config>");
  Encrypt(install / "Theme.xml", "<Theme><Colors><clrDlgBk>F0F4FA</clrDlgBk></Colors></Theme>");

  StandaloneInstances instances;
  ScriptedUi ui{UiScript().Click(1020).Click(1019).CloseBox()};
  CTamberSearchUtilityUiApp app(instances, CString());
  app.InitInstance();
  app.ExitInstance();
  LOGGER::CBWLog::Instance().StopLogging();
  EXPECT_EQ(app.GetOutcome(), CTamberSearchUtilityApp::Outcome::Ran);
  EXPECT_EQ(GetGlobalColors().Get(theme::clrDlgBk), RGB(0xF0, 0xF4, 0xFA)) << "theme file read";
  ASSERT_EQ(ui.Dialogs().size(), 1u);
  EXPECT_EQ(ui.Dialogs()[0].templateId, 132);
  EXPECT_EQ(ui.StepsLeft(), 0u);
  EXPECT_TRUE(ui.Problems().empty());
}

}  // namespace
