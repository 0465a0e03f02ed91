// The main dialog: both pages in the page area, switched by the page buttons and Alt+S / Alt+T,
// Enter and Escape never closing it while the close box does, the themed header and page-button
// pictures drawn, and the window placement kept between runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Common/Theme/CGlobalColors.h"
#include "Platform/Gdi/WindowPainting.h"
#include "Platform/Ui/ControlPainter.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Menus.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/NamedMutex.h"
#include "Platform/Win32/SystemMetrics.h"
#include "Platform/Win32/UserNames.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchUtility/Install/ThemePictures.h"
#include "TamberSearchUtility/Pages/CSearchPage.h"
#include "TamberSearchUtility/Pages/CTamberSearchUtilityDlg.h"
#include "TamberSearchUtility/Pages/CTimeLinePage.h"
#include "tests/Support/WaitFor.h"
#include "tests/Support/WindowGeometry.h"
#include "tests/TamberSearchUtility/PagesTestSupport.h"

namespace {

using platform::ui::ScriptedUi;
using platform::ui::UiScript;

// Two pictures side by side of |width| each, |left| and |right| coloured.
std::filesystem::path Picture(const std::filesystem::path& file, int width, int height,
                              COLORREF left, COLORREF right) {
  HDC dc = CreateSurfaceDC(width * 2, height);
  HBRUSH a = CreateSolidBrush(left);
  HBRUSH b = CreateSolidBrush(right);
  RECT ra{0, 0, width, height}, rb{width, 0, 2 * width, height};
  FillRect(dc, &ra, a);
  FillRect(dc, &rb, b);
  SaveDCToPng(dc, file);
  DeleteObject(a);
  DeleteObject(b);
  DeleteDC(dc);
  return file;
}

// The screen's resolution for the dialogs and the theme made while it lives; 96 dpi again after.
class ScreenResolution {
 public:
  explicit ScreenResolution(const char* dpi) {
    setenv("TAMBER_SCREEN_DPI", dpi, 1);
    GetGlobalColors().Initialize();
  }
  ~ScreenResolution() {
    unsetenv("TAMBER_SCREEN_DPI");
    GetGlobalColors().Initialize();
  }
  ScreenResolution(const ScreenResolution&) = delete;
  ScreenResolution& operator=(const ScreenResolution&) = delete;
};

class MainDialogTest : public ::testing::Test, public pages_test::PagesFixture {
 protected:
  void SetUp() override {
    BuildArchive({{1, 10, u"Budget one"}, {2, 20, u"Budget two"}});
    app.m_GlobalData.m_nTimelineListMaxItemsCount = 10;
  }
  void TearDown() override {
    CGlobalColors& colors = GetGlobalColors();
    for (const auto& [image, file] : kInstalledPictures) {
      colors.GetImage(image).SetFile(CString(), FALSE);
      colors.GetImage(image).DeleteObjects();
    }
    DropInstalledImageLists();
  }
  // The next dialog comes back maximised (|showCmd| 3) or at |normal| (1).
  void SavePlacement(UINT showCmd = 3, RECT normal = RECT{40, 30, 860, 670}) {
    app.m_GlobalData.m_RegistryData.Load();  // makes the user key
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    placement.showCmd = showCmd;
    placement.rcNormalPosition = normal;
    app.m_GlobalData.m_RegistryData.m_lWindowPosition = 1;
    app.m_GlobalData.m_RegistryData.SaveWindowPlacement(&placement);
  }
  // The theme's pictures as installed, at the screen's resolution in force, with the image lists
  // made from them in the configuration object.
  void UseInstalledTheme() {
    const auto folder = root.path() / "theme";
    ASSERT_TRUE(theme_pictures::Draw(folder));
    CGlobalColors& colors = GetGlobalColors();
    for (const auto& [image, file] : kInstalledPictures) {
      colors.GetImage(image).SetFile(CString((folder / file).u16string().c_str()), FALSE);
    }
    DropInstalledImageLists();
    m_hFixtureImages24 = app.m_GlobalData.m_hImageList24;
    app.m_GlobalData.m_hImageList24 = nullptr;
    colors.CreateImageLists(app.m_GlobalData);
  }
  void DropInstalledImageLists() {
    if (m_hFixtureImages24 == nullptr) return;
    for (HANDLE& list :
         {std::ref(app.m_GlobalData.m_hImageList24), std::ref(app.m_GlobalData.m_hImageList16)}) {
      if (list != nullptr) ImageList_Destroy(static_cast<HIMAGELIST>(list));
      list = nullptr;
    }
    app.m_GlobalData.m_hImageList24 = std::exchange(m_hFixtureImages24, nullptr);
  }
  static constexpr std::pair<CGlobalColors::Image, const char*> kInstalledPictures[] = {
      {CGlobalColors::MainTab, "SearchHeader.png"},
      {CGlobalColors::SearchTab, "SearchTab.png"},
      {CGlobalColors::TimeLineTab, "TimeLineTab.png"},
      {CGlobalColors::MailImageList, "MailImageList.png"},
      {CGlobalColors::ImageList, "ImageList.png"},
      {CGlobalColors::AboutHeader, "AboutHeader.png"},
      {CGlobalColors::BtnSearch, "BtnSearch.png"},
  };
  HANDLE m_hFixtureImages24 = nullptr;

