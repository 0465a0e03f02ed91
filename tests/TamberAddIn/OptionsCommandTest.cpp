// The Options command around the sheet: both option files written whatever way the sheet ended,
// the log switched as the options say, and the store tree's answers for what it cannot list.
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/TextConversion.h"
#include "TamberAddIn/Connect.h"
#include "tests/Support/TestRoot.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::ScriptedUi;
using platform::ui::UiScript;

class OptionsCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
    m_connect = platform::ComPtr<CConnect>(new CConnect());
    m_connect->m_hResourceModule = LoadLibraryW(u"TamberAddInRes.dll");
    ASSERT_NE(m_connect->m_hResourceModule, nullptr);
    fs::create_directories(m_root.path() / "Data");
    m_user = m_root.path() / "Data" / "usroptions.vqx";
    m_custom = m_root.path() / "Data" / "cusoptions.xml";
    m_connect->m_strUserOptionsPath = CString(platform::Utf8ToUtf16(m_user.string()));
    m_connect->m_strCustomOptionsPath = CString(platform::Utf8ToUtf16(m_custom.string()));
    LOGGER::CBWLog::Instance().SetFileName(
        CString(platform::Utf8ToUtf16((m_root.path() / "addin.log").string())));
  }
  void TearDown() override {
    LOGGER::CBWLog::Instance().StopLogging();
    FreeLibrary(m_connect->m_hResourceModule);
    m_connect = platform::ComPtr<CConnect>();
  }

  tamber::test::TestRoot m_root;
  platform::ComPtr<CConnect> m_connect;
  fs::path m_user, m_custom;
};

TEST_F(OptionsCommandTest, SavesBothFilesAfterEveryEndingAndSwitchesTheLog) {
  struct Case {
    const char* name;
    bool logging;
    int button;
    bool loggingAfter;
  };
  for (const Case& c :
       {Case{"cancelled", true, IDCANCEL, false}, Case{"log switched on", true, IDOK, true},
        Case{"log switched off", false, IDOK, false}}) {
    SCOPED_TRACE(c.name);
    fs::remove(m_user);
    fs::remove(m_custom);
    ScriptedUi ui(UiScript().SelectPage(4).Check(1071, c.logging).Click(c.button));
    m_connect->OnClickOptions(nullptr, nullptr);
    EXPECT_TRUE(ui.Problems().empty()) << ui.Problems().front();
    EXPECT_TRUE(fs::exists(m_user));
    EXPECT_TRUE(fs::exists(m_custom));
    EXPECT_EQ(m_connect->m_Options.IsLoggingEnabled() == TRUE, c.loggingAfter);
    EXPECT_EQ(LOGGER::CBWLog::Instance().IsLogging(), c.loggingAfter);
  }
}

TEST_F(OptionsCommandTest, StoreTreeAnswersForWhatItCannotList) {
  EXPECT_EQ(m_connect->FillPSTsList(nullptr), 0);
  CFolderTree tree;
  // No session, so no store table: nothing listed, the tree untouched.
  EXPECT_EQ(m_connect->FillPSTsList(&tree), 0);
  EXPECT_EQ(tree.GetChildCount(), 0);
  EXPECT_EQ(m_connect->AddSubFolders(nullptr, nullptr), 0);
  // A folder that cannot be read has no subfolders to add.
  EXPECT_EQ(m_connect->AddSubFolders(nullptr, &tree), 1);
  EXPECT_EQ(tree.GetChildCount(), 0);
}

}  // namespace
