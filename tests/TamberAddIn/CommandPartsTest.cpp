// The pieces behind the toolbar's commands on their own: the text a search query keeps, the web
// links that may reach the desktop's opener, and the about box's link answering only its click.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Office/CommandBarObjects.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/AboutDlg.h"
#include "TamberAddIn/SearchRequestFile.h"
#include "tests/Support/TestRoot.h"
#include "tests/TamberAddIn/ProgramStandIns.h"

namespace addin::test {
namespace {

namespace fs = std::filesystem;

constexpr int IDC_ABOUT_LINK = 1204;
// The base address the about box's link is expected to use with a COptions that has had nothing
// loaded or set; the test adds the query string itself.
constexpr char kDefaultPage[] = "https://www.brindlewick.com/linker/links.aspx";

// Puts a recording program in place of the desktop's opener through the TAMBER_OPENER variable, so
// that a test sees which addresses were handed over and no browser starts. The program and its
// record lie in this test's own m_root, so no lines carry over from another test.
class WebLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteRecordingProgram(m_root.path() / "opener", Record());
    // setenv copies the string, so the temporary path may go at the end of the statement; the 1
    // replaces a value already set in the environment.
    setenv("TAMBER_OPENER", (m_root.path() / "opener").c_str(), 1);
  }
  void TearDown() override { unsetenv("TAMBER_OPENER"); }
  fs::path Record() const { return m_root.path() / "opened.txt"; }

  tamber::test::TestRoot m_root;
};

TEST(SearchQueryTextTest, ControlCharactersAreDroppedAndTheRestKept) {
  // Dropped characters leave no space behind: the tab, carriage return and line feed of the second
  // case vanish and the words close up. The third case takes characters from both control ranges,
  // 0x01 to 0x1F and 0x7F to 0x9F. In the surrogate case 0xD83D is followed by b, the first 0xDE00
  // has no high half before it, and the last two stand in the wrong order, so no pair forms and
  // only abc is left. Markup characters are kept as typed, not escaped.
  const struct {
    std::u16string typed, kept;
  } cases[] = {{u"plain words", u"plain words"},
               {u"tab\there\r\nnew line", u"tabherenew line"},
               {u"\x01\x1F\x7F\x85\x9F", u""},
               {u"a\uFFFEb\uFFFFc", u"abc"},
               // Only surrogates in pairs are characters: a lone one has no UTF-8 form.
               {std::u16string{u'a', 0xD83D, u'b', 0xDE00, u'c', 0xDE00, 0xD83D},
                u"abc"},
               {u"emoji \U0001F600 kept", u"emoji \U0001F600 kept"},
               {u"<&>'\" and \u00E9\u4E2D", u"<&>'\" and \u00E9\u4E2D"}};
  for (const auto& c : cases) EXPECT_EQ(SearchQueryText(c.typed), c.kept);
}

TEST_F(WebLinkTest, OnlyWebAddressesReachTheOpener) {
  // The scheme decides and its case does not matter: HTTPS in capitals passes, while ftp, file, a
  // bare path and an empty base are refused.
  const struct {
    const char16_t* base;
    bool opened;
  } cases[] = {{u"file:///etc/passwd", false},     {u"/usr/bin/xterm", false},
               {u"javascript:alert(1)", false},    {u"", false},
               {u"ftp://example.org/x", false},    {u"HTTPS://Example.org/links", true},
               {u"http://example.org/links", true}};
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    INT_PTR result = OpenWebLink(c.base, 121, 2);
    // The result follows ShellExecute's convention, where a value above 32 means success, so a
    // refused address has to give 32 or less.
    EXPECT_EQ(result > 32, c.opened) << CString(c.base).ToUtf8();
    // The third argument ends up as linkid and the second as SrcID, and the base keeps the case it
    // was given in.
    if (c.opened) expected.push_back(CString(c.base).ToUtf8() + "?linkid=2&SrcID=121");
  }
  // Each accepted link is recorded by a run of the opener of its own, so the lines may arrive in
  // another order than the calls. Both lists are sorted before they are compared, and a refused
  // address in the record would make them differ.
  auto opened = WaitForRecordedLines(Record(), expected.size());
  std::sort(opened.begin(), opened.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opened, expected);
}

