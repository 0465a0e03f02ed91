// The search page over a real version-1 archive and its index: results listed in four columns
// with the attachment picture and full-row selection, sender filter, sorting by each column
// (dates by time), details, open and save through the page, Enter in the query edit, and a page
// destroyed during a search that waits for its worker before freeing anything.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "Common/Utility/CUtility.h"
#include "Platform/AFX/AfxModuleState.h"
#include "Platform/Gdi/WindowPainting.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/ControlPainter.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchUtility/Pages/CSearchPage.h"
#include "TamberSearchUtility/Pages/CTamberSearchUtilityDlg.h"
#include "tests/Support/LocaleEnvironment.h"
#include "tests/Support/WaitFor.h"
#include "tests/TamberSearchUtility/PagesTestSupport.h"

namespace {

using platform::ui::ScriptedUi;
using platform::ui::UiScript;

// The page's message boxes carry the program's title, as all of its message boxes do.
constexpr const char16_t* kProgramTitle = u"Tamber Archive Search Utility";
// Far beyond what a search of a few messages takes on a loaded machine.
constexpr std::chrono::seconds kSearchLimit{60};

class SearchPageTest : public ::testing::Test, public pages_test::PagesFixture {
 protected:
  void SetUp() override {
    BuildArchive({{1, 10, u"Budget <script>alert(1)</script>", false, u"Mallory", u"Eve"},
                  {1, 50, u"budget plan", true, u"Ann Example", u"Bob Example"},
                  {2, 30, u"Budget review", false, u"Carl", u"Dana"},
                  {2, 40, u"lunch", false, u"Carl", u"Dana"}});
    page = std::make_unique<CSearchPage>(app);
    ASSERT_TRUE(page->Create(Host()));
    ShowWindow(page->m_hWnd, SW_SHOW);
  }

  // Types the query, clicks Search and lets the search run to its end.
  void Search(const char16_t* query) {
    SetDlgItemTextW(page->m_hWnd, 1000, query);
    page->OnBnClickedButtonSearch();
    EXPECT_TRUE(tamber::test::WaitFor([&] { return !page->IsSearching(); }, kSearchLimit));
    page->DrainViewQueue();
  }

  std::vector<std::u16string> Column(int c) const {
    std::vector<std::u16string> out;
    for (int i = 0; i < page->GetRowCount(); ++i)
      out.push_back(page->GetRowTexts(i)[c].GetString());
    return out;
  }

  void Select(int row) {
    ListView_SetItemState(GetDlgItem(page->m_hWnd, 1002), row, LVIS_SELECTED, LVIS_SELECTED);
  }

  // The date text the list shows for the mail of |minute|.
  std::u16string DateText(int minute) const {
    FILETIME ft = CUtility::ULongLongToFileTime(LocalTime(minute));
    return CUtility::FileTimeToDateTimeString(&ft).GetString();
  }

  std::unique_ptr<CSearchPage> page;
};

TEST_F(SearchPageTest, ResultsAreListedFilteredAndSorted) {
  Search(u"budget");
  EXPECT_TRUE(page->IsReadyToSearch());
  ASSERT_EQ(page->GetRowCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const auto row = page->GetRowTexts(i);
    EXPECT_FALSE(row[0].IsEmpty());
    EXPECT_FALSE(row[1].IsEmpty());
    EXPECT_NE(row[2].Find(u"udget"), -1);
    EXPECT_FALSE(row[3].IsEmpty()) << "date column";
  }
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page->m_hWnd, 1011)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page->m_hWnd, 1015))) << "status shown";

  page->SortItems(3);  // ascending by time
  EXPECT_EQ(Column(2), (std::vector<std::u16string>{u"Budget <script>alert(1)</script>",
                                                    u"Budget review", u"budget plan"}));
  EXPECT_EQ(Column(3), (std::vector<std::u16string>{DateText(10), DateText(30), DateText(50)}));
  page->SortItems(3);  // then descending
  EXPECT_EQ(Column(2).front(), u"budget plan");
  page->SortItems(0);
  EXPECT_EQ(Column(0), (std::vector<std::u16string>{u"Ann Example", u"Carl", u"Mallory"}));
  page->SortItems(1);
  EXPECT_EQ(Column(1), (std::vector<std::u16string>{u"Bob Example", u"Dana", u"Eve"}));

  // The sender filter: only Carl's hit.
  const int carl = static_cast<int>(SendDlgItemMessageW(page->m_hWnd, 1011, CB_FINDSTRINGEXACT,
                                                        static_cast<WPARAM>(-1),
                                                        reinterpret_cast<LPARAM>(u"Carl")));
  ASSERT_GT(carl, 0);
  page->OnComboChosen(1011, carl);
  EXPECT_EQ(Column(2), (std::vector<std::u16string>{u"Budget review"}));
  page->OnComboChosen(1011, 0);
  EXPECT_EQ(page->GetRowCount(), 3);

  if (const char* folder = std::getenv("TAMBER_SNAPSHOT_DIR")) {
    SaveWindowToPng(page->m_hWnd, std::filesystem::path(folder) / "search-page.png");
  }
  // The rendered list shows each row's texts inside the list.
  HDC hdc = platform::gdi::RenderWindow(page->m_hWnd, platform::ui::PaintStandardControl);
  RECT list{20, 166, 780, 166 + 3 * 18};
  EXPECT_GT(pages_test::CountOther(hdc, list, RGB(255, 255, 255)), 300);
  DeleteDC(hdc);
}

