// The timeline page over a real version-1 archive: a day's messages from two files paged across
// page boundaries with nothing lost, the buttons following the pages, details and saving of the
// selected item, and the owner-drawn list rendered with the theme's pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Common/Theme/CGlobalColors.h"
#include "Platform/AFX/AfxModuleState.h"
#include "Platform/Gdi/WindowPainting.h"
#include "Platform/Ui/ControlPainter.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchUtility/Pages/CTamberSearchUtilityDlg.h"
#include "TamberSearchUtility/Pages/CTimeLinePage.h"
#include "tests/TamberSearchUtility/PagesTestSupport.h"

namespace {

using pages_test::Mail;
using platform::ui::ScriptedUi;
using platform::ui::UiScript;

class TimeLinePageTest : public ::testing::Test, public pages_test::PagesFixture {
 protected:
  // Creates the page in the host and picks the test day in the calendar.
  std::unique_ptr<CTimeLinePage> MakePage(int pageSize) {
    app.m_GlobalData.m_nTimelineListMaxItemsCount = pageSize;
    auto page = std::make_unique<CTimeLinePage>(app);
    EXPECT_TRUE(page->Create(Host()));
    MonthCal_SetCurSel(GetDlgItem(page->m_hWnd, 1003), &day);
    SendDlgItemMessageW(page->m_hWnd, 2282, CB_SETCURSEL, 0, 0);  // by message date
    ShowWindow(page->m_hWnd, SW_SHOW);
    return page;
  }

  static std::vector<std::u16string> Titles(CImageListBoxI& list) {
    std::vector<std::u16string> titles;
    for (int i = 0; i < list.GetCount(); ++i) {
      char16_t buffer[100] = {};
      IMAGELISTBOX_ITEM item;
      item.nItem = i;
      item.uMask = ILBIF_TEXT;
      item.pszText = buffer;
      item.cchText = 100;
      list.GetItem(&item);
      titles.emplace_back(buffer);
    }
    return titles;
  }

  static RECT ChildRect(HWND page, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(page, id), &r);
    return r;
  }

  static bool Enabled(const CTimeLinePage& page, int id) {
    return IsWindowEnabled(GetDlgItem(page.m_hWnd, id)) != FALSE;
  }
};

TEST_F(TimeLinePageTest, PagesOfADayAcrossTwoFilesLoseNothing) {
  // File 1 holds the newest messages, file 2 older ones in between; two share a time across
  // the first page boundary.
  BuildArchive({{1, 90, u"m90"},
                {1, 80, u"m80"},
                {1, 70, u"m70a"},
                {2, 70, u"m70b"},
                {1, 20, u"m20"},
                {2, 60, u"m60"},
                {2, 10, u"m10"},
                {1, 5, u"m05"}});
  auto page = MakePage(3);
  ASSERT_TRUE(page->OnSetActive());
  std::vector<std::u16string> all;
  std::vector<size_t> sizes;
  for (;;) {
    const auto titles = Titles(page->GetMailList());
    sizes.push_back(titles.size());
    all.insert(all.end(), titles.begin(), titles.end());
    EXPECT_EQ(Enabled(*page, 1034), page->GetMails().GetCurrentPage() > 0);
    if (!Enabled(*page, 1033)) break;
    page->OnBnClickedButtonNext();
    ASSERT_LT(sizes.size(), 10u);
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{3, 3, 2}));
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[0], u"m90");
  EXPECT_EQ(all[1], u"m80");
  EXPECT_EQ(std::vector<std::u16string>(all.begin() + 4, all.end()),
            (std::vector<std::u16string>{u"m60", u"m20", u"m10", u"m05"}));
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::unique(all.begin(), all.end()), all.end()) << "none listed twice";

  page->OnBnClickedButtonPrevious();
  page->OnBnClickedButtonPrevious();
  EXPECT_EQ(Titles(page->GetMailList()).front(), u"m90");
  EXPECT_FALSE(Enabled(*page, 1034));
  EXPECT_TRUE(Enabled(*page, 1033));
}

TEST_F(TimeLinePageTest, DetailsAndSavingActOnTheSelectedItem) {
  BuildArchive({{1, 30, u"<b>Quarterly</b> figures"}, {1, 20, u"older"}});
  auto page = MakePage(10);
  page->OnSetActive();
  {
    ScriptedUi ui{UiScript().Answer(IDOK)};
    page->OnMessageDetails();  // nothing selected
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui.MessageBoxes()[0].textId.value_or(0), 122u);
  }
  page->GetMailList().SetCurSel(0);
  {
    ScriptedUi ui{UiScript().Click(IDOK)};
    page->OnMessageDetails();
    ASSERT_EQ(ui.Dialogs().size(), 1u);
    EXPECT_EQ(ui.Dialogs()[0].templateId, 103);
  }
  // A new file is a fine target: the save dialog does not ask it to exist.
  const auto target = root.path() / "saved.msg";
  {
    ScriptedUi ui{UiScript().ChoosePath(target.u16string())};
    page->OnSaveMessage();
    EXPECT_TRUE(ui.Problems().empty()) << (ui.Problems().empty() ? "" : ui.Problems()[0]);
  }
  EXPECT_TRUE(std::filesystem::exists(target));
}

