// The set-up wizard driven the way the first start drives it: by an answers file, through every
// page in order, with the refusals that keep a page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Options/COptions.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Ui/Prsht.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/TextConversion.h"
#include "TamberAddIn/Dialogs/QueryPasswordDlg.h"
#include "TamberAddIn/Dialogs/SetupWizard.h"
#include "tests/Support/TestRoot.h"

namespace {

using platform::ui::ScriptedUi;
using platform::ui::UiScript;

// Two stores; the first with two folders of one name (told apart by entry identifier).
CFolderTree MakeStoresTree() {
  // AddChild hands back a handle on the new node rather than a detached copy, so folders added
  // through store and archive hang below root. The order of the calls fixes the index paths the
  // scripts use: 0/1 is the second "Projects", AA11.
  CFolderTree root;
  CFolderTree store = root.AddChild({u"Mailbox", FALSE, u"", u"AA01"});
  store.AddChild({u"Projects", FALSE, u"", u"AA10"});
  store.AddChild({u"Projects", FALSE, u"", u"AA11"});
  CFolderTree archive = root.AddChild({u"Archive", FALSE, u"", u"BB01"});
  archive.AddChild({u"Old", FALSE, u"", u"BB10"});
  return root;
}

class SetupWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The search folder has to be registered before LoadLibraryW, which gets a bare file name. The
    // ASSERT below stops a test whose wizard would have no resources to load.
    platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
    m_hRes = LoadLibraryW(u"TamberAddInRes.dll");
    ASSERT_NE(m_hRes, nullptr);
    // Every path is reported to have 1ULL << 40 bytes free (1 TiB), so the outcome does not depend
    // on the disk the tests run on.
    CUtility::SetDeviceFreeSpaceProbe([](const char16_t*) { return 1ULL << 40; });
  }
  void TearDown() override {
    // The probe is static state of CUtility and would otherwise outlive this test.
    CUtility::SetDeviceFreeSpaceProbe(nullptr);
    FreeLibrary(m_hRes);
  }

  // Goes through a real file so that the answers parser is exercised too. The ofstream is a
  // temporary, closed at the end of its statement, so the text is on disk before FromAnswersFile
  // reads it. A parse error is recorded with its text and an empty script is returned.
  UiScript ScriptFromFile(const std::string& text) {
    auto file = m_root.path() / "answers.txt";
    std::ofstream(file) << text;
    std::string error;
    auto script = UiScript::FromAnswersFile(file, error);
    EXPECT_TRUE(script.has_value()) << error;
    return script.value_or(UiScript());
  }

  // From the welcome page to the access password page, with |location| as the archive folder.
  static UiScript ToAccessPage(const std::filesystem::path& location) {
    UiScript script;
    script.Click(ID_WIZNEXT).Type(1005, platform::Utf8ToUtf16(location.string()));
    // The four clicks leave the location, folders, dates and junk pages in turn; the first Next
    // above left the welcome page.
    for (int page = 0; page < 4; ++page) script.Click(ID_WIZNEXT);
    return script;
  }

  static std::vector<UINT> BoxIds(const ScriptedUi& ui) {
    // A box without a text identifier is listed as 0 instead of being skipped, so it still upsets
    // a comparison with the expected list.
    std::vector<UINT> ids;
    for (const auto& box : ui.MessageBoxes()) ids.push_back(box.textId.value_or(0));
    return ids;
  }

  tamber::test::TestRoot m_root;
  HINSTANCE m_hRes = nullptr;
};