  void UseThemePictures() {
    CGlobalColors& colors = GetGlobalColors();
    const struct {
      CGlobalColors::Image image;
      std::filesystem::path file;
    } pictures[] = {
        {CGlobalColors::MainTab,
         Picture(root.path() / "main.png", 400, 40, RGB(0, 78, 152), RGB(0, 78, 152))},
        {CGlobalColors::SearchTab,
         Picture(root.path() / "search.png", 120, 32, RGB(97, 112, 148), RGB(250, 200, 0))},
        {CGlobalColors::TimeLineTab,
         Picture(root.path() / "timeline.png", 120, 32, RGB(97, 112, 148), RGB(250, 200, 0))},
    };
    for (const auto& p : pictures) {
      colors.GetImage(p.image).SetFile(CString(p.file.u16string().c_str()), FALSE);
      colors.GetImage(p.image).Load();
    }
  }
};

TEST_F(MainDialogTest, PagesSwitchByButtonsAndKeys) {
  CTamberSearchUtilityDlg dlg(app);
  ASSERT_TRUE(dlg.Create(nullptr));
  EXPECT_EQ(dlg.GetCurrentPageId(), 102u);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, 1019)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, 1020)));
  SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(1020, BN_CLICKED), 0);
  EXPECT_EQ(dlg.GetCurrentPageId(), 2243u);
  EXPECT_EQ(dlg.GetTimeLinePage()->GetMailList().GetCount(), 0) << "today has no message";

  struct Key {
    UINT key;
    BOOL alt;
    BOOL consumed;
    UINT pageAfter;
  } keys[] = {
      {'T', TRUE, FALSE, 2243},   // Alt+T on the timeline page does nothing
      {'S', FALSE, FALSE, 2243},  // S without Alt is typing
      {VK_ESCAPE, FALSE, TRUE, 2243},
      {'S', TRUE, TRUE, 102},  // Alt+S on the timeline page: back to the search page
      {'T', TRUE, TRUE, 2243},
  };
  for (const Key& k : keys) {
    EXPECT_EQ(dlg.ProcessShortcutKey(k.key, k.alt), k.consumed);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(dlg.GetCurrentPageId(), k.pageAfter);
  }
  EXPECT_TRUE(dlg.GetSearchPage()->IsReadyToSearch()) << "Alt+S switched pages, searched nothing";
  dlg.DestroyWindow();
}

TEST_F(MainDialogTest, EnterAndEscapeKeepItOpenTheCloseBoxEndsIt) {
  ScriptedUi ui{UiScript().PressKey(VK_RETURN).PressKey(VK_ESCAPE).Click(1020).CloseBox()};
  CTamberSearchUtilityDlg dlg(app);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(ui.StepsLeft(), 0u);
  ASSERT_EQ(ui.Dialogs().size(), 1u);
  EXPECT_FALSE(ui.Dialogs()[0].defaultAnswer) << "ended by the close box, not by running out";
}

TEST_F(MainDialogTest, AResultRowClickedAnywhereIsTheOneDetailsShow) {
  // Each details box leaves its picture as it closes: the subjects its text (1042) draws.
  setenv("TAMBER_SNAPSHOT_DIR", root.path().c_str(), 1);
  std::vector<std::u16string> detailsShown;
  platform::gdi::SetTextObserver([&](const platform::gdi::DrawnText& t) {
    if (GetDlgCtrlID(t.window) != 1042) return;
    for (const char16_t* subject : {u"Budget one", u"Budget two"}) {
      if (t.text.find(subject) != std::u16string::npos) detailsShown.emplace_back(subject);
    }
  });
  ScriptedUi ui{UiScript()
                    .Type(1000, u"budget")
                    .PressKey(VK_RETURN)
                    .AwaitEnabled(1011)  // the search has ended with results
                    .Click(1043)         // Details of the first row, selected by the search
                    .Click(IDOK)
                    .ClickListRow(1002, 1, 3)  // the second row, on its date
                    .Click(1043)
                    .Click(IDOK)
                    .CloseBox()};
  CTamberSearchUtilityDlg dlg(app);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  platform::gdi::SetTextObserver({});
  unsetenv("TAMBER_SNAPSHOT_DIR");
  EXPECT_EQ(ui.StepsLeft(), 0u);
  EXPECT_TRUE(ui.Problems().empty()) << (ui.Problems().empty() ? "" : ui.Problems()[0]);
  ASSERT_EQ(ui.Dialogs().size(), 3u);
  ASSERT_EQ(detailsShown.size(), 2u);
  EXPECT_NE(detailsShown[0], detailsShown[1]) << "the click chose the other row";
}

