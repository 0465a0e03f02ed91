// The toolbar's commands pressed by the scripted user in the mail client: Pause and Auto Archive
// through the modes, Status, Contents, Support and About, and where their targets went; Archive
// Now while another profile's run holds the archive.
#include <algorithm>
#include <chrono>
#include <fstream>

#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/ExclusiveFileLock.h"
#include "tests/TamberAddIn/ArchiveReadBack.h"
#include "tests/TamberAddIn/CommandsHost.h"
#include "tests/TamberAddIn/MailGenerator.h"
#include "tests/TamberAddIn/ProgramStandIns.h"

namespace addin::test {
namespace {

namespace fs = std::filesystem;
using platform::ui::ScriptedUi;
using platform::ui::UiScript;

constexpr int IDC_ABOUT_LINK = 1204;
constexpr char kIconAndCaption[] = "icon and caption";

// The style the toolbar shows for the item of |caption|: true when icon and caption.
bool ShowsIcon(const std::string& line) { return line.find(kIconAndCaption) != std::string::npos; }

class ToolbarCommandsTest : public CommandsHostTest {};

TEST_F(ToolbarCommandsTest, PauseAndAutoArchiveMoveBetweenTheModesAndSaveOnlyWhatChanged) {
  const struct {
    const char* what;
    bool startPaused;
    const char16_t* press;
    bool paused;       // the mode afterwards
    bool fileWritten;  // cusoptions.xml written again
  } cases[] = {
      {"pause while automatic", false, u"Pause", true, true},
      {"auto archive while automatic", false, u"Auto Archive", false, false},
      {"pause while paused", true, u"Pause", true, false},
      {"auto archive while paused", true, u"Auto Archive", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SaveOptions([&](COptions& options) {
      options.SetLastSessionPaused(c.startPaused ? TRUE : FALSE);
      options.SetDontShowPausedWarning(TRUE);
    });
    ASSERT_EQ(StartClient(), S_OK) << m_err.str();
    ASSERT_EQ(ToolbarLine(c.startPaused ? "Paused" : "Ready").empty(), false) << ToolbarLine("");
    fs::remove(CustomOptionsFile());
    ASSERT_TRUE(Press(c.press));
    EXPECT_EQ(fs::exists(CustomOptionsFile()), c.fileWritten);
    if (c.fileWritten) {
      EXPECT_EQ(LoadedOptions().IsLastSessionPaused(), c.paused ? TRUE : FALSE);
    }
    EXPECT_FALSE(ToolbarLine(c.paused ? "Paused" : "Ready").empty());
    EXPECT_EQ(ShowsIcon(ToolbarLine("Pause")), c.paused);
    EXPECT_EQ(ShowsIcon(ToolbarLine("Auto Archive")), !c.paused);
    EXPECT_FALSE(ShowsIcon(ToolbarLine("Archive Now")));
    m_host.reset();
  }
}

TEST_F(ToolbarCommandsTest, ContentsAndSupportHandTheirTargetsToTheDesktopOpener) {
  SaveOptions();
  ASSERT_EQ(StartClient(), S_OK) << m_err.str();
  ASSERT_TRUE(Press(u"Contents"));
  ASSERT_TRUE(Press(u"Support"));
  auto opened = WaitForRecordedLines(OpenerRecord(), 2);
  ASSERT_EQ(opened.size(), 2u);
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened[0], (ProgramFolder() / "Help.chm").string());
  EXPECT_EQ(opened[1], "https://www.brindlewick.com/linker/links.aspx?linkid=2&SrcID=121");
}

TEST_F(ToolbarCommandsTest, AboutShowsTheVersionAndOpensItsLinkOnlyWhenTheLinkIsClicked) {
  SaveOptions();
  ASSERT_EQ(StartClient(), S_OK) << m_err.str();
  {
    ScriptedUi ui(UiScript().Click(IDC_ABOUT_LINK).PressKey(VK_ESCAPE));
    ASSERT_TRUE(Press(u"About"));
    auto dialogs = ui.Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].templateId, 100);
    EXPECT_EQ(dialogs[0].result, IDCANCEL);
    const auto link = std::find_if(dialogs[0].controls.begin(), dialogs[0].controls.end(),
                                   [](const auto& control) { return control.id == IDC_ABOUT_LINK; });
    ASSERT_NE(link, dialogs[0].controls.end());
    EXPECT_NE(link->text.find(u"version 2.50"), std::u16string::npos);
    EXPECT_TRUE(ui.Problems().empty());
  }
  {
    ScriptedUi ui(UiScript().Click(IDOK));
    ASSERT_TRUE(Press(u"About"));
    ASSERT_EQ(ui.Dialogs().size(), 1u);
    EXPECT_EQ(ui.Dialogs()[0].result, IDOK);
  }
  EXPECT_EQ(
      WaitForRecordedLines(OpenerRecord(), 1),
      std::vector<std::string>{"https://www.brindlewick.com/linker/links.aspx?linkid=1&SrcID=121"});
}

