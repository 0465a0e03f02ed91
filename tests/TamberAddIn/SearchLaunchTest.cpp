// The search box and the Search and Timeline buttons in the mail client: the box found by the
// add-in's hook and subclassed, Enter and the buttons writing Search.xml and starting the tray
// program with its verb, and the windows that are not the box left alone.
#include <fstream>

#include "Platform/Office/CommandBarObjects.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/Windows.h"
#include "tests/TamberAddIn/CommandsHost.h"
#include "tests/TamberAddIn/ProgramStandIns.h"

namespace addin::test {
namespace {

namespace fs = std::filesystem;
using platform::ui::ScriptedUi;
using platform::ui::UiScript;

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SearchLaunchTest : public CommandsHostTest {
 protected:
  void SetUp() override {
    CommandsHostTest::SetUp();
    SaveOptions();
    ASSERT_EQ(StartClient(), S_OK) << m_err.str();
  }
  HWND BoxWindow() const {
    auto found = m_host->explorer()->Bars().FindEditBox();
    return found ? found->window : nullptr;
  }
  std::string BoxLine() const {
    for (const auto& line : m_host->DescribeToolbars())
      if (line.find("edit box") != std::string::npos) return line;
    return {};
  }
};

TEST_F(SearchLaunchTest, EnterInTheBoxWritesTheEscapedQueryAndStartsASearch) {
  ASSERT_NE(BoxWindow(), nullptr);
  ASSERT_TRUE(Type(u"Tom & \"Jerry\" <cat>\x01 it's"));
  ASSERT_TRUE(Enter());
  EXPECT_EQ(WaitForRecordedLines(TrayRecord(), 1), std::vector<std::string>{"-search"});
  EXPECT_EQ(FileText(SearchFile()),
            "<?xml version=\"1.0\"?>\r\n"
            "<Search>\r\n"
            "<TimeLine Value=\"FALSE\"/>\r\n"
            "<QueryString Value=\"Tom &amp; &quot;Jerry&quot; &lt;cat&gt; it&apos;s\"/>\r\n"
            "</Search>\r\n");
  // The box keeps the keyboard focus for the next query.
  EXPECT_EQ(GetFocus(), BoxWindow());
}

TEST_F(SearchLaunchTest, TheButtonsStartTheirVerbAndOnlyATextSearchWritesTheFile) {
  ASSERT_TRUE(Press(u"Search"));  // an empty box: no file
  EXPECT_FALSE(fs::exists(SearchFile()));
  ASSERT_TRUE(Type(u"first"));
  ASSERT_TRUE(Press(u"Search"));
  EXPECT_EQ(WaitForRecordedLines(TrayRecord(), 2),
            (std::vector<std::string>{"-search", "-search"}));
  const std::string written = FileText(SearchFile());
  EXPECT_NE(written.find("Value=\"first\""), std::string::npos) << written;
  ASSERT_TRUE(Type(u"second"));
  ASSERT_TRUE(Press(u"Timeline"));
  EXPECT_EQ(WaitForRecordedLines(TrayRecord(), 3),
            (std::vector<std::string>{"-search", "-search", "-timeline"}));
  EXPECT_EQ(FileText(SearchFile()), written);
  // Leaving the box for the button took its text over without a search of its own.
  EXPECT_NE(BoxLine().find("text \"second\""), std::string::npos) << BoxLine();
}

TEST_F(SearchLaunchTest, AMissingTrayProgramIsReportedToTheUser) {
  fs::remove(ProgramFolder() / "TamberSearchforArchive");
  ScriptedUi ui(UiScript().Answer(IDOK).Answer(IDOK));
  ASSERT_TRUE(Press(u"Timeline"));
  ASSERT_TRUE(Type(u"query"));
  ASSERT_TRUE(Enter());
  auto boxes = ui.MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.textId, 198u);
    EXPECT_EQ(box.caption, u"Tamber Archive");
  }
  EXPECT_TRUE(fs::exists(SearchFile()));  // the query is written all the same
  EXPECT_NE(Log().find("TamberSearchforArchive.exe ) failed"), std::string::npos);
}

TEST_F(SearchLaunchTest, OnlyTheToolbarsBoxIsSubclassedAndOnlyOnce) {
  HWND box = BoxWindow();
  ASSERT_NE(box, nullptr);
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(box, &rect));
  HWND explorer = m_host->ExplorerWindow();
  POINT origin{0, 0};
  ClientToScreen(explorer, &origin);
  const struct {
    const char* what;
    HWND parent;
    int x, y;  // in the parent's client area (screen for a top-level window)
  } cases[] = {
      {"another top-level window over the box", nullptr, rect.left, rect.top},
      {"a window of the explorer elsewhere", explorer, 500, 400},
      {"a second window of the explorer over the box", explorer, rect.left - origin.x,
       rect.top - origin.y},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HWND other = CreateWindowExW(0, u"RichEdit20W", u"", c.parent ? WS_CHILD : 0, c.x, c.y,
                                 rect.right - rect.left, rect.bottom - rect.top, c.parent, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    LONG_PTR before = GetWindowLongPtrW(other, GWLP_WNDPROC);
    m_host->PumpUntilIdle();
    EXPECT_EQ(GetWindowLongPtrW(other, GWLP_WNDPROC), before);
    EXPECT_NE(GetWindowLongPtrW(box, GWLP_WNDPROC), before);  // the box itself is subclassed
    DestroyWindow(other);
  }
}

}  // namespace
}  // namespace addin::test