// File, Change location checks the typed or browsed folder (an archive of this user whose
// database files open) and tells what it found; only a folder with at least one database that
// opens becomes the location, which the next search reads.
TEST_F(MainDialogTest, ChangeLocationTakesOnlyAFolderWithAnArchiveOfThisUserThatOpens) {
  namespace fs = std::filesystem;
  char16_t user[256] = {};
  ULONG size = 256;
  ASSERT_TRUE(GetUserNameExW(NameSamCompatible, user, &size));
  const std::u16string userPart(user);
  const std::u16string domain = userPart.substr(0, userPart.find(u'\\'));
  const std::u16string name = userPart.substr(userPart.find(u'\\') + 1);
  auto userFolder = [&](const fs::path& location) { return location / domain / name; };
  auto text = [](const fs::path& p) { return p.u16string(); };
  const fs::path nowhere = root.path() / "nowhere";
  const fs::path noArchive = root.path() / "no-archive";
  fs::create_directories(userFolder(noArchive));
  std::ofstream(userFolder(noArchive) / "notes.txt") << "not an archive";
  const fs::path damaged = root.path() / "damaged";
  fs::create_directories(userFolder(damaged) / "Data");
  std::ofstream(userFolder(damaged) / "Data" / "1") << "not a database";
  // Data/1 opens, Data/2 does not.
  const fs::path other = root.path() / "other";
  {
    tamber::test::Archive1Builder builder(userFolder(other));
    tamber::test::Archive1Message m;
    m.subject = u"Budget forecast";
    m.messageDT = m.entryDT = LocalTime(5);
    m.msg = {0xD0, 0xCF, 0x11, 0xE0, 9};
    m.zipped = false;
    builder.Add(m);
  }
  std::ofstream(userFolder(other) / "Data" / "2") << "not a database";
  app.m_strUser = userPart.c_str();  // the pages search the location's folder of this user
  CString typedInOtherCase = app.m_strPath;
  typedInOtherCase.MakeUpper();

  ScriptedUi ui{UiScript()
                    // The current location in other letters: closed at once, nothing checked.
                    .ChooseMenu(CTamberSearchUtilityDlg::ID_FILE_CHANGE_LOCATION)
                    .Type(1005, typedInOtherCase.GetString())
                    .Click(IDOK)
                    // Three folders refused; the dialog stays until cancelled.
                    .ChooseMenu(CTamberSearchUtilityDlg::ID_FILE_CHANGE_LOCATION)
                    .Type(1005, text(nowhere))
                    .Click(IDOK)
                    .Answer(IDOK)
                    .Type(1005, text(noArchive))
                    .Click(IDOK)
                    .Answer(IDOK)
                    .Type(1005, text(damaged))
                    .Click(IDOK)
                    .Answer(IDOK)
                    .Click(IDCANCEL)
                    // Browsed to: one database opens, one does not.
                    .ChooseMenu(CTamberSearchUtilityDlg::ID_FILE_CHANGE_LOCATION)
                    .Click(1007)
                    .ChoosePath(text(other))
                    .Click(IDOK)
                    .Answer(IDOK)
                    .Answer(IDOK)
                    .CloseBox()};
  CTamberSearchUtilityDlg dlg(app);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(ui.StepsLeft(), 0u);
  EXPECT_TRUE(ui.Problems().empty()) << (ui.Problems().empty() ? "" : ui.Problems()[0]);
  struct Box {
    UINT text;
    UINT icon;
  } expected[] = {{168, MB_ICONERROR},
                  {169, MB_ICONERROR},
                  {171, MB_ICONERROR},
                  {170, MB_ICONWARNING},
                  {172, MB_ICONINFORMATION}};
  const auto boxes = ui.MessageBoxes();
  ASSERT_EQ(boxes.size(), std::size(expected));
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].textId.value_or(0), expected[i].text) << i;
    EXPECT_EQ(boxes[i].type & MB_ICONMASK, expected[i].icon) << i;
    EXPECT_EQ(boxes[i].caption, u"Tamber Archive Search Utility") << i;
  }
  const auto dialogs = ui.Dialogs();
  ASSERT_EQ(dialogs.size(), 4u);
  for (int i : {1, 2, 3}) EXPECT_EQ(dialogs[i].templateId, 133) << i;
  EXPECT_EQ(dialogs[1].result, IDOK) << "the same location in other letters";
  EXPECT_EQ(dialogs[2].result, IDCANCEL);
  EXPECT_EQ(dialogs[3].result, IDOK);
  ASSERT_EQ(ui.Pickers().size(), 1u);
  EXPECT_EQ(ui.Pickers()[0].title, u"Select path");
  EXPECT_EQ(app.m_strPath, CString(text(other).c_str())) << "the folder without the user part";

  // The next search reads the new location.
  CSearchPage page(app);
  ASSERT_TRUE(page.Create(Host()));
  SetDlgItemTextW(page.m_hWnd, 1000, u"budget");
  page.OnBnClickedButtonSearch();
  ASSERT_TRUE(tamber::test::WaitFor([&] { return !page.IsSearching(); }, std::chrono::seconds(60)));
  page.DrainViewQueue();
  ASSERT_EQ(page.GetRowCount(), 1);
  EXPECT_EQ(page.GetRowTexts(0)[2], CString(u"Budget forecast"));
  page.DestroyWindow();
}

TEST_F(MainDialogTest, ADoubleClickedResultRowIsOpened) {
  const auto record = root.path() / "opened.txt";
  const auto recorder = root.path() / "recorder.sh";
  // Both rows have MessageID 1 (one in Data/1, one in Data/2): the opener notes what it read
  // from the file it was handed, whenever it gets to it.
  std::ofstream(recorder) << "#!/bin/sh\ncksum < \"$1\" >> '" << record.string() << "'\n";
  std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
  setenv("TAMBER_OPENER", recorder.c_str(), 1);
  ScriptedUi ui{UiScript()
                    .Type(1000, u"budget")
                    .PressKey(VK_RETURN)
                    .AwaitEnabled(1011)              // the search has ended with results
                    .DoubleClickListRow(1002, 1, 2)  // the second row, on its subject
                    .DoubleClickListRow(1002, 0)
                    .CloseBox()};
  CTamberSearchUtilityDlg dlg(app);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  unsetenv("TAMBER_OPENER");
  EXPECT_EQ(ui.StepsLeft(), 0u);
  EXPECT_TRUE(ui.Problems().empty()) << (ui.Problems().empty() ? "" : ui.Problems()[0]);
  EXPECT_TRUE(ui.MessageBoxes().empty()) << "each double click found its row selected";
  const std::vector<std::string> opened = tamber::test::WaitForLines(record, 2);
  ASSERT_EQ(opened.size(), 2u) << "each double click opened its message";
  EXPECT_NE(opened[0], opened[1]) << "the second double click opened the other message";
}

TEST_F(MainDialogTest, TheProgramIconIsTheWindowsBigAndSmallIcon) {
  CTamberSearchUtilityDlg dlg(app);
  ASSERT_TRUE(dlg.Create(nullptr));
  const auto small = SendMessageW(dlg.m_hWnd, WM_GETICON, ICON_SMALL, 0);
  EXPECT_NE(small, 0) << "icon 112 of the library";
  EXPECT_EQ(SendMessageW(dlg.m_hWnd, WM_GETICON, ICON_BIG, 0), small);
  EXPECT_EQ(SendMessageW(dlg.m_hWnd, WM_QUERYDRAGICON, 0, 0), small);
  dlg.DestroyWindow();
}