TEST_F(TimeLinePageTest, OpeningAndDetailsTellTheirFailuresInThePagesOwnWords) {
  BuildArchive({{1, 30, u"Quarterly figures"}});
  auto page = MakePage(10);
  page->OnSetActive();
  page->GetMailList().SetCurSel(0);
  auto text = [](UINT id) {
    char16_t buffer[512] = {};
    LoadStringW(AfxGetResourceHandle(), id, buffer, 512);
    return std::u16string(buffer);
  };
  {
    // No program can show the message.
    setenv("TAMBER_OPENER", "/no/such/opener", 1);
    ScriptedUi ui{UiScript().Answer(IDOK)};
    page->OnOpenMessage();
    unsetenv("TAMBER_OPENER");
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui.MessageBoxes()[0].textId.value_or(0), 114u);
  }
  // The archive file is gone.
  const auto file = archiveRoot / "Data" / "1";
  std::filesystem::rename(file, root.path() / "moved");
  const std::u16string path = (archiveRoot / "Data" / "1").u16string();
  {
    ScriptedUi ui{UiScript().Answer(IDOK)};
    page->OnOpenMessage();
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui.MessageBoxes()[0].text, text(116) + u" " + path) << "text 116, a blank, the path";
  }
  {
    ScriptedUi ui{UiScript().Answer(IDOK)};
    page->OnMessageDetails();
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    std::u16string expected = text(113);
    expected.replace(expected.find(u"%s"), 2, path);
    EXPECT_EQ(ui.MessageBoxes()[0].text, expected) << "details say it as the search page does";
  }
}

TEST_F(TimeLinePageTest, TheListIsDrawnWithTheThemePicturesAndTheSelectionFrame) {
  BuildArchive({{1, 30, u"With attachment", true}, {1, 20, u"Plain"}});
  auto page = MakePage(10);
  page->OnSetActive();
  CImageListBoxI& list = page->GetMailList();
  // An item with its picture at the right and a badge above it.
  std::u16string title = u"Badged";
  std::u16string badge = u"NEW";
  IMAGELISTBOX_ITEM item;
  item.uMask = ILBIF_TEXT | ILBIF_IMAGE | ILBIF_FLAGS | ILBIF_BADGE;
  item.uFlags = ILBF_IMAGE_RIGHT;
  item.pszText = title.data();
  item.pszBadge = badge.data();
  item.iImage = 1;
  ASSERT_EQ(list.InsertItem(&item), 2);
  list.SetCurSel(0);

  HDC hdc = platform::gdi::RenderWindow(page->m_hWnd, platform::ui::PaintStandardControl);
  ASSERT_NE(hdc, nullptr);
  if (const char* folder = std::getenv("TAMBER_SNAPSHOT_DIR")) {
    SaveDCToPng(hdc, std::filesystem::path(folder) / "timeline-page.png");
  }
  RECT lr;
  GetWindowRect(list.m_hWnd, &lr);
  POINT origin{lr.left, lr.top};
  ScreenToClient(page->m_hWnd, &origin);
  const int height = static_cast<int>(SendMessageW(list.m_hWnd, LB_GETITEMHEIGHT, 0, 0));
  const int width = lr.right - lr.left;
  auto itemRect = [&](int i) {
    return RECT{origin.x, origin.y + i * height, origin.x + width, origin.y + (i + 1) * height};
  };
  // Item 0 (selected, attachments): picture 1 (green), the selected background inside the
  // rounded frame, the frame's colour, the title's colour.
  EXPECT_GT(pages_test::CountColor(hdc, itemRect(0), RGB(30, 160, 60)), 24 * 20);
  EXPECT_GT(pages_test::CountColor(hdc, itemRect(0), RGB(235, 235, 235)), 1000);
  EXPECT_GT(pages_test::CountColor(hdc, itemRect(0), RGB(224, 221, 206)), 50);
  EXPECT_GT(pages_test::CountOther(hdc, itemRect(0), RGB(235, 235, 235)), 24 * 24);
  // Item 1: picture 0 (red), white background, no selection colours.
  EXPECT_GT(pages_test::CountColor(hdc, itemRect(1), RGB(220, 30, 30)), 24 * 20);
  EXPECT_EQ(pages_test::CountColor(hdc, itemRect(1), RGB(235, 235, 235)), 0);
  // Item 2: the green picture at the right edge, the badge text above it.
  RECT right = itemRect(2);
  right.left = right.right - 24;
  EXPECT_GT(pages_test::CountColor(hdc, right, RGB(30, 160, 60)), 24 * 20);
  RECT left = itemRect(2);
  left.right -= 24;
  EXPECT_EQ(pages_test::CountColor(hdc, left, RGB(30, 160, 60)), 0);
  RECT badgeArea{right.left, right.top, right.right, right.top + (height - 24) / 2};
  EXPECT_GT(pages_test::CountOther(hdc, badgeArea, RGB(255, 255, 255)), 5) << "badge text drawn";
  DeleteDC(hdc);
}