TEST_F(SetupWizardTest, AnswersFileLeadsThroughEveryPageAndEachRefusalKeepsThePage) {
  std::string location = (m_root.path() / "Archive").string();
  std::string answers =
      "# welcome\n"
      "click 12324\n"
      "# location: empty, relative, root, then a good folder\n"
      "type 1005 \n"
      "click 12324\n"
      "answer ok\n"
      "type 1005 archive\n"
      "click 12324\n"
      "answer ok\n"
      "type 1005 /\n"
      "click 12324\n"
      "answer ok\n"
      "type 1005 " +
      location +
      "\n"
      "check 1007 1\n"
      "type 1008 secret-one\n"
      "type 1046 secret-two\n"
      "click 12324\n"
      "answer ok\n"
      "type 1008 abc\n"
      "type 1046 abc\n"
      "click 12324\n"
      "answer ok\n"
      "# 17 two-byte letters: 17 characters but 34 bytes\n"
      "type 1008 ééééééééééééééééé\n"
      "type 1046 ééééééééééééééééé\n"
      "click 12324\n"
      "answer ok\n"
      "type 1008 secret-one\n"
      "type 1046 secret-one\n"
      "click 12324\n"
      "# folders: only the second 'Projects' of the mailbox\n"
      "click 1003\n"
      "treeclick 1036 0/1\n"
      "click 12324\n"
      "# dates, junk\n"
      "click 12324\n"
      "click 12324\n"
      "# access password: mismatch, then a good one\n"
      "check 1065 1\n"
      "type 1066 access-1\n"
      "type 1067 access-2\n"
      "click 12324\n"
      "answer ok\n"
      "type 1067 access-1\n"
      "click 12324\n"
      "# finish\n"
      "click 12325\n";
  // The wizard call is never given ui, so ui has to exist before the call for its script to answer
  // the dialogs. The numbers 12324 and 12325 in the answers are ID_WIZNEXT and ID_WIZFINISH.
  ScriptedUi ui(ScriptFromFile(answers));
  COptions live;
  CFolderTree stores = MakeStoresTree();
  EXPECT_EQ(ShowSetupWizard(nullptr, m_hRes, &live, stores, nullptr), 1);
  // One box per "answer ok", in script order: empty location 103, relative 303, root 301,
  // differing passcodes 191, "abc" 287, the 34-byte passcode 330, differing access passwords 191.
  EXPECT_EQ(BoxIds(ui), (std::vector<UINT>{103, 303, 301, 191, 287, 330, 191}));
  EXPECT_TRUE(ui.Problems().empty()) << ui.Problems().front();
  // No step left over means that the script and the wizard stayed in step; a page that let a bad
  // value through would shift all later clicks.
  EXPECT_EQ(ui.StepsLeft(), 0u);
  ASSERT_FALSE(ui.Dialogs().empty());
  // Each page appears once although seven clicks on Next were refused: a refusal does not enter
  // the page anew.
  EXPECT_EQ(ui.Dialogs()[0].pages, (std::vector<int>{117, 111, 116, 119, 1196, 133, 9}));
  EXPECT_TRUE(ui.Dialogs()[0].watermark && ui.Dialogs()[0].header);

  EXPECT_EQ(platform::Utf16ToUtf8(live.GetArchiveLocation().str()), location);
  EXPECT_TRUE(live.IsSecure());
  EXPECT_EQ(live.GetPasscode(), CString(u"secret-one"));
  EXPECT_FALSE(live.IsAllFolders());
  const CFolderTree& selection = *live.GetSelectedFolders();
  // The selection keeps the whole tree, unticked folders included, so both stores and both
  // "Projects" are still there. Only bNeeded tells the two folders apart, and the tree click on
  // 0/1 set it on the second.
  ASSERT_EQ(selection.GetChildCount(), 2);
  CFolderTree mailbox = selection.GetChild(0);
  ASSERT_EQ(mailbox.GetChildCount(), 2);
  EXPECT_FALSE(mailbox.GetChild(0).GetData()->bNeeded);
  EXPECT_TRUE(mailbox.GetChild(1).GetData()->bNeeded);
  EXPECT_TRUE(live.IsUsingAccessPassword());
  // Checked through the matching function, not by comparing text as for the passcode above.
  EXPECT_TRUE(IsAccessPasswordMatching(u"access-1", live.GetAccessPassword()));
}