// The date column sorts by each message's time in whatever form the user's locale writes it: in a
// locale that the table of locale ids knows only by its language (en_DK, "14/05/2024 08.10.00")
// and in one it does not know at all (Esperanto, "2024-05-14 08:10:00").
TEST_F(SearchPageTest, DatesSortByTimeInLocalesWithoutAnIdOfTheirOwn) {
  const std::vector<std::u16string> ascending = {u"Budget <script>alert(1)</script>",
                                                 u"Budget review", u"budget plan"};
  const std::vector<std::u16string> descending(ascending.rbegin(), ascending.rend());
  for (const char* locale : {"en_DK.UTF-8", "eo.UTF-8"}) {
    SCOPED_TRACE(locale);
    // The search's worker reads the locale: it changes only while no page and no worker live.
    page.reset();
    tamber::test::LocaleEnvironment environment(locale);
    page = std::make_unique<CSearchPage>(app);
    ASSERT_TRUE(page->Create(Host()));
    Search(u"budget");
    ASSERT_EQ(page->GetRowCount(), 3);
    page->SortItems(3);
    EXPECT_EQ(Column(2), ascending);
    EXPECT_EQ(Column(3), (std::vector<std::u16string>{DateText(10), DateText(30), DateText(50)}));
    page->SortItems(3);
    EXPECT_EQ(Column(2), descending);
    page.reset();
  }
}

TEST_F(SearchPageTest, DetailsOpenAndSaveActOnTheSelectedRow) {
  Search(u"budget");
  page->SortItems(3);
  ListView_SetItemState(GetDlgItem(page->m_hWnd, 1002), 0, 0, LVIS_SELECTED);
  {
    ScriptedUi ui{UiScript().Answer(IDOK)};
    page->OnMessageDetails();
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui.MessageBoxes()[0].textId.value_or(0), 122u) << "nothing selected";
    EXPECT_EQ(ui.MessageBoxes()[0].caption, kProgramTitle);
  }
  Select(0);  // the message with the hostile subject
  {
    ScriptedUi ui{UiScript().Click(IDOK)};
    page->OnMessageDetails();
    ASSERT_EQ(ui.Dialogs().size(), 1u);
    EXPECT_EQ(ui.Dialogs()[0].templateId, 103);
  }
  {
    // Its archive file is gone: the failure names the file as paths are shown here.
    const auto file = archiveRoot / "Data" / "1";
    std::filesystem::rename(file, root.path() / "moved");
    ScriptedUi ui{UiScript().Answer(IDOK)};
    page->OnMessageDetails();
    std::filesystem::rename(root.path() / "moved", file);
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    char16_t format[512] = {};
    LoadStringW(AfxGetResourceHandle(), 113, format, 512);
    std::u16string expected = format;
    expected.replace(expected.find(u"%s"), 2, file.u16string());
    EXPECT_EQ(ui.MessageBoxes()[0].text, expected);
  }
  const auto target = root.path() / "copy";
  {
    ScriptedUi ui{UiScript().ChoosePath(target.u16string())};
    page->OnSaveMessage();
    EXPECT_TRUE(ui.Problems().empty());
  }
  EXPECT_TRUE(std::filesystem::exists(root.path() / "copy.msg"));

  const auto record = root.path() / "opened.txt";
  const auto recorder = root.path() / "recorder.sh";
  std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
  std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
  setenv("TAMBER_OPENER", recorder.c_str(), 1);
  {
    ScriptedUi ui{UiScript()};
    page->OnOpenMessage();
  }
  unsetenv("TAMBER_OPENER");
  EXPECT_EQ(tamber::test::WaitForLines(record, 1).size(), 1u) << "the opener was started";
}

