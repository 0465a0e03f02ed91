// A message whose sender, recipients and subject are each 3,000 characters (they come from mail,
// with no bound) goes through both pages whole: listed, chosen in the From and To boxes, shown
// in its details, opened and saved on the search page; listed, shown, opened and saved on the
// timeline.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchUtility/Pages/CSearchPage.h"
#include "TamberSearchUtility/Pages/CTimeLinePage.h"
#include "tests/Support/WaitFor.h"
#include "tests/TamberSearchUtility/PagesTestSupport.h"

namespace {

using platform::ui::ScriptedUi;
using platform::ui::UiScript;

// Far beyond what a search of a few messages takes on a loaded machine.
constexpr std::chrono::seconds kSearchLimit{60};

// |words| repeated up to exactly 3,000 characters, the last one a full stop (the page trims
// names: a blank at the end would not be part of the name chosen).
std::u16string Long(const std::u16string& words) {
  std::u16string text;
  while (text.size() < 3000) text += words;
  text.resize(3000);
  text.back() = u'.';
  return text;
}

class LongFieldsTest : public ::testing::Test, public pages_test::PagesFixture {
 protected:
  void SetUp() override {
    BuildArchive({{1, 40, subject.c_str(), false, sender.c_str(), recipient.c_str()},
                  {1, 10, u"invoice for Carl", false, u"Carl", u"Dana"}});
    const auto recorder = root.path() / "recorder.sh";
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
    std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
    setenv("TAMBER_OPENER", recorder.c_str(), 1);
  }
  void TearDown() override { unsetenv("TAMBER_OPENER"); }

  // Saves the selected message of |save| to a new file; its bytes.
  template <typename Save>
  std::string SaveSelected(Save save, const char* name) {
    const auto target = root.path() / name;
    ScriptedUi ui{UiScript().ChoosePath(target.u16string())};
    save();
    EXPECT_TRUE(ui.Problems().empty());
    std::ifstream in(target, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Details of the selected message: its dialog shows, and nothing else does.
  template <typename Show>
  void ShowDetails(Show show) {
    ScriptedUi ui{UiScript().Click(IDOK)};
    show();
    ASSERT_EQ(ui.Dialogs().size(), 1u);
    EXPECT_EQ(ui.Dialogs()[0].templateId, 103);
    EXPECT_TRUE(ui.MessageBoxes().empty());
  }

  // The bytes the archive holds for the long message (see PagesFixture::BuildArchive).
  static std::string LongMessageBytes() { return std::string("\xD0\xCF\x11\xE0\x01\x28\x03", 7); }

  const std::u16string sender = Long(u"Sender Name ");
  const std::u16string recipient = Long(u"Recipient Name ");  // one recipient
  const std::u16string subject = Long(u"invoice lines ");
  const std::filesystem::path opened = root.path() / "opened.txt";
};

TEST_F(LongFieldsTest, TheSearchPageListsChoosesShowsOpensAndSavesIt) {
  CSearchPage page(app);
  ASSERT_TRUE(page.Create(Host()));
  ShowWindow(page.m_hWnd, SW_SHOW);
  SetDlgItemTextW(page.m_hWnd, 1000, u"invoice");
  page.OnBnClickedButtonSearch();
  ASSERT_TRUE(tamber::test::WaitFor([&] { return !page.IsSearching(); }, kSearchLimit));
  page.DrainViewQueue();
  ASSERT_EQ(page.GetRowCount(), 2);

  // Chosen in the From box, then in the To box: only the long message is listed, whole.
  struct Choice {
    int combo;
    const std::u16string& text;
  } choices[] = {{1011, sender}, {1012, recipient}};
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.combo);
    const auto item = static_cast<int>(
        SendDlgItemMessageW(page.m_hWnd, c.combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(c.text.c_str())));
    ASSERT_GT(item, 0);
    page.OnComboChosen(c.combo, item);
    ASSERT_EQ(page.GetRowCount(), 1);
    const search_page::Row row = page.GetRowTexts(0);
    EXPECT_EQ(row[0].str(), sender);
    EXPECT_EQ(row[1].str(), recipient);
    EXPECT_EQ(row[2].str(), subject);
    page.OnComboChosen(c.combo, 0);
    EXPECT_EQ(page.GetRowCount(), 2);
  }

  page.OnComboChosen(1011, static_cast<int>(SendDlgItemMessageW(
                               page.m_hWnd, 1011, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(sender.c_str()))));
  ListView_SetItemState(GetDlgItem(page.m_hWnd, 1002), 0, LVIS_SELECTED, LVIS_SELECTED);
  ShowDetails([&] { page.OnMessageDetails(); });
  EXPECT_EQ(SaveSelected([&] { page.OnSaveMessage(); }, "from-search.msg"), LongMessageBytes());
  {
    ScriptedUi ui{UiScript()};
    page.OnOpenMessage();
    EXPECT_TRUE(ui.MessageBoxes().empty());
  }
  EXPECT_EQ(tamber::test::WaitForLines(opened, 1).size(), 1u) << "the opener was started";
}

TEST_F(LongFieldsTest, TheTimelineListsShowsOpensAndSavesIt) {
  app.m_GlobalData.m_nTimelineListMaxItemsCount = 10;
  CTimeLinePage page(app);
  ASSERT_TRUE(page.Create(Host()));
  MonthCal_SetCurSel(GetDlgItem(page.m_hWnd, 1003), &day);
  SendDlgItemMessageW(page.m_hWnd, 2282, CB_SETCURSEL, 0, 0);  // by message date
  ShowWindow(page.m_hWnd, SW_SHOW);
  ASSERT_TRUE(page.OnSetActive());
  CImageListBoxI& list = page.GetMailList();
  ASSERT_EQ(list.GetCount(), 2);

  // The newest first: the long message, its title and both names whole.
  std::u16string title(subject.size() + 1, u'\0');
  std::u16string detail(2 * 3000 + 200, u'\0');
  IMAGELISTBOX_ITEM item;
  item.nItem = 0;
  item.uMask = ILBIF_TEXT | ILBIF_DETAIL;
  item.pszText = title.data();
  item.cchText = static_cast<int>(title.size());
  item.pszDetail = detail.data();
  item.cchDetail = static_cast<int>(detail.size());
  ASSERT_TRUE(list.GetItem(&item));
  EXPECT_EQ(std::u16string(title.c_str()), subject);
  EXPECT_NE(std::u16string(detail.c_str()).find(u"From: " + sender + u" "), std::u16string::npos);
  EXPECT_NE(std::u16string(detail.c_str()).find(u"To: " + recipient + u"\n"), std::u16string::npos);

  list.SetCurSel(0);
  ShowDetails([&] { page.OnMessageDetails(); });
  EXPECT_EQ(SaveSelected([&] { page.OnSaveMessage(); }, "from-timeline.msg"), LongMessageBytes());
  {
    ScriptedUi ui{UiScript()};
    page.OnOpenMessage();
    EXPECT_TRUE(ui.MessageBoxes().empty());
  }
  EXPECT_EQ(tamber::test::WaitForLines(opened, 1).size(), 1u) << "the opener was started";
}

}  // namespace