TEST_F(MainDialogTest, TheSystemMenusAboutItemAndTheMenuBarReachTheirCommands) {
  ScriptedUi ui{UiScript()
                    .ChooseSystemMenu(CTamberSearchUtilityDlg::IDM_ABOUTBOX)
                    .Click(IDOK)
                    .ChooseMenu(CTamberSearchUtilityDlg::ID_HELP_ABOUT)
                    .PressKey(VK_ESCAPE)
                    .ChooseSystemMenu(SC_MOVE)
                    .ChooseMenu(CTamberSearchUtilityDlg::ID_FILE_EXIT)};
  CTamberSearchUtilityDlg dlg(app);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL) << "File, Exit";
  const auto dialogs = ui.Dialogs();
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[1].templateId, 100) << "the system menu's about item";
  EXPECT_EQ(dialogs[2].templateId, 100) << "Help, About";
  ASSERT_FALSE(dialogs[0].systemMenu.empty());
  EXPECT_EQ(dialogs[0].systemMenu.back().command, 16u);
  EXPECT_EQ(dialogs[0].systemMenu.back().text, u"&About Tamber Search...") << "the library's text";
  ASSERT_FALSE(dialogs[0].menuBar.empty());
  EXPECT_EQ(dialogs[0].menuBar[0].text, u"&File");
  EXPECT_EQ(ui.StepsLeft(), 0u);
  EXPECT_TRUE(ui.Problems().empty());
}

TEST_F(MainDialogTest, AHandOverBringsItToTheFrontUnderTheCopyDataMutex) {
  CTamberSearchUtilityDlg dlg(app);
  ASSERT_TRUE(dlg.Create(nullptr));
  EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"KLV7_CopyDataMutex"), nullptr)
      << "made on the first hand-over";
  SetForegroundWindow(nullptr);
  const std::u16string line = u"-ignored";
  COPYDATASTRUCT data{};
  data.cbData = static_cast<DWORD>(line.size() * 2);
  data.lpData = const_cast<char16_t*>(line.data());
  EXPECT_EQ(SendMessageW(dlg.m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), TRUE);
  EXPECT_EQ(GetForegroundWindow(), dlg.m_hWnd);
  HANDLE mutex = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"KLV7_CopyDataMutex");
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "not left locked";
  ReleaseMutex(mutex);
  CloseHandle(mutex);

  // Its picture shows the menu bar and the caption above the dialog.
  const auto picture = root.path() / "main.png";
  ASSERT_TRUE(SaveWindowToPng(dlg.m_hWnd, picture));
  HDC client = platform::gdi::RenderWindow(dlg.m_hWnd, platform::ui::PaintStandardControl);
  RECT box;
  GetClipBox(client, &box);
  DeleteDC(client);
  std::ifstream png(picture, std::ios::binary);
  unsigned char header[24] = {};
  png.read(reinterpret_cast<char*>(header), 24);
  // The menu bar (20 pixels) and the caption bar with its border (24 + 1) above the client area.
  EXPECT_EQ((header[22] << 8) | header[23], box.bottom - box.top + 20 + 25);
  dlg.DestroyWindow();
}

TEST_F(MainDialogTest, HeaderAndPageButtonsShowTheThemePictures) {
  UseThemePictures();
  CTamberSearchUtilityDlg dlg(app);
  ASSERT_TRUE(dlg.Create(nullptr));
  const char* folder = std::getenv("TAMBER_SNAPSHOT_DIR");
  for (int page : {0, 1}) {
    SCOPED_TRACE(page);
    SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(page == 0 ? 1019 : 1020, BN_CLICKED), 0);
    HDC hdc = platform::gdi::RenderWindow(dlg.m_hWnd, platform::ui::PaintStandardControl);
    if (folder != nullptr) {
      SaveDCToPng(hdc, std::filesystem::path(folder) /
                           (page == 0 ? "main-search.png" : "main-timeline.png"));
    }
    // The header: the picture's colour right under the menu bar (no blank band above it), and
    // the tiled slices right of x = 643.
    EXPECT_EQ(GetPixel(hdc, 300, 0), RGB(0, 78, 152)) << "no blank band above the header";
    EXPECT_EQ(GetPixel(hdc, 300, 12), RGB(0, 78, 152));
    EXPECT_EQ(GetPixel(hdc, 700, 12), RGB(0, 78, 152)) << "tiled part";
    // The shown page's button is disabled and shows its second picture (yellow); the other the
    // first (blue-grey). They stand on the header's lower edge.
    const COLORREF yellow = RGB(250, 200, 0), blue = RGB(97, 112, 148);
    EXPECT_EQ(GetPixel(hdc, 20, 30), page == 0 ? yellow : blue);
    EXPECT_EQ(GetPixel(hdc, 150, 30), page == 0 ? blue : yellow);
    DeleteDC(hdc);
  }
  dlg.DestroyWindow();
}