TEST_F(SearchPageTest, RowsShowTheAttachmentPictureAndTheSelectionAcrossTheRowAndThePageItsIcon) {
  // The theme's 16-pixel list: image 0 green (no attachments), image 1 red (attachments).
  HDC screen = CreateSurfaceDC(1, 1);
  HBITMAP strip = CreateCompatibleBitmap(screen, 32, 16);
  HDC paint = CreateCompatibleDC(screen);
  SelectObject(paint, strip);
  const COLORREF green = RGB(0, 160, 0), red = RGB(220, 0, 0);
  for (int i = 0; i < 2; ++i) {
    HBRUSH brush = CreateSolidBrush(i == 0 ? green : red);
    RECT cell{16 * i, 0, 16 * i + 16, 16};
    FillRect(paint, &cell, brush);
    DeleteObject(brush);
  }
  DeleteDC(paint);
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 2, 1);
  ImageList_Add(images, strip, nullptr);
  app.m_GlobalData.m_hImageList16 = images;
  page = std::make_unique<CSearchPage>(app);
  ASSERT_TRUE(page->Create(Host()));
  ShowWindow(page->m_hWnd, SW_SHOW);
  HICON icon = reinterpret_cast<HICON>(SendMessageW(page->m_hWnd, WM_GETICON, ICON_SMALL, 0));
  EXPECT_NE(icon, nullptr) << "icon 112 of the library";
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(page->m_hWnd, WM_GETICON, ICON_BIG, 0)), icon);

  Search(u"budget");
  ASSERT_EQ(page->GetRowCount(), 3);
  HWND list = GetDlgItem(page->m_hWnd, 1002);
  EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), 0) << "the first row, selected";
  HDC hdc = platform::gdi::RenderWindow(page->m_hWnd, platform::ui::PaintStandardControl);
  RECT place;
  GetWindowRect(list, &place);
  POINT origin{place.left, place.top};
  ScreenToClient(page->m_hWnd, &origin);
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    RECT image, date;
    ListView_GetSubItemRect(list, row, 0, LVIR_ICON, &image);
    ListView_GetSubItemRect(list, row, 3, LVIR_LABEL, &date);
    OffsetRect(&image, origin.x, origin.y);
    OffsetRect(&date, origin.x, origin.y);
    const bool attachments = page->GetRowTexts(row)[2] == u"budget plan";
    EXPECT_GE(pages_test::CountColor(hdc, image, attachments ? red : green), 16 * 14);
    EXPECT_EQ(pages_test::CountColor(hdc, image, attachments ? green : red), 0);
    // The selected row is drawn selected up to its last column.
    const int selected = pages_test::CountColor(hdc, date, GetSysColor(COLOR_HIGHLIGHT));
    if (row == 0) {
      EXPECT_GT(selected, (date.right - date.left) * (date.bottom - date.top) / 2);
    } else {
      EXPECT_EQ(selected, 0);
    }
  }
  DeleteDC(hdc);
  page.reset();
  app.m_GlobalData.m_hImageList16 = nullptr;
  ImageList_Destroy(images);
  DeleteObject(strip);
  DeleteDC(screen);
}

TEST_F(SearchPageTest, EmptyQueryAndMissingLocationAreRefusedUnderTheProgramsTitle) {
  struct Case {
    const char16_t* query;
    bool location;
    UINT text;
  } cases[] = {{u"", true, 156}, {u"budget", false, 155}};
  for (const Case& c : cases) {
    const CString path = app.m_strPath;
    if (!c.location) app.m_strPath.Empty();
    ScriptedUi ui{UiScript().Answer(IDOK)};
    SetDlgItemTextW(page->m_hWnd, 1000, c.query);
    page->OnBnClickedButtonSearch();
    app.m_strPath = path;
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui.MessageBoxes()[0].textId.value_or(0), c.text);
    EXPECT_EQ(ui.MessageBoxes()[0].caption, kProgramTitle);
    EXPECT_TRUE(page->IsReadyToSearch());
  }
}

TEST_F(SearchPageTest, TheCountOfFoundMessagesAgreesInNumber) {
  const struct Case {
    const char16_t* query;
    const char16_t* status;
  } cases[] = {
      {u"lunch", u"1 message found"},
      {u"budget", u"3 messages found"},
      {u"nowhere", u"0 messages found"},
  };
  for (const Case& c : cases) {
    Search(c.query);
    EXPECT_EQ(std::u16string(page->GetDlgItemText(1015).GetString()), c.status);
  }
}