TEST_F(WebLinkTest, TheAboutBoxOpensItsLinkOnlyOnTheLinksOwnClick) {
  platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
  HMODULE hRes = LoadLibraryW(u"TamberAddInRes.dll");
  ASSERT_NE(hRes, nullptr);
  // Declared outside the block below because the box still refers to the option set when the link
  // is clicked later on.
  COptions options;
  {
    // The box keeps the module and the option set after it closed, until it is shown again.
    platform::ui::ScriptedUi ui(platform::ui::UiScript().Click(IDOK));
    // Shown once with a scripted click on OK only to hand over the module and the options; the
    // dialog made next goes straight to AboutDlgProc, with 0 as its parameter, and gets neither
    // from its caller.
    ASSERT_EQ(ShowAboutDlg(hRes, nullptr, &options), IDOK);
  }
  HWND dialog = CreateDialogParamW(hRes, MAKEINTRESOURCEW(100), nullptr, AboutDlgProc, 0);
  ASSERT_NE(dialog, nullptr);
  HWND link = GetDlgItem(dialog, IDC_ABOUT_LINK);
  // Each row but the double click and the disabled notice, which differ only in the code, breaks
  // another of the three conditions: the right id, the link's own window and STN_CLICKED must all
  // come together.
  const struct {
    int id;
    HWND control;
    UINT code;
  } ignored[] = {{IDC_ABOUT_LINK, link, 1},               // a double click
                 {IDC_ABOUT_LINK, link, 3},               // disabled
                 {IDC_ABOUT_LINK, nullptr, STN_CLICKED},  // a command carrying the id only
                 {1205, link, STN_CLICKED}};
  for (const auto& c : ignored) AboutDlg_OnCommand(dialog, c.id, c.control, c.code);
  AboutDlg_OnCommand(dialog, IDC_ABOUT_LINK, link, STN_CLICKED);
  // Five commands were sent and a single line is expected, the one from the last call, which alone
  // met all conditions.
  EXPECT_EQ(WaitForRecordedLines(Record(), 1),
            std::vector<std::string>{std::string(kDefaultPage) + "?linkid=1&SrcID=121"});
  DestroyWindow(dialog);
  FreeLibrary(hRes);
}

// The Status button and the three items of the Archiving popup, on a bar of their own.
struct ArchivingButtons {
  platform::ComPtr<platform::office::CommandBarsObject> bars =
      platform::MakeCom<platform::office::CommandBarsObject>();
  platform::ComPtr<Office::CommandBarButton> status, pause, autoArchive, archiveNow;

  // Makes one bar and adds four buttons to it in the order status, pause, autoArchive, archiveNow,
  // then keeps each through its button interface, which is what CConnect's members take.
  ArchivingButtons() {
    // A VT_EMPTY variant stands for an argument left out, so the bar and the controls get their
    // defaults.
    VARIANT empty;
    empty.vt = VT_EMPTY;
    Office::CommandBar* bar = nullptr;
    bars->Add(empty, empty, empty, empty, &bar);
    platform::ComPtr<Office::CommandBar> barHolder(bar);
    Office::CommandBarControls* controls = nullptr;
    bar->get_Controls(&controls);
    platform::ComPtr<Office::CommandBarControls> controlsHolder(controls);
    for (auto* button : {&status, &pause, &autoArchive, &archiveNow}) {
      VARIANT type;
      type.vt = VT_I4;
      type.lVal = Office::msoControlButton;
      Office::CommandBarControl* control = nullptr;
      controls->Add(type, empty, empty, empty, empty, &control);
      // QueryInterface adds a reference of its own, so the one from Add can be released straight
      // away. The void pointer is read as a CommandBarControl first and only then cast down to
      // CommandBarButton.
      void* object = nullptr;
      control->QueryInterface(Office::IID__CommandBarButton, &object);
      control->Release();
      *button = platform::ComPtr<Office::CommandBarButton>(
          static_cast<Office::CommandBarButton*>(static_cast<Office::CommandBarControl*>(object)));
    }
  }
};