// A user of a finer screen sees the program as drawn for 96 dots per inch, only larger: the result
// list's columns, the status font and the theme's pictures (page buttons, row pictures, the Show
// button, the about box's banner) grow with the screen as the page's layout does.
TEST_F(MainDialogTest, TheSearchProgramGrowsWithTheScreensResolution) {
  const struct Case {
    const char* dpi;
    int columns[4];
    LONG statusFont;
    SIZE pageButton;
    int rowPicture;
    SIZE showButton;
    SIZE aboutBanner;
    int headerTiled;  // a point of the header's tiled part
    SIZE window;      // 800 by 600 as the screen shows it, for the picture
  } cases[] = {
      {"96", {100, 200, 250, 150}, 17, {120, 32}, 16, {90, 32}, {360, 100}, 700, {800, 600}},
      {"144", {150, 300, 375, 225}, 26, {180, 48}, 24, {135, 48}, {540, 150}, 1050, {1200, 900}},
  };
  const char* folder = std::getenv("TAMBER_SNAPSHOT_DIR");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dpi) + " dpi");
    const ScreenResolution resolution(c.dpi);
    UseInstalledTheme();
    CTamberSearchUtilityDlg dlg(app);
    ASSERT_TRUE(dlg.Create(nullptr));
    MoveWindow(dlg.m_hWnd, 0, 0, c.window.cx, c.window.cy, TRUE);
    CSearchPage& page = *dlg.GetSearchPage();
    SetDlgItemTextW(page.m_hWnd, 1000, u"budget");
    page.OnBnClickedButtonSearch();
    ASSERT_TRUE(
        tamber::test::WaitFor([&] { return !page.IsSearching(); }, std::chrono::minutes(1)));
    page.DrainViewQueue();
    ASSERT_EQ(page.GetRowCount(), 2);

    HWND list = GetDlgItem(page.m_hWnd, 1002);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0), c.columns[i]) << "column " << i;
    }
    LOGFONTW status{};
    GetObjectW(reinterpret_cast<HGDIOBJ>(SendDlgItemMessageW(page.m_hWnd, 1015, WM_GETFONT, 0, 0)),
               sizeof status, &status);
    EXPECT_EQ(status.lfHeight, c.statusFont);
    const RECT tab = tamber::test::ChildRect(dlg.m_hWnd, GetDlgItem(dlg.m_hWnd, 1019));
    EXPECT_EQ(tab.right - tab.left, c.pageButton.cx);
    EXPECT_EQ(tab.bottom - tab.top, c.pageButton.cy);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(
        reinterpret_cast<HIMAGELIST>(SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0)), &cx,
        &cy);
    EXPECT_EQ(cx, c.rowPicture);
    EXPECT_EQ(cy, c.rowPicture);
    HWND timeline = dlg.GetTimeLinePage()->m_hWnd;
    const RECT show = tamber::test::ChildRect(timeline, GetDlgItem(timeline, 1035));
    EXPECT_EQ(show.right - show.left, c.showButton.cx);
    EXPECT_EQ(show.bottom - show.top, c.showButton.cy);
    BITMAP banner{};
    ASSERT_TRUE(GetGlobalColors().GetImage(CGlobalColors::AboutHeader).GetSize(&banner));
    EXPECT_EQ(banner.bmWidth, c.aboutBanner.cx);
    EXPECT_EQ(banner.bmHeight, c.aboutBanner.cy);
    HDC hdc = platform::gdi::RenderWindow(dlg.m_hWnd, platform::ui::PaintStandardControl);
    EXPECT_EQ(GetPixel(hdc, c.headerTiled, 2), RGB(0, 78, 152)) << "the header, tiled";
    DeleteDC(hdc);

    if (folder != nullptr) {
      SaveWindowToPng(dlg.m_hWnd, std::filesystem::path(folder) /
                                      ("search-page-" + std::string(c.dpi) + ".png"));
    }
    dlg.DestroyWindow();
  }
}

TEST_F(MainDialogTest, WindowPlacementIsKeptAndNeverComesBackMinimised) {
  struct Case {
    UINT savedShow;
    LONG left;
  } cases[] = {{3, 40}, {2, 60}, {1, 80}};
  for (const Case& c : cases) {
    SavePlacement(c.savedShow, RECT{c.left, 30, c.left + 820, 30 + 640});
    CTamberSearchUtilityDlg dlg(app);
    ASSERT_TRUE(dlg.Create(nullptr));
    RECT r;
    GetWindowRect(dlg.m_hWnd, &r);
    if (c.savedShow == 3) {
      // Maximised again: the whole full-screen area of the 1280 by 1024 screen.
      EXPECT_EQ(r.left, 0);
      EXPECT_EQ(r.right - r.left, 1280);
      EXPECT_EQ(r.bottom - r.top, 1024 - 23);
    } else {
      EXPECT_EQ(r.left, c.left);
      EXPECT_EQ(r.right - r.left, 820);
    }
    dlg.DestroyWindow();  // saves it again
    WINDOWPLACEMENT saved{};
    ASSERT_TRUE(app.m_GlobalData.m_RegistryData.LoadWindowPlacement(&saved));
    EXPECT_EQ(saved.showCmd, c.savedShow == 3 ? 3u : 1u);
    EXPECT_EQ(saved.rcNormalPosition.left, c.left) << "the normal place is kept";
    EXPECT_EQ(saved.rcNormalPosition.right - saved.rcNormalPosition.left, 820);
  }
}

TEST_F(MainDialogTest, ItOpensAt800By600CentredWhenTheScreenHasRoom) {
  struct Case {
    const char* screen;
  } cases[] = {{nullptr}, {"1024x768"}, {"1600x1200"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen ? c.screen : "default");
    if (c.screen) setenv("TAMBER_SCREEN_SIZE", c.screen, 1);
    CTamberSearchUtilityDlg dlg(app);
    ASSERT_TRUE(dlg.Create(nullptr));
    unsetenv("TAMBER_SCREEN_SIZE");
    RECT r;
    GetWindowRect(dlg.m_hWnd, &r);
    const int screenWidth = c.screen ? std::atoi(c.screen) : 1280;
    const int width = r.right - r.left;
    EXPECT_EQ(width, 800);
    EXPECT_EQ(r.bottom - r.top, 600);
    EXPECT_EQ(r.left, (screenWidth - width) / 2) << "centred";
    EXPECT_GT(r.top, 0);
    dlg.DestroyWindow();
  }
}