TEST_F(ToolbarCommandsTest, StatusShowsTheStatusDialog) {
  SaveOptions();
  ASSERT_EQ(StartClient(), S_OK) << m_err.str();
  ScriptedUi ui(UiScript().Click(IDOK));
  ASSERT_TRUE(Press(u"Ready"));
  ASSERT_EQ(ui.Dialogs().size(), 1u);
  EXPECT_EQ(ui.Dialogs()[0].templateId, 146);
}

// Another mail profile's run holds the shared archive (its lock file in the Data folder): Archive
// Now waits, stores nothing meanwhile and says so on the Status button; Pause ends the waiting
// run, and a run that waits until the other lets go archives everything once.
TEST_F(ToolbarCommandsTest, ArchiveNowWaitsWhileAnotherRunHoldsTheArchiveAndSaysSo) {
  SaveOptions([](COptions& options) { options.SetDontShowPausedWarning(TRUE); });
  {
    tamber::test::MailGenerator generator(m_profile, 5);
    generator.Generate(0, 3, tamber::test::MailShape{});
  }
  fs::create_directories(ArchiveFolder() / "Data");
  platform::ExclusiveFileLock otherRun(ArchiveFolder() / "Data" / "Run.lock");
  int error = 0;
  ASSERT_EQ(otherRun.TryTake(error), platform::ExclusiveFileLock::Result::Taken) << error;
  ASSERT_EQ(StartClient(), S_OK) << m_err.str();
  // Bounded only to end a hang: the run thread is on its own time.
  const auto showsWithin = [&](const std::string& caption) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    m_host->PumpUntil([&] {
      return !ToolbarLine(caption).empty() || std::chrono::steady_clock::now() > deadline;
    });
    return !ToolbarLine(caption).empty();
  };
  const auto pressArchiveNow = [&] {
    ASSERT_TRUE(m_host->Perform({platform::outlook::HostStep::Kind::Press, u"Archive Now", 0}));
  };

  pressArchiveNow();
  ASSERT_TRUE(showsWithin("Waiting for the archive...")) << ToolbarLine("");
  EXPECT_TRUE(tamber::test::ReadArchiveRows(ArchiveFolder()).empty());
  ASSERT_TRUE(Press(u"Pause"));  // returns once the add-in is idle: the run has ended
  EXPECT_FALSE(ToolbarLine("Paused").empty()) << ToolbarLine("");
  EXPECT_TRUE(tamber::test::ReadArchiveRows(ArchiveFolder()).empty());

  pressArchiveNow();
  ASSERT_TRUE(showsWithin("Waiting for the archive...")) << ToolbarLine("");
  otherRun.Release();
  m_host->PumpUntilIdle();
  EXPECT_FALSE(ToolbarLine("Ready").empty()) << ToolbarLine("");
  EXPECT_EQ(tamber::test::ReadArchiveRows(ArchiveFolder()).size(), 3u);
  // The run let go of the archive as it ended: nothing of it is left in the Data folder.
  EXPECT_FALSE(fs::exists(ArchiveFolder() / "Data" / "Run.lock"));
}

}  // namespace
}  // namespace addin::test