// A search that could not run is told in a message box, with no rows and no count of found
// messages: the page is idle again and searches once the query or the index is mended.
TEST_F(SearchPageTest, AQueryTooLongOrAnUnreadableIndexIsToldInsteadOfAnEmptyList) {
  const auto index = archiveRoot / "FastFind.idx";
  const auto kept = root.path() / "kept.idx";
  std::filesystem::copy_file(index, kept);
  std::u16string tooLong = u"budget";
  for (int i = 0; i < 256; ++i) tooLong += u" plan";
  auto libraryText = [](UINT id) {
    char16_t text[512] = {};
    LoadStringW(AfxGetResourceHandle(), id, text, 512);
    return std::u16string(text);
  };
  std::u16string unreadable = libraryText(158);
  unreadable.replace(unreadable.find(u"%s"), 2, archiveRoot.u16string());
  struct Case {
    const char* name;
    std::u16string query;
    bool damaged;
    std::u16string told;
  } cases[] = {
      {"more than 256 words", tooLong, false, libraryText(157)},
      {"a damaged index", u"budget", true, unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.damaged) std::ofstream(index) << "not an index";
    {
      ScriptedUi ui{UiScript().Answer(IDOK)};
      Search(c.query.c_str());
      EXPECT_FALSE(c.told.empty());
      EXPECT_EQ(ui.MessageBoxes().size(), 1u);
      if (!ui.MessageBoxes().empty()) {
        EXPECT_EQ(ui.MessageBoxes()[0].text, c.told);
        EXPECT_EQ(ui.MessageBoxes()[0].caption, kProgramTitle);
      }
    }
    EXPECT_TRUE(page->IsReadyToSearch());
    EXPECT_EQ(page->GetRowCount(), 0);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page->m_hWnd, 1015))) << "no count of found messages";
    std::filesystem::copy_file(kept, index, std::filesystem::copy_options::overwrite_existing);
    ScriptedUi quiet{UiScript()};
    Search(u"budget");
    EXPECT_TRUE(quiet.MessageBoxes().empty());
    EXPECT_EQ(page->GetRowCount(), 3);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page->m_hWnd, 1015)));
  }
}

// An engine that reports the same hit until it is asked to stop.
std::atomic<bool> g_engineRunning{false};
std::atomic<int> g_engineHits{0};
int EndlessEngine(const char*, const char16_t*, CIndexSearch::SEARCH_CALLBACK callback,
                  void* context) {
  g_engineRunning = true;
  while (callback(0, 0, 0, u"1.1", context) != 2) ++g_engineHits;
  g_engineRunning = false;
  return 0;
}

TEST_F(SearchPageTest, EnterInTheQueryEditSearchesAndDuringASearchStopsIt) {
  ScriptedUi ui{UiScript()
                    .Type(1000, u"budget")
                    .PressKey(VK_RETURN)  // searches, until it is stopped
                    .PressKey(VK_RETURN)  // stops it
                    .AwaitEnabled(1003)   // the worker has ended: the page is idle again
                    .Type(1000, u"")
                    .PressKey(VK_RETURN)  // searches again: the empty query is refused
                    .Answer(IDOK)
                    .CloseBox()};
  CTamberSearchUtilityDlg dlg(app);
  dlg.SetSearchEngine(&EndlessEngine);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(ui.StepsLeft(), 0u);
  EXPECT_FALSE(g_engineRunning);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].textId.value_or(0), 156u);
  EXPECT_TRUE(dlg.GetSearchPage()->IsReadyToSearch());
}

TEST_F(SearchPageTest, DestroyingThePageDuringASearchWaitsForTheWorker) {
  g_engineHits = 0;  // an earlier test's search counted too
  auto searching = std::make_unique<CSearchPage>(app, &EndlessEngine);
  ASSERT_TRUE(searching->Create(Host()));
  SetDlgItemTextW(searching->m_hWnd, 1000, u"budget");
  searching->OnBnClickedButtonSearch();
  ASSERT_TRUE(tamber::test::WaitFor([] { return g_engineHits >= 50; }, kSearchLimit));
  ASSERT_TRUE(g_engineRunning);
  EXPECT_FALSE(searching->IsReadyToSearch());
  searching->DestroyWindow();  // frees rows and records: only after the worker has ended
  EXPECT_FALSE(g_engineRunning);
  EXPECT_FALSE(searching->IsSearching());
  searching.reset();
}

}  // namespace