// A user picks the day in the month calendar and asks to be shown it: the range is that whole
// local day, from 00:00:00 to its last instant, and only its messages are listed.
TEST_F(TimeLinePageTest, ADayPickedInTheCalendarShowsThatWholeLocalDay) {
  BuildArchive({{1, -8 * 60 - 1, u"The evening before"},
                {1, -8 * 60, u"At midnight"},
                {1, 16 * 60 - 1, u"A minute before midnight"},
                {1, 16 * 60, u"The next day"}});
  app.m_GlobalData.m_nTimelineListMaxItemsCount = 10;
  const auto answers = root.path() / "answers.txt";
  std::ofstream(answers) << "# the timeline page, its calendar, Show\n"
                            "click 1020\n"
                            "date 1003 2024-05-14\n"
                            "click 1035\n"
                            "# the day's two messages are listed, no third\n"
                            "pick 1024 1\n"
                            "pick 1024 2\n"
                            "close\n";
  std::string error;
  auto script = UiScript::FromAnswersFile(answers, error);
  ASSERT_TRUE(script) << error;
  ScriptedUi ui{*script};
  CTamberSearchUtilityDlg dlg(app);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);

  const CTimeLineMails& mails = dlg.GetTimeLinePage()->GetMails();
  EXPECT_EQ(mails.GetFromDate(), LocalTime(-8 * 60)) << "00:00:00 local";
  EXPECT_EQ(mails.GetToDate(), LocalTime(16 * 60) - 1) << "the day's last instant, 23:59:59";
  // Only the day's two messages were listed: the third pick finds no item.
  const auto problems = ui.Problems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("no such list-box item"), std::string::npos);
}

// The calendar takes the theme's panel colour around and behind its days, the blue title and its
// minimum size, which the layout leaves room for; in high contrast the title keeps the system's
// colours, so that its text stays readable.
TEST_F(TimeLinePageTest, TheCalendarTakesThePagesColoursAndItsMinimumSize) {
  struct Case {
    const char* dpi;
    bool highContrast;
    COLORREF title;
  };
  for (const Case& c : {Case{"96", false, RGB(72, 114, 172)}, Case{"144", false, RGB(72, 114, 172)},
                        Case{"96", true, 0}}) {
    SCOPED_TRACE(std::string(c.dpi) + (c.highContrast ? " dpi, high contrast" : " dpi"));
    setenv("TAMBER_SCREEN_DPI", c.dpi, 1);
    if (c.highContrast) setenv("TAMBER_HIGH_CONTRAST", "1", 1);
    GetGlobalColors().Initialize();
    auto page = MakePage(10);
    HWND calendar = GetDlgItem(page->m_hWnd, 1003);
    const COLORREF panel = GetGlobalColors().Get(theme::clrDlgBkSub);
    EXPECT_EQ(MonthCal_GetColor(calendar, MCSC_BACKGROUND), panel);
    EXPECT_EQ(MonthCal_GetColor(calendar, MCSC_MONTHBK), panel);
    EXPECT_EQ(MonthCal_GetColor(calendar, MCSC_TITLEBK),
              c.highContrast ? GetSysColor(COLOR_HIGHLIGHT) : c.title);

    RECT minimum{};
    ASSERT_TRUE(MonthCal_GetMinReqRect(calendar, &minimum));
    const RECT shown = ChildRect(page->m_hWnd, 1003);
    EXPECT_EQ(shown.right - shown.left, minimum.right);
    EXPECT_EQ(shown.bottom - shown.top, minimum.bottom);
    const RECT panelRect = ChildRect(page->m_hWnd, 1009);
    EXPECT_GE(shown.left, panelRect.left);
    EXPECT_LE(shown.right, panelRect.right);
    EXPECT_GT(shown.top, ChildRect(page->m_hWnd, 1006).bottom - 1);
    EXPECT_LT(shown.bottom, ChildRect(page->m_hWnd, 1005).top + 1) << "clear of Date range";

    // The picture shows the title's blue.
    if (!c.highContrast) {
      HDC hdc = platform::gdi::RenderWindow(page->m_hWnd, platform::ui::PaintStandardControl);
      POINT origin{shown.left, shown.top};
      ScreenToClient(page->m_hWnd, &origin);
      const RECT inPage{origin.x, origin.y, origin.x + minimum.right, origin.y + minimum.bottom};
      EXPECT_GT(pages_test::CountColor(hdc, inPage, c.title), minimum.right * 10);
      EXPECT_GT(pages_test::CountColor(hdc, inPage, panel), minimum.right * minimum.bottom / 3);
      DeleteDC(hdc);
    }
    page.reset();
    unsetenv("TAMBER_HIGH_CONTRAST");
    unsetenv("TAMBER_SCREEN_DPI");
  }
  GetGlobalColors().Initialize();
}

}  // namespace