// Where the pages need more than 800 by 600, it opens large enough for them, centred, but never
// larger than the screen's full-screen area.
TEST_F(MainDialogTest, ItOpensLargeEnoughForThePagesAsFarAsTheScreenAllows) {
  const struct Case {
    const char* dpi;
    const char* screen;  // null: the default 1280 by 1024
    bool fillsScreen;    // the pages need more than the screen has
  } cases[] = {{"120", nullptr, false}, {"144", nullptr, false}, {"144", "1024x768", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dpi) + " dpi on " + (c.screen ? c.screen : "1280x1024"));
    const ScreenResolution resolution(c.dpi);
    if (c.screen) setenv("TAMBER_SCREEN_SIZE", c.screen, 1);
    CTamberSearchUtilityDlg dlg(app);
    ASSERT_TRUE(dlg.Create(nullptr));
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const SIZE full{GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)};
    unsetenv("TAMBER_SCREEN_SIZE");
    RECT r;
    GetWindowRect(dlg.m_hWnd, &r);
    const SIZE want = c.fillsScreen ? full : dlg.GetMinTrackSize();
    EXPECT_EQ(r.right - r.left, want.cx);
    EXPECT_EQ(r.bottom - r.top, want.cy);
    EXPECT_GT(r.bottom - r.top, 600) << "more than 800 by 600";
    EXPECT_EQ(r.left, (screenWidth - want.cx) / 2) << "centred";
    EXPECT_EQ(r.top, (screenHeight - want.cy) / 2);
    dlg.DestroyWindow();
  }
}

// How a page's control follows the page's edges when the main dialog changes size.
enum class Follows {
  Nothing,               // stays where the template put it
  RightEdge,             // moves with the right edge
  BottomEdge,            // moves with the bottom edge
  BottomRightCorner,     // moves with both
  RightEdgeWidening,     // its right side follows the right edge: it widens
  BothEdgesGrowing,      // its right and bottom sides follow the edges: it grows
  RightEdgeGrowingDown,  // moves with the right edge, its bottom side follows the bottom edge
};

struct Placed {
  int id;
  Follows follows;
};

// The search page's controls.
constexpr Placed kSearchPage[] = {
    {1000, Follows::Nothing},
    {1003, Follows::Nothing},
    {1045, Follows::Nothing},
    {2285, Follows::Nothing},
    {1039, Follows::Nothing},
    {1044, Follows::Nothing},
    {1008, Follows::Nothing},
    {1011, Follows::Nothing},
    {1014, Follows::Nothing},
    {1012, Follows::Nothing},
    {1009, Follows::RightEdgeWidening},
    {1010, Follows::BothEdgesGrowing},
    {1002, Follows::BothEdgesGrowing},
    {1015, Follows::RightEdge},
    {1040, Follows::BottomEdge},
    {1041, Follows::BottomEdge},
    {1043, Follows::BottomEdge},
    {1042, Follows::BottomEdge},  // the label of Open, Save and Details stays beside them
};

// The timeline page's controls.
constexpr Placed kTimeLinePage[] = {
    {1024, Follows::BothEdgesGrowing},
    {1010, Follows::BothEdgesGrowing},
    {1009, Follows::RightEdgeGrowingDown},
    {2282, Follows::RightEdge},
    {1006, Follows::RightEdge},
    {1005, Follows::RightEdge},
    {1003, Follows::RightEdge},
    {1028, Follows::RightEdge},
    {1026, Follows::RightEdge},
    {1008, Follows::RightEdge},
    {1014, Follows::RightEdge},
    {1031, Follows::RightEdge},
    {1032, Follows::RightEdge},
    {1035, Follows::RightEdge},
    {1012, Follows::RightEdge},
    // The pickers the two radio buttons switch stay in the grey panel with them.
    {1025, Follows::RightEdge},
    {1029, Follows::RightEdge},
    {1027, Follows::RightEdge},
    {1030, Follows::RightEdge},
    {1036, Follows::RightEdge},
    {1037, Follows::RightEdge},
    {1034, Follows::BottomRightCorner},
    {1033, Follows::BottomRightCorner},
    {1040, Follows::BottomEdge},
    {1041, Follows::BottomEdge},
    {1043, Follows::BottomEdge},
};

// Where a control at |start| in a page of |startSize| belongs once the page is |size|.
RECT Expected(RECT r, Follows follows, SIZE startSize, SIZE size) {
  const LONG dx = size.cx - startSize.cx;
  const LONG dy = size.cy - startSize.cy;
  const bool movesRight = follows == Follows::RightEdge || follows == Follows::BottomRightCorner ||
                          follows == Follows::RightEdgeGrowingDown;
  const bool movesDown = follows == Follows::BottomEdge || follows == Follows::BottomRightCorner;
  const bool widens = follows == Follows::RightEdgeWidening || follows == Follows::BothEdgesGrowing;
  const bool growsDown =
      follows == Follows::BothEdgesGrowing || follows == Follows::RightEdgeGrowingDown;
  if (movesRight) r.left += dx;
  if (movesRight || widens) r.right += dx;
  if (movesDown) r.top += dy;
  if (movesDown || growsDown) r.bottom += dy;
  return r;
}

// Shows page |index| (0 search, 1 timeline) by its button; the page's window.
HWND ShowPage(CTamberSearchUtilityDlg& dlg, int index) {
  SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(index == 0 ? 1019 : 1020, BN_CLICKED), 0);
  return index == 0 ? dlg.GetSearchPage()->m_hWnd : dlg.GetTimeLinePage()->m_hWnd;
}

using tamber::test::ChildRect;
using tamber::test::Holds;
using tamber::test::Overlap;