TEST(ArchivingModeCommandsTest, PauseAndAutoArchiveFollowTheTableOfModes) {
  tamber::test::TestRoot root;
  platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
  HMODULE hRes = LoadLibraryW(u"TamberAddInRes.dll");
  ASSERT_NE(hRes, nullptr);
  // Mode 0 is paused, 1 automatic and 2 an Archive Now run. The options file is written exactly
  // when the saved paused flag changes: pausing from 1 or 2 turns it on and leaving 0 turns it
  // off, while Auto Archive during a run goes from 2 to 1 with the flag off both times, so nothing
  // is written.
  const struct {
    const char* what;
    int modeBefore;
    bool pause;  // else Auto Archive
    int modeAfter;
    bool written;
    const char16_t* caption;  // the Status button's afterwards
  } cases[] = {
      {"pause while automatic", 1, true, 0, true, u"Paused"},
      {"auto archive while automatic", 1, false, 1, false, u"Ready"},
      {"pause while paused", 0, true, 0, false, u"Paused"},
      {"auto archive while paused", 0, false, 1, true, u"Ready"},
      // During an Archive Now run the Status button keeps the run's look until the run ends.
      {"pause during a run", 2, true, 0, true, u"Archiving..."},
      {"auto archive during a run", 2, false, 1, false, u"Archiving..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ComPtr<CConnect> connect{new CConnect()};
    ArchivingButtons buttons;
    connect->m_hResourceModule = hRes;
    connect->m_spStatus = buttons.status;
    connect->m_spPause = buttons.pause;
    connect->m_spAutoArchive = buttons.autoArchive;
    connect->m_spArchiveNow = buttons.archiveNow;
    const fs::path options = root.path() / "cusoptions.xml";
    // Removes what an earlier case wrote, so that the file's existence after the click tells about
    // this case alone.
    fs::remove(options);
    connect->m_strCustomOptionsPath = CString(options.u16string());
    // From here to the Status look, the object is brought by hand into the state that belongs to
    // modeBefore. The saved flag, the mode, the hold and the run flag have to agree, or the click
    // would start from a state the table does not describe.
    connect->m_Options.SetLastSessionPaused(c.modeBefore == 0 ? TRUE : FALSE);
    connect->m_nArchivingMode = c.modeBefore;
    connect->m_bHoldAutoRun = c.modeBefore == 0 ? TRUE : FALSE;
    connect->m_bActiveManualRun = c.modeBefore == 2 ? TRUE : FALSE;
    connect->ShowArchivingMode(c.modeBefore);
    // Gives the Status button its look before the click, since the two run cases expect the
    // caption to outlast it.
    connect->SetStatusLook(c.modeBefore == 2 ? 241 : c.modeBefore == 0 ? 276 : 242, 0, 4);

    if (c.pause)
      connect->OnClickPause(nullptr, nullptr);
    else
      connect->OnClickAutoArchive(nullptr, nullptr);

    EXPECT_EQ(connect->m_nArchivingMode, c.modeAfter);
    EXPECT_EQ(connect->m_bHoldAutoRun, c.modeAfter == 0 ? TRUE : FALSE);
    // Both buttons ask a manual run to stop, Auto Archive as well as Pause; without a run the flag
    // stays off.
    EXPECT_EQ(connect->m_bStopManualRun, c.modeBefore == 2 ? TRUE : FALSE);
    EXPECT_EQ(fs::exists(options), c.written);
    if (c.written) {
      // Read back into a fresh COptions, so the flag comes from the file and not from the
      // connect's memory.
      COptions saved;
      ASSERT_TRUE(saved.LoadCustomOptions(CString(options.u16string())));
      EXPECT_EQ(saved.IsLastSessionPaused(), c.modeAfter == 0 ? TRUE : FALSE);
    }
    EXPECT_EQ(buttons.status->GetCaption(), c.caption);
    // The icon marks the current mode, so one of the three buttons has it. No case ends in mode 2,
    // which leaves Archive Now with its caption only, even when a run was active before the click.
    EXPECT_EQ(buttons.pause->GetStyle(),
              c.modeAfter == 0 ? Office::msoButtonIconAndCaption : Office::msoButtonCaption);
    EXPECT_EQ(buttons.autoArchive->GetStyle(),
              c.modeAfter == 1 ? Office::msoButtonIconAndCaption : Office::msoButtonCaption);
    EXPECT_EQ(buttons.archiveNow->GetStyle(),
              c.modeAfter == 2 ? Office::msoButtonIconAndCaption : Office::msoButtonCaption);
  }
  FreeLibrary(hRes);
}

}  // namespace
}  // namespace addin::test