TEST_F(SetupWizardTest, CannotBeCancelledAndEndsWithoutChangesWhenNobodyAnswers) {
  ScriptedUi ui(UiScript().PressKey(VK_ESCAPE).CloseBox().Click(IDCANCEL));
  COptions live;
  live.SetArchiveLocation(u"/kept");
  CFolderTree stores = MakeStoresTree();
  // The result is 0 here and 1 after Finish; with 0 the options passed in must be untouched, which
  // the "/kept" location shows.
  EXPECT_EQ(ShowSetupWizard(nullptr, m_hRes, &live, stores, nullptr), 0);
  EXPECT_EQ(live.GetArchiveLocation(), CString(u"/kept"));
  ASSERT_EQ(ui.Dialogs().size(), 1u);
  // Escape and the close box were refused, and Cancel is not there to be clicked.
  EXPECT_TRUE(ui.Dialogs()[0].defaultAnswer);
  // Unlike in the other tests a problem is expected: the click on the absent Cancel button is
  // reported as one.
  EXPECT_FALSE(ui.Problems().empty());
}

TEST_F(SetupWizardTest, AccessPageStartsUncheckedAndLeavingItSoSwitchesThePasswordOff) {
  COptions live;
  // Both values are set beforehand to show that the page ignores the stored state when it opens.
  // Passing it with Next alone clears the flag but leaves the stored text in place.
  live.SetUsingAccessPassword(TRUE);
  live.SetAccessPassword(u"stored");
  ScriptedUi ui(ToAccessPage(m_root.path() / "A").Click(ID_WIZNEXT).Click(ID_WIZFINISH));
  CFolderTree stores = MakeStoresTree();
  EXPECT_EQ(ShowSetupWizard(nullptr, m_hRes, &live, stores, nullptr), 1);
  EXPECT_TRUE(ui.Problems().empty()) << ui.Problems().front();
  EXPECT_FALSE(live.IsUsingAccessPassword());
  EXPECT_EQ(live.GetAccessPassword(), CString(u"stored"));
  EXPECT_TRUE(ui.MessageBoxes().empty());
}

// The access page's two boxes keep the same rules as the passcode boxes, in the wizard's order:
// an empty first box is told as empty, an empty second box under a filled first one as a
// mismatch, then the length rule; each refusal keeps the page and stores nothing.
TEST_F(SetupWizardTest, AccessPasswordPageRefusesEachBrokenRuleWithItsMessage) {
  // The texts go into boxes 1066 and 1067; message is the text identifier of the one box that must
  // refuse them.
  struct Case {
    const char16_t* first;
    const char16_t* second;
    UINT message;
  };
  int round = 0;
  for (const Case& c :
       {Case{u"", u"", 168}, Case{u"", u"access-1", 168}, Case{u"access-1", u"", 191},
        Case{u"access-1", u"access-2", 191}, Case{u"abc", u"abc", 287}}) {
    SCOPED_TRACE(c.message);
    // The script and its list of boxes are new in each round, and the counter gives each round its
    // own archive folder, A0 to A4. After the refusal the same page is filled again with a valid
    // pair, which works only if the wizard stayed on it.
    ScriptedUi ui(ToAccessPage(m_root.path() / ("A" + std::to_string(round++)))
                      .Check(1065, true)
                      .Type(1066, c.first)
                      .Type(1067, c.second)
                      .Click(ID_WIZNEXT)
                      .Answer(IDOK)
                      .Type(1066, u"access-9")
                      .Type(1067, u"access-9")
                      .Click(ID_WIZNEXT)
                      .Click(ID_WIZFINISH));
    COptions live;
    CFolderTree stores = MakeStoresTree();
    EXPECT_EQ(ShowSetupWizard(nullptr, m_hRes, &live, stores, nullptr), 1);
    EXPECT_TRUE(ui.Problems().empty()) << ui.Problems().front();
    // Comparing the whole list also proves that the second, valid pair raised no box.
    EXPECT_EQ(BoxIds(ui), (std::vector<UINT>{c.message}));
    EXPECT_TRUE(live.IsUsingAccessPassword());
    EXPECT_TRUE(IsAccessPasswordMatching(u"access-9", live.GetAccessPassword()));
  }
}

}  // namespace