// The pages' controls follow the page area when the dialog opens at 800 by 600, when it comes
// back at the larger size it was left at, and when it comes back maximised: each where its anchor
// puts it relative to the page's own template layout, the lists grown, the buttons still below the
// lists, the date choice inside its grey panel.
TEST_F(MainDialogTest, ThePagesControlsFollowTheDialogsSize) {
  const struct Page {
    const char* name;
    int index;
    std::span<const Placed> controls;
    int list;
    int panel;  // the panel around the list (search) or the date choice (timeline)
    std::vector<int> inPanel;
    std::vector<int> belowList;
  } pages[] = {
      {"search",
       0,
       kSearchPage,
       1002,
       1010,
       {1002, 1008, 1011, 1014, 1012, 1015, 1042, 1040, 1041, 1043},
       {1042, 1040, 1041, 1043}},
      {"timeline",
       1,
       kTimeLinePage,
       1024,
       1009,
       {2282, 1006, 1005, 1003, 1028, 1026, 1008, 1014, 1031, 1032, 1035, 1012, 1025, 1029, 1027,
        1030, 1036, 1037},
       {1034, 1033, 1040, 1041, 1043}},
  };
  // The layout of each page on its own, at its template's size.
  std::unique_ptr<CTPageDlg> alone[] = {std::make_unique<CSearchPage>(app),
                                        std::make_unique<CTimeLinePage>(app)};
  for (auto& page : alone) ASSERT_TRUE(page->Create(Host()));

  const struct Size {
    const char* name;
    UINT showCmd;  // of the placement kept from the last run; 0: none
    RECT normal;
  } sizes[] = {{"opening size", 0, {}},
               {"made larger by the user", 1, {20, 20, 1020, 780}},
               {"maximised", 3, {40, 30, 860, 670}}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.name);
    if (size.showCmd != 0) SavePlacement(size.showCmd, size.normal);
    CTamberSearchUtilityDlg dlg(app);
    ASSERT_TRUE(dlg.Create(nullptr));
    const RECT area = ChildRect(dlg.m_hWnd, GetDlgItem(dlg.m_hWnd, 1018));
    for (const Page& p : pages) {
      SCOPED_TRACE(p.name);
      HWND page = ShowPage(dlg, p.index);
      const RECT placed = ChildRect(dlg.m_hWnd, page);
      EXPECT_TRUE(Holds(area, placed) && Holds(placed, area)) << "the page fills the page area";
      RECT client, startClient;
      GetClientRect(page, &client);
      HWND start = alone[p.index]->m_hWnd;
      GetClientRect(start, &startClient);
      for (const Placed& c : p.controls) {
        SCOPED_TRACE(c.id);
        const RECT want = Expected(ChildRect(start, GetDlgItem(start, c.id)), c.follows,
                                   SIZE{startClient.right, startClient.bottom},
                                   SIZE{client.right, client.bottom});
        const RECT got = ChildRect(page, GetDlgItem(page, c.id));
        EXPECT_EQ(got.left, want.left);
        EXPECT_EQ(got.top, want.top);
        EXPECT_EQ(got.right, want.right);
        EXPECT_EQ(got.bottom, want.bottom);
        EXPECT_TRUE(Holds(client, got)) << "inside the page";
      }
      const RECT list = ChildRect(page, GetDlgItem(page, p.list));
      const RECT panel = ChildRect(page, GetDlgItem(page, p.panel));
      for (int id : p.inPanel) {
        EXPECT_TRUE(Holds(panel, ChildRect(page, GetDlgItem(page, id)))) << id << " in its panel";
      }
      for (int id : p.belowList) {
        const RECT r = ChildRect(page, GetDlgItem(page, id));
        EXPECT_FALSE(Overlap(r, list)) << id << " is not covered by the list";
        EXPECT_GE(r.top, list.bottom) << id << " below the list";
        for (int other : p.belowList) {
          EXPECT_TRUE(other == id || !Overlap(r, ChildRect(page, GetDlgItem(page, other))))
              << id << " and " << other << " apart";
        }
      }
    }
    dlg.DestroyWindow();
  }
}

// Maximised, each page's picture reaches the dialog's right and bottom edges: the grey panels and
// the results box drawn to the right edge, the buttons drawn at the bottom.
TEST_F(MainDialogTest, AMaximisedDialogDrawsThePagesToItsEdges) {
  SavePlacement();
  CTamberSearchUtilityDlg dlg(app);
  ASSERT_TRUE(dlg.Create(nullptr));
  RECT client;
  GetClientRect(dlg.m_hWnd, &client);
  ASSERT_GE(client.right, 1200) << "maximised";
  const LONG w = client.right, h = client.bottom;
  const LONG top = ChildRect(dlg.m_hWnd, GetDlgItem(dlg.m_hWnd, 1018)).top;
  const COLORREF white = RGB(255, 255, 255), grey = RGB(230, 230, 230), line = RGB(207, 207, 207);
  // A strip of the picture and what it shows: only pixels of |colour|, some pixels of |colour|,
  // or something drawn on the page's |colour|.
  enum class Shows { Only, Some, Drawn };
  const struct Probe {
    int page;
    const char* what;
    RECT strip;
    Shows shows;
    COLORREF colour;
  } probes[] = {
      {0, "query box at the right edge", {w - 20, top + 20, w - 12, top + 60}, Shows::Only, grey},
      {0, "results box's right side", {w - 16, top + 200, w - 8, h - 100}, Shows::Some, line},
      {0, "Open, Save, Details at the bottom", {0, h - 45, 500, h - 24}, Shows::Drawn, white},
      {1,
       "date panel down to the bottom right",
       {w - 20, h - 40, w - 12, h - 20},
       Shows::Only,
       grey},
      {1,
       "Previous, Next at the bottom right",
       {w - 470, h - 45, w - 270, h - 20},
       Shows::Drawn,
       white},
      {1, "Open, Save, Details at the bottom", {0, h - 45, 300, h - 20}, Shows::Drawn, white},
  };
  const char* folder = std::getenv("TAMBER_SNAPSHOT_DIR");
  for (int page : {0, 1}) {
    SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(page == 0 ? 1019 : 1020, BN_CLICKED), 0);
    HDC hdc = platform::gdi::RenderWindow(dlg.m_hWnd, platform::ui::PaintStandardControl);
    if (folder != nullptr) {
      SaveDCToPng(hdc, std::filesystem::path(folder) /
                           (page == 0 ? "maximised-search.png" : "maximised-timeline.png"));
    }
    for (const Probe& p : probes) {
      if (p.page != page) continue;
      SCOPED_TRACE(p.what);
      const RECT& r = p.strip;
      const int pixels = (r.right - r.left) * (r.bottom - r.top);
      const int matching = pages_test::CountColor(hdc, r, p.colour);
      switch (p.shows) {
        case Shows::Only:
          EXPECT_EQ(matching, pixels);
          break;
        case Shows::Some:
          EXPECT_GT(matching, 0);
          break;
        case Shows::Drawn:
          EXPECT_GT(pixels - matching, 0);
          break;
      }
    }
    DeleteDC(hdc);
  }
  dlg.DestroyWindow();
}

// The page's own controls (not their parts, such as a list's header), in the order its template
// made them.
std::vector<HWND> PageControls(HWND page) {
  struct Walk {
    HWND page;
    std::vector<HWND> controls;
  } walk{page, {}};
  EnumChildWindows(
      page,
      [](HWND child, LPARAM lParam) -> BOOL {
        auto* w = reinterpret_cast<Walk*>(lParam);
        if (GetParent(child) == w->page) w->controls.push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  return walk.controls;
}

// Whatever the screen's resolution, both pages keep the layout of their templates in the main
// dialog: as it opens, as it comes back from a placement saved too small, and when it is made as
// small as it lets itself be made. No control leaves its page, none runs into one that was clear
// of it in the template, none leaves a panel that held it.
TEST_F(MainDialogTest, ThePagesFitTheDialogAtEveryScreenResolution) {
  const struct Case {
    const char* dpi;
    RECT saved;  // the normal place kept from the last run; empty: none
    SIZE opens;  // the size it must open at; {0, 0}: whatever holds the pages
  } cases[] = {
      {"96", {}, {800, 600}},
      {"120", {}, {}},
      {"144", {}, {}},
      {"96", {40, 30, 640, 430}, {}},
      {"144", {40, 30, 860, 670}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dpi) + " dpi" + (c.saved.right > 0 ? ", placement saved" : ""));
    const ScreenResolution resolution(c.dpi);
    if (c.saved.right > 0) SavePlacement(1, c.saved);
    // Each page on its own, at its template's size for this resolution.
    std::unique_ptr<CTPageDlg> alone[] = {std::make_unique<CSearchPage>(app),
                                          std::make_unique<CTimeLinePage>(app)};
    for (auto& page : alone) ASSERT_TRUE(page->Create(Host()));
    CTamberSearchUtilityDlg dlg(app);
    ASSERT_TRUE(dlg.Create(nullptr));
    RECT window;
    GetWindowRect(dlg.m_hWnd, &window);
    if (c.opens.cx > 0) {
      EXPECT_EQ(window.right - window.left, c.opens.cx);
      EXPECT_EQ(window.bottom - window.top, c.opens.cy);
    }
    if (c.saved.right > 0) {
      EXPECT_EQ(window.left, c.saved.left) << "restored where it was left";
      EXPECT_EQ(window.top, c.saved.top);
    }
    for (bool smallest : {false, true}) {
      SCOPED_TRACE(smallest ? "at its minimum tracking size" : "as opened");
      if (smallest) {
        const SIZE least = dlg.GetMinTrackSize();
        MoveWindow(dlg.m_hWnd, window.left, window.top, least.cx, least.cy, TRUE);
      }
      for (int index : {0, 1}) {
        SCOPED_TRACE(index == 0 ? "search page" : "timeline page");
        HWND page = ShowPage(dlg, index);
        HWND start = alone[index]->m_hWnd;
        const std::vector<HWND> was = PageControls(start), is = PageControls(page);
        ASSERT_EQ(was.size(), is.size());
        RECT client;
        GetClientRect(page, &client);
        for (size_t i = 0; i < is.size(); ++i) {
          const int id = GetDlgCtrlID(is[i]);
          const RECT got = ChildRect(page, is[i]);
          EXPECT_TRUE(Holds(client, got)) << id << " inside the page";
          for (size_t j = 0; j < is.size(); ++j) {
            if (j == i) continue;
            const RECT a = ChildRect(start, was[i]), b = ChildRect(start, was[j]);
            const RECT other = ChildRect(page, is[j]);
            if (!Overlap(a, b)) {
              EXPECT_FALSE(Overlap(got, other)) << id << " runs into " << GetDlgCtrlID(is[j]);
            } else if (Holds(a, b)) {
              EXPECT_TRUE(Holds(got, other)) << GetDlgCtrlID(is[j]) << " leaves " << id;
            }
          }
        }
      }
    }
    app.m_GlobalData.m_RegistryData.m_lWindowPosition = 0;  // nothing saved for the next case
    dlg.DestroyWindow();
  }
}

TEST_F(MainDialogTest, TheMinimumSizeFollowsTheScreenResolution) {
  struct Case {
    const char* dpi;
    int resolutionClass;
    LONG cx, cy;
  } cases[] = {{"96", 1, 790, 570}, {"120", 2, 800, 645}, {"72", 0, 790, 570}};
  for (const Case& c : cases) {
    setenv("TAMBER_SCREEN_DPI", c.dpi, 1);
    GetGlobalColors().Initialize();
    EXPECT_EQ(GetGlobalColors().GetResolutionClass(), c.resolutionClass);
    CTamberSearchUtilityDlg dlg(app);
    EXPECT_EQ(dlg.GetMinTrackSize().cx, c.cx);
    EXPECT_EQ(dlg.GetMinTrackSize().cy, c.cy);
  }
  unsetenv("TAMBER_SCREEN_DPI");
  GetGlobalColors().Initialize();
}

}  // namespace
