// What the runtime paints, read back from its pictures and its drawing calls: a property sheet's
// tabs and their clicks, a wizard's header band and watermark, tree views, progress bars, the
// scroll bars of lists that overflow, round radio buttons, list-view images, full-row selection,
// the animation, the progress bar's marquee, a date picker's date in the user's short form, and
// the small icon and close box in a picture's caption.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Gdi/WindowPainting.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/ControlPainter.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Ui/Prsht.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Windows.h"
#include "tests/Platform/Ui/ReadableText.h"
#include "tests/Support/LocaleEnvironment.h"
#include "tests/Support/PngPixels.h"
#include "tests/Support/TestRoot.h"
#include "tests/Support/WindowGeometry.h"

namespace {

using platform::gdi::DrawnText;
using platform::ui::ScriptedUi;
using platform::ui::UiScript;

constexpr int kTabs = 0x3020;  // the sheet's tab control
// Pixels are compared with these exactly, so a blended edge does not count. The header bitmap is
// red and the watermark green, which lets one picture be searched for both.
constexpr COLORREF kRed = RGB(220, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// A 24-bit BMP file of one colour.
void WriteBmp(const std::filesystem::path& file, int width, int height, COLORREF color) {
  // BMP rows are padded to a multiple of four bytes. A width of 49 needs 147 bytes: 147 + 3 is
  // 150, and clearing the low two bits gives 148.
  const int stride = (width * 3 + 3) & ~3;
  // The pixels follow 14 bytes of file header and 40 of info header. For 49 by 49 the file has 54
  // + 148 * 49 = 7306 bytes.
  const int size = 54 + stride * height;
  // Filled with zeros, so the fields not set below, such as the compression, and the padding of
  // each row are already right.
  std::string b(static_cast<std::size_t>(size), '\0');
  // Writes |v| at offset |at| with the lowest byte first, as the format wants: 54 in four bytes
  // becomes 54, 0, 0, 0.
  auto le = [&](int at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      b[static_cast<std::size_t>(at + i)] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  le(2, static_cast<std::uint32_t>(size), 4);
  // From here on: where the pixels start, the info header's size, width and height, one plane, and
  // 24 bits per pixel.
  le(10, 54, 4);
  le(14, 40, 4);
  le(18, static_cast<std::uint32_t>(width), 4);
  // A positive height means the rows are stored from the bottom up, which makes no difference for
  // a single colour.
  le(22, static_cast<std::uint32_t>(height), 4);
  le(26, 1, 2);
  le(28, 24, 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at = 54 + static_cast<std::size_t>(y * stride + x * 3);
      // The format stores blue first, then green and red.
      b[at] = static_cast<char>(GetBValue(color));
      b[at + 1] = static_cast<char>(GetGValue(color));
      b[at + 2] = static_cast<char>(GetRValue(color));
    }
  }
  // Binary mode, so that no byte of the pixels is taken for a line end.
  std::ofstream(file, std::ios::binary) << b;
}

// A rendering of a window with the texts its painting drew.
struct Picture {
  // Owned by the Picture and deleted with it, so it must not be used after the Picture is gone.
  HDC hdc = nullptr;
  std::vector<DrawnText> texts;
  // The observer holds |this|, so it is set just for the rendering and removed before the
  // constructor ends. Child windows are painted too: a caller that wants one control's texts has
  // to compare DrawnText::window.
  explicit Picture(HWND window) {
    platform::gdi::SetTextObserver([this](const DrawnText& t) { texts.push_back(t); });
    hdc = platform::gdi::RenderWindow(window, platform::ui::PaintStandardControl);
    platform::gdi::SetTextObserver({});
  }
  ~Picture() { DeleteDC(hdc); }
  // A copy would delete the same device context a second time.
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Finds the first text that matches as a whole; a part of a longer text does not count. The
  // pointer leads into |texts| and is valid as long as the Picture is. Null means the text was not
  // drawn.
  const DrawnText* Find(const std::u16string& text) const {
    for (const auto& t : texts) {
      if (t.text == text) return &t;
    }
    return nullptr;
  }
  // How many pixels of |r| (in the window's client coordinates) have |color|.
  int Count(RECT r, COLORREF color) const {
    int n = 0;
    // Right and bottom are left out, as usual for a RECT, so a rectangle one row high has bottom =
    // top + 1.
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) n += GetPixel(hdc, x, y) == color;
    }
    return n;
  }
};

RECT RectIn(HWND parent, HWND child) { return tamber::test::ChildRect(parent, child); }

// The pixels of |control| in a rendering of |dialog|, row by row.
std::vector<COLORREF> PixelsOf(HWND dialog, HWND control) {
  // Renders anew on each call, so calling it before and after a message shows whether the message
  // changed the picture.
  Picture picture(dialog);
  const RECT r = RectIn(dialog, control);
  std::vector<COLORREF> pixels;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) pixels.push_back(GetPixel(picture.hdc, x, y));
  }
  return pixels;
}

// What a page does when the script clicks its button 10: look at the sheet as it is now.
std::function<void(HWND page)> g_onLook;

// Called while PropertySheetW is still running, which is how a test gets to see the live sheet.
// Without a g_onLook the click counts as not handled.
INT_PTR LookingPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && LOWORD(wParam) == 10 && g_onLook) {
    g_onLook(page);
    return TRUE;
  }
  return FALSE;
}

// Leaves every message to the dialog's default handling.
INT_PTR PlainProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Each test gets a fresh resource folder with two bitmaps, three page dialogs and one dialog that
// holds a control of each kind. Windows and pictures belong to the tests, which have to release
// them.
class PaintedControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = m_root.path() / "res" / "PaintRes";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "strings.txt") << "5 Sheet caption\n";
    // 49 by 49 and 164 by 314 are the usual sizes of a Wizard97 header and watermark. The wizard
    // test's thresholds are worked out from them.
    WriteBmp(dir / "header.bmp", 49, 49, kRed);
    WriteBmp(dir / "watermark.bmp", 164, 314, kGreen);
    // The numbers are the ids that the wizard test passes to LoadBitmapW.
    std::ofstream(dir / "bitmaps.txt") << "1 header.bmp\n2 watermark.bmp\n";
    // Dialogs 51 to 53 are the pages; their numbers must stay consecutive because Pages counts up
    // from 51. Each has a button 10, the one that LookingPageProc reacts to.
    std::ofstream(dir / "dialogs.txt") << "dialog 51 \"Welcome\" 0 0 200 140\n"
                                          "  static 20 \"Hello\" 100 8 90 20\n"
                                          "  button 10 \"Look\" 100 40 50 14\nend\n"
                                          "dialog 52 \"Folders\" 0 0 200 100\n"
                                          "  button 10 \"Look\" 8 8 50 14\nend\n"
                                          "dialog 53 \"Dates\" 0 0 200 100\n"
                                          "  button 10 \"Look\" 8 8 50 14\nend\n"
                                          "dialog 60 \"Controls\" 0 0 300 200\n"
                                          "  treeview 61 \"\" 8 8 120 60 checkboxes\n"
                                          "  progress 62 \"\" 8 74 120 10\n"
                                          "  listbox 63 \"\" 140 8 120 40\n"
                                          "  radio 64 \"Round\" 140 54 100 12 group\n"
                                          "  radio 65 \"Square\" 140 68 100 12\n"
                                          "  listview 66 \"\" 8 90 250 60\n"
                                          "  animation 67 \"\" 270 8 20 20\n"
                                          "  datepicker 68 \"\" 140 160 100 14\nend\n";
    platform::ui::AddResourceSearchFolder(m_root.path() / "res");
    // Comes after all files are written and the folder is registered, since the library is found
    // and read from there.
    m_hRes = LoadLibraryW(u"PaintRes.dll");
    ASSERT_NE(m_hRes, nullptr);
  }
  void TearDown() override {
    // The function refers to locals of the test that has just ended.
    g_onLook = nullptr;
    // Both variables hold for the whole process. They are removed here so that a test cut short by
    // a failed ASSERT does not pass them on.
    unsetenv("TAMBER_HIGH_CONTRAST");
    unsetenv("TAMBER_SNAPSHOT_DIR");
    FreeLibrary(m_hRes);
  }

  // |flags| go to all three pages, and a test may add more to single ones afterwards.
  // PropertySheetW gets a pointer into this vector, so the caller must keep it until the sheet has
  // closed.
  std::vector<PROPSHEETPAGEW> Pages(DWORD flags) {
    std::vector<PROPSHEETPAGEW> pages(3);
    static const char16_t* kTitles[] = {u"General", u"Folders", u"Dates"};
    for (int i = 0; i < 3; ++i) {
      pages[i].dwFlags = flags;
      pages[i].hInstance = m_hRes;
      pages[i].pszTemplate = MAKEINTRESOURCEW(static_cast<WORD>(51 + i));
      pages[i].pfnDlgProc = LookingPageProc;
      pages[i].pszTitle = kTitles[i];
      // Just the middle page has header texts; the outer two stand for a wizard's welcome and
      // finish pages.
      pages[i].pszHeaderTitle = i == 1 ? u"Folders to archive" : u"";
      pages[i].pszHeaderSubTitle =
          i == 1 ? u"Archive all folders or only the ones you check." : u"";
    }
    return pages;
  }

  // A failed creation is reported here but does not stop the test. The caller destroys the dialog.
  HWND OpenControls() {
    HWND dialog = CreateDialogParamW(m_hRes, MAKEINTRESOURCEW(60), nullptr, PlainProc, 0);
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }

  tamber::test::TestRoot m_root;
  HINSTANCE m_hRes = nullptr;
};

TEST_F(PaintedControlsTest, SheetTabsShowEveryPageTitleAndAClickOnATabShowsItsPage) {
  struct Look {
    int page = 0;
    std::vector<std::u16string> tabTexts;
    COLORREF selectedTab = 0;
    COLORREF otherTab = 0;
  };
  std::vector<Look> looks;
  g_onLook = [&](HWND page) {
    HWND sheet = GetParent(page);
    HWND tabs = GetDlgItem(sheet, kTabs);
    // In a lambda this leaves the lambda and not the test. The look is then missing, and the check
    // of looks.size() below catches it.
    ASSERT_NE(tabs, nullptr);
    Look look;
    look.page =
        static_cast<int>(SendMessageW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page), 0));
    Picture picture(sheet);
    // The sheet's picture also holds the texts of the page and the buttons, so just those painted
    // by the tab control are kept.
    for (const auto& t : picture.texts) {
      if (t.window == tabs) look.tabTexts.push_back(t.text);
    }
    // TCM_GETITEMRECT answers in the tab control's own coordinates, and this rectangle shifts them
    // into the sheet's picture.
    const RECT at = RectIn(sheet, tabs);
    RECT selected;
    RECT other;
    const int current = static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
    SendMessageW(tabs, TCM_GETITEMRECT, current, reinterpret_cast<LPARAM>(&selected));
    // The next tab, wrapping round at the end: with tab 2 selected it is tab 0. With three tabs it
    // is thus never the selected one.
    SendMessageW(tabs, TCM_GETITEMRECT, (current + 1) % 3, reinterpret_cast<LPARAM>(&other));
    // A few pixels in from the corner, to read the tab's face and not its edge.
    look.selectedTab =
        GetPixel(picture.hdc, at.left + selected.left + 3, at.top + selected.top + 4);
    look.otherTab = GetPixel(picture.hdc, at.left + other.left + 3, at.top + other.top + 4);
    looks.push_back(look);
  };
  auto pages = Pages(PSP_USETITLE);
  PROPSHEETHEADERW psh;
  // PSH_PROPSHEETPAGE says that |ppsp| points to an array of page structures rather than page
  // handles.
  psh.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  psh.hInstance = m_hRes;
  psh.pszCaption = MAKEINTRESOURCEW(5);
  psh.nPages = 3;
  psh.ppsp = pages.data();
  // SelectPage counts from 0, so this looks at the first page, goes to the third, looks again and
  // closes with OK.
  ScriptedUi ui(UiScript().Click(10).SelectPage(2).Click(10).Click(IDOK));
  EXPECT_EQ(PropertySheetW(&psh), 1);
  EXPECT_TRUE(ui.Problems().empty());
  // Stops the test if a look is missing, because looks[1] is read below.
  ASSERT_EQ(looks.size(), 2u);
  for (const Look& look : looks) {
    EXPECT_EQ(look.tabTexts, (std::vector<std::u16string>{u"General", u"Folders", u"Dates"}));
    // The selected tab stands out from the others.
    EXPECT_EQ(look.selectedTab, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(look.otherTab, GetSysColor(COLOR_BTNFACE));
  }
  EXPECT_EQ(looks[0].page, 0);
  EXPECT_EQ(looks[1].page, 2);  // the click on the third tab showed the third page
}

TEST_F(PaintedControlsTest, WizardShowsHeaderTextsAndPictureOnInnerPagesAndTheWatermarkOutside) {
  struct Look {
    bool titleShown = false;
    bool subtitleShown = false;
    bool titleBold = false;
    int headerRed = 0;
    int watermarkGreen = 0;
    int pageTop = 0;
  };
  std::vector<Look> looks;
  g_onLook = [&](HWND page) {
    HWND sheet = GetParent(page);
    Picture picture(sheet);
    RECT client;
    GetClientRect(sheet, &client);
    Look look;
    const DrawnText* title = picture.Find(u"Folders to archive");
    const DrawnText* subtitle = picture.Find(u"Archive all folders or only the ones you check.");
    // Being painted is not enough: the title must also fit its window, and that window must be
    // visible. A title not drawn at all leaves the three title fields false.
    look.titleShown = title != nullptr && title->fits && IsWindowVisible(title->window);
    look.subtitleShown = subtitle != nullptr && subtitle->fits;
    if (title != nullptr) {
      // The weight comes from the font of the window that drew the title, which is why it is asked
      // for only when the title was found.
      LOGFONTW lf;
      GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(title->window, WM_GETFONT, 0, 0)),
                 sizeof lf, &lf);
      look.titleBold = lf.lfWeight >= FW_BOLD;
    }
    // Looks for the header's picture in the right half of the top third, and for the watermark in
    // the left third, so each is also checked for its place.
    look.headerRed =
        picture.Count(RECT{client.right / 2, 0, client.right, client.bottom / 3}, kRed);
    look.watermarkGreen = picture.Count(RECT{0, 0, client.right / 3, client.bottom}, kGreen);
    // 0 when the page starts at the sheet's top edge, greater when the header band pushes it down.
    look.pageTop = RectIn(sheet, page).top;
    looks.push_back(look);
  };
  auto pages = Pages(PSP_USEHEADERTITLE | PSP_USEHEADERSUBTITLE);
  // Makes the first and last pages outer ones, without the header band.
  pages[0].dwFlags |= PSP_HIDEHEADER;
  pages[2].dwFlags |= PSP_HIDEHEADER;
  HBITMAP header = LoadBitmapW(m_hRes, MAKEINTRESOURCEW(1));
  HBITMAP watermark = LoadBitmapW(m_hRes, MAKEINTRESOURCEW(2));
  PROPSHEETHEADERW psh;
  // The two PSH_USEHBM flags say that bitmap handles are passed instead of resource names, so the
  // bitmaps remain the caller's.
  psh.dwFlags = PSH_WIZARD97 | PSH_PROPSHEETPAGE | PSH_HEADER | PSH_USEHBMHEADER | PSH_WATERMARK |
                PSH_USEHBMWATERMARK;
  psh.hInstance = m_hRes;
  psh.pszCaption = MAKEINTRESOURCEW(5);
  psh.nPages = 3;
  psh.ppsp = pages.data();
  psh.hbmHeader = header;
  psh.hbmWatermark = watermark;
  // One look per page, with Next between them, so looks[0] to looks[2] follow the page order.
  ScriptedUi ui(UiScript()
                    .Click(10)
                    .Click(ID_WIZNEXT)
                    .Click(10)
                    .Click(ID_WIZNEXT)
                    .Click(10)
                    .Click(ID_WIZFINISH));
  PropertySheetW(&psh);
  // Deleted after PropertySheetW has returned, when the sheet no longer draws them.
  DeleteObject(header);
  DeleteObject(watermark);
  ASSERT_EQ(looks.size(), 3u);
  // Welcome and finish: the watermark down the left, no header.
  for (int outer : {0, 2}) {
    SCOPED_TRACE(outer);
    // 16400 pixels, the bitmap's full width over 100 rows. The whole bitmap would be 164 * 314 =
    // 51496, but a sheet may be lower than that.
    EXPECT_GT(looks[outer].watermarkGreen, 164 * 100);
    EXPECT_EQ(looks[outer].headerRed, 0);
    EXPECT_FALSE(looks[outer].titleShown);
    EXPECT_EQ(looks[outer].pageTop, 0);
  }
  // The inner page: the header band with title (bold), subtitle and picture above the page.
  EXPECT_TRUE(looks[1].titleShown);
  EXPECT_TRUE(looks[1].subtitleShown);
  EXPECT_TRUE(looks[1].titleBold);
  // At least 2160 of the picture's 2401 pixels, so a small part of it may be covered.
  EXPECT_GE(looks[1].headerRed, 49 * 49 * 9 / 10);
  EXPECT_EQ(looks[1].watermarkGreen, 0);
  EXPECT_GT(looks[1].pageTop, 0);
}

TEST_F(PaintedControlsTest, TreeProgressListsAndRadiosArePaintedInBothSchemes) {
  for (bool highContrast : {false, true}) {
    SCOPED_TRACE(highContrast);
    if (highContrast) {
      setenv("TAMBER_HIGH_CONTRAST", "1", 1);
    } else {
      // Needed for the first round as well, since the variable could be set in the environment the
      // tests were started from.
      unsetenv("TAMBER_HIGH_CONTRAST");
    }
    HWND dialog = OpenControls();
    HWND tree = GetDlgItem(dialog, 61);
    // More folders than the tree shows: it needs a scroll bar.
    for (int i = 0; i < 30; ++i) {
      TVINSERTSTRUCTW insert;
      insert.hParent = TVI_ROOT;
      insert.hInsertAfter = TVI_LAST;
      // Thirty folders run from A to Z and then from A to D again. Folder Z is thus the 26th, far
      // below what the tree shows.
      std::u16string text = u"Folder " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
      insert.item.mask = TVIF_TEXT;
      // The member is a pointer to writable text, hence the local string, which has to live until
      // the item is inserted.
      insert.item.pszText = text.data();
      HTREEITEM item = TreeView_InsertItem(tree, &insert);
      // Ticks the first folder alone. It needs the item's handle, so it comes after the insertion.
      TreeView_SetCheckState(tree, item, i == 0);
    }
    HWND progress = GetDlgItem(dialog, 62);
    HWND list = GetDlgItem(dialog, 63);
    for (int i = 0; i < 2; ++i)
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Row"));
    SendMessageW(GetDlgItem(dialog, 64), BM_CLICK, 0, 0);

    // Asked for inside the loop, so that the expected colours belong to the scheme of this round.
    const COLORREF track = GetSysColor(COLOR_SCROLLBAR);
    const COLORREF field = GetSysColor(COLOR_WINDOW);
    const COLORREF bar = GetSysColor(COLOR_HIGHLIGHT);
    // A scroll bar: its arrow buttons drawn by the control, at its right edge, over the track.
    auto scrollBar = [&](const Picture& p, HWND control) {
      const RECT r = RectIn(dialog, control);
      int arrows = 0;
      for (const DrawnText& t : p.texts) {
        // The text's rectangle is relative to the control, so it is compared with the control's
        // width and not with r.right. An arrow counts when it reaches to within two pixels of the
        // right edge.
        if (t.window == control && (t.text == u"\u25B4" || t.text == u"\u25BE") &&
            t.rect.right >= r.right - r.left - 2) {
          ++arrows;
        }
      }
      // Both arrows must be there, and more than 20 pixels of track in a strip five pixels wide.
      // The thumb may cover the rest of the strip.
      return arrows == 2 &&
             p.Count(RECT{r.right - 6, r.top + 1, r.right - 1, r.bottom - 1}, track) > 20;
    };
    for (int pos : {3, 50, 100}) {
      SCOPED_TRACE(pos);
      SendMessageW(progress, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
      Picture picture(dialog);
      const RECT r = RectIn(dialog, progress);
      // Two pixels of border on either side do not belong to the part that fills.
      const int inside = r.right - r.left - 4;
      // One row of pixels through the middle of the bar is enough: the pixels found in it are the
      // filled width.
      const int filled = picture.Count(RECT{r.left + 2, r.top + (r.bottom - r.top) / 2, r.right - 2,
                                            r.top + (r.bottom - r.top) / 2 + 1},
                                       bar);
      // With 200 pixels inside, position 3 should fill 6 and position 50 should fill 100; one
      // pixel is allowed for rounding.
      EXPECT_NEAR(filled, inside * pos / 100, 1);
      // The other controls do not depend on the bar's position, so they are checked once per
      // scheme.
      if (pos != 50) continue;
      // The tree: its first folders' names, a ticked box, and a scroll bar.
      EXPECT_NE(picture.Find(u"Folder A"), nullptr);
      EXPECT_NE(picture.Find(u"Folder B"), nullptr);
      EXPECT_EQ(picture.Find(u"Folder Z"), nullptr);  // scrolled out of sight
      EXPECT_TRUE(scrollBar(picture, tree));
      // Two rows fit the list box: no scroll bar.
      EXPECT_FALSE(scrollBar(picture, list));
      // A radio button is round: its box's corner shows the background, its middle the dot.
      const RECT radio = RectIn(dialog, GetDlgItem(dialog, 64));
      const int box = 13;  // at 96 dots per inch
      // The box is centred in the control's height and starts at its left edge.
      const int top = radio.top + (radio.bottom - radio.top - box) / 2;
      EXPECT_NE(GetPixel(picture.hdc, radio.left, top), GetSysColor(COLOR_WINDOWTEXT));
      EXPECT_EQ(GetPixel(picture.hdc, radio.left + box / 2, top + box / 2),
                GetSysColor(COLOR_WINDOWTEXT));
      const RECT other = RectIn(dialog, GetDlgItem(dialog, 65));
      const int otherTop = other.top + (other.bottom - other.top - box) / 2;
      // The second radio button was not clicked, so its middle shows the field's colour and no
      // dot.
      EXPECT_EQ(GetPixel(picture.hdc, other.left + box / 2, otherTop + box / 2), field);
      // Covers every text of the dialog in either scheme. A ratio of 4.5 to 1 is what WCAG asks at
      // level AA for text of normal size.
      for (const DrawnText& t : picture.texts) {
        EXPECT_GE(tamber::test::ContrastRatio(t.color, t.background), 4.5)
            << platform::Utf16ToUtf8(t.text);
      }
    }
    // Makes 32 rows in all, more than the list box can show.
    for (int i = 0; i < 30; ++i)
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Row"));
    {
      // A new rendering is needed, because the pictures above show the list with two rows.
      Picture picture(dialog);
      EXPECT_TRUE(scrollBar(picture, list));
    }
    DestroyWindow(dialog);
  }
}

TEST_F(PaintedControlsTest, ListViewDrawsEachItemsImageAndAScrollBarWhenRowsOverflow) {
  HWND dialog = OpenControls();
  HWND view = GetDlgItem(dialog, 66);
  LVCOLUMNW column;
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = 200;
  // The structure also serves calls that write text back, so its pointer is not const; inserting a
  // column just reads it.
  column.pszText = const_cast<LPWSTR>(u"Subject");
  ListView_InsertColumn(view, 0, &column);
  // Image 1 of the list is red: the attachment mark.
  HDC screen = CreateSurfaceDC(1, 1);
  // Two pictures of 16 by 16 side by side. ImageList_Add cuts the strip by the list's image width,
  // so the left half becomes image 0 and the right half image 1.
  HBITMAP strip = CreateCompatibleBitmap(screen, 32, 16);
  HDC paint = CreateCompatibleDC(screen);
  SelectObject(paint, strip);
  RECT left{0, 0, 16, 16};
  RECT right{16, 0, 32, 16};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(paint, &left, white);
  FillRect(paint, &right, red);
  // Must come before ImageList_Add: a bitmap that is still selected into a device context cannot
  // be used by another one.
  DeleteDC(paint);
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 2, 1);
  ImageList_Add(images, strip, nullptr);
  SendMessageW(view, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  for (int i = 0; i < 60; ++i) {
    LVITEMW item;
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = i;
    // Every second row gets the red image.
    item.iImage = i % 2;
    item.pszText = const_cast<LPWSTR>(u"Message");
    ListView_InsertItem(view, &item);
  }
  {
    Picture picture(dialog);
    const RECT r = RectIn(dialog, view);
    // At least 512 red pixels near the left edge, the area of two whole images, so more than one
    // row must show its own.
    EXPECT_GE(picture.Count(RECT{r.left, r.top, r.left + 24, r.bottom}, kRed), 2 * 16 * 16);
    EXPECT_GT(picture.Count(RECT{r.right - 6, r.top + 30, r.right - 1, r.bottom - 1},
                            GetSysColor(COLOR_SCROLLBAR)),
              20);
  }
  DestroyWindow(dialog);
  ImageList_Destroy(images);
  DeleteObject(white);
  DeleteObject(red);
  DeleteObject(strip);
  DeleteDC(screen);
}

// What the parent heard of a list view's clicks.
std::vector<UINT> g_listClicks;

// Keeps the click codes and drops the list view's other notifications, such as those for a changed
// item, so a test can compare the whole list.
INT_PTR ClickCountingProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_NOTIFY) {
    const UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
    if (code == NM_CLICK || code == NM_DBLCLK) g_listClicks.push_back(code);
  }
  return FALSE;
}

TEST_F(PaintedControlsTest, FullRowSelectionTakesClicksAnywhereOnTheRowAndDrawsTheWholeRow) {
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const struct Case {
    bool fullRow;
    int column;         // where on row 1 the user clicks
    int selected;       // the selected row after the click (-1 none)
    bool otherColumns;  // the selected row is drawn selected beyond its first column
  } cases[] = {
      {true, 2, 1, true},  // anywhere on the row
      {true, 0, 1, true},
      {false, 0, 1, false},  // without it only the first column is the item
      {false, 2, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "full row " << c.fullRow << ", column " << c.column);
    g_listClicks.clear();
    // Not OpenControls, because this test needs a parent that records the clicks.
    HWND dialog = CreateDialogParamW(m_hRes, MAKEINTRESOURCEW(60), nullptr, ClickCountingProc, 0);
    HWND view = GetDlgItem(dialog, 66);
    for (int i = 0; i < 3; ++i) {
      LVCOLUMNW column;
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.cx = 90;
      column.pszText = const_cast<LPWSTR>(u"Column");
      ListView_InsertColumn(view, i, &column);
    }
    for (int i = 0; i < 2; ++i) {
      LVITEMW item;
      item.mask = LVIF_TEXT;
      item.iItem = i;
      item.pszText = const_cast<LPWSTR>(u"Sender");
      ListView_InsertItem(view, &item);
      ListView_SetItemText(view, i, 2, const_cast<LPWSTR>(u"Subject"));
    }
    // Row 0 starts out selected. A click on row 1 must therefore take the selection away from it,
    // and a click that hits no item must clear it, which gives the -1 in the last case.
    ListView_SetItemState(view, 0, LVIS_SELECTED, LVIS_SELECTED);
    if (c.fullRow) {
      // The call returns the style before the change, 0 for a new list view.
      EXPECT_EQ(ListView_SetExtendedListViewStyle(view, LVS_EX_FULLROWSELECT), 0u);
    }
    EXPECT_EQ(ListView_GetExtendedListViewStyle(view), c.fullRow ? LVS_EX_FULLROWSELECT : 0u);
    RECT cell;
    // For column 0, LVIR_LABEL gives the label's own cell, where LVIR_BOUNDS would give the whole
    // row.
    ASSERT_TRUE(ListView_GetSubItemRect(view, 1, c.column, LVIR_LABEL, &cell));
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    // Starting from -1 searches from the first row, so the answer 1 also proves that row 0 is no
    // longer selected. The next line then looks at the rows after it.
    EXPECT_EQ(ListView_GetNextItem(view, -1, LVNI_SELECTED), c.selected);
    EXPECT_EQ(ListView_GetNextItem(view, c.selected, LVNI_SELECTED), -1) << "one row at most";
    // Exactly one click is heard, even in the case where it falls outside any item.
    EXPECT_EQ(g_listClicks, std::vector<UINT>{NM_CLICK});
    if (c.selected >= 0) {
      Picture picture(dialog);
      const RECT list = RectIn(dialog, view);
      RECT first, third;
      ListView_GetSubItemRect(view, c.selected, 0, LVIR_LABEL, &first);
      ListView_GetSubItemRect(view, c.selected, 2, LVIR_LABEL, &third);
      // The cells are in the list view's coordinates and the picture in the dialog's, hence the
      // shift.
      OffsetRect(&first, list.left, list.top);
      OffsetRect(&third, list.left, list.top);
      // The text covers some of a cell, so more than half of this area has to be in the highlight
      // colour. The label is measured against the same area.
      const int cellArea = (third.right - third.left) * (third.bottom - third.top);
      EXPECT_GT(picture.Count(first, highlight), cellArea / 2) << "the label is always drawn so";
      if (c.otherColumns) {
        EXPECT_GT(picture.Count(third, highlight), cellArea / 2);
      } else {
        EXPECT_EQ(picture.Count(third, highlight), 0);
      }
    }
    DestroyWindow(dialog);
  }
}

TEST_F(PaintedControlsTest, TheCaptionOfAPictureLeadsWithTheWindowsSmallIconOrElseItsBigOne) {
  HWND dialog = CreateDialogParamW(m_hRes, MAKEINTRESOURCEW(51), nullptr, PlainProc, 0);
  // Both bitmaps come from the files SetUp wrote and belong to the test, which deletes them after
  // the dialog is gone.
  auto red = static_cast<HBITMAP>(
      LoadImageW(nullptr, (m_root.path() / "res" / "PaintRes" / "header.bmp").u16string().c_str(),
                 IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  auto green = static_cast<HBITMAP>(LoadImageW(
      nullptr, (m_root.path() / "res" / "PaintRes" / "watermark.bmp").u16string().c_str(),
      IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(red, nullptr);
  ASSERT_NE(green, nullptr);
  // The order matters, because one dialog goes through all the cases and keeps its icons. In the
  // last case the big red icon is still set, and the small green one has to win over it.
  const struct Case {
    WPARAM which;
    HBITMAP icon;
    bool redShown;  // at the caption's left end
    bool greenShown;
  } cases[] = {
      {ICON_SMALL, nullptr, false, false},  // none: only the caption
      {ICON_BIG, red, true, false},         // the big one stands in
      {ICON_SMALL, green, false, true},     // the small one when there is one
  };
  const auto file = m_root.path() / "caption.png";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.which << " " << c.icon);
    SendMessageW(dialog, WM_SETICON, c.which, reinterpret_cast<LPARAM>(c.icon));
    ASSERT_TRUE(SaveWindowToPng(dialog, file));
    tamber::test::PngPixels picture(file);
    ASSERT_TRUE(picture.Loaded());
    // The area is 20 by 21 pixels at the caption's left end. 196 of these 420 in one colour count
    // as an icon, so its exact place and size are left open.
    const int reds = picture.Count(RECT{2, 2, 22, 23}, kRed);
    const int greens = picture.Count(RECT{2, 2, 22, 23}, kGreen);
    EXPECT_EQ(reds >= 14 * 14, c.redShown) << reds;
    EXPECT_EQ(greens >= 14 * 14, c.greenShown) << greens;
  }
  DestroyWindow(dialog);
  DeleteObject(red);
  DeleteObject(green);
}

TEST_F(PaintedControlsTest, TheCaptionEndsWithACloseBoxWhenTheWindowHasASystemMenu) {
  HWND dialog = CreateDialogParamW(m_hRes, MAKEINTRESOURCEW(51), nullptr, PlainProc, 0);
  ASSERT_NE(dialog, nullptr);
  const auto file = m_root.path() / "caption.png";
  for (bool systemMenu : {true, false}) {
    SCOPED_TRACE(systemMenu);
    // The bit is cleared first and put back if wanted, so each round states its own style whatever
    // the round before has left.
    const LONG style = GetWindowLongW(dialog, GWL_STYLE) & ~static_cast<LONG>(WS_SYSMENU);
    SetWindowLongW(dialog, GWL_STYLE, style | (systemMenu ? WS_SYSMENU : 0));
    ASSERT_TRUE(SaveWindowToPng(dialog, file));
    tamber::test::PngPixels picture(file);
    ASSERT_TRUE(picture.Loaded());
    // The last 24 pixels of the caption bar: a face-coloured box crossed in the button text.
    const LONG right = picture.Size().cx;
    // The picture includes the window's frame, so the corner is measured from the picture's width
    // and stops a pixel short of its edge.
    const RECT corner{right - 24, 1, right - 1, 23};
    const int face = picture.Count(corner, GetSysColor(COLOR_BTNFACE));
    const int cross = picture.Count(corner, GetSysColor(COLOR_BTNTEXT));
    if (systemMenu) {
      EXPECT_GT(face, 40);
      EXPECT_GT(cross, 20);
    } else {
      // Neither count can be negative, so a sum of 0 means that both colours are missing.
      EXPECT_EQ(face + cross, 0);
    }
  }
  DestroyWindow(dialog);
}

TEST_F(PaintedControlsTest, AnimationMovesWhilePlayingAndShowsNothingWhenStopped) {
  HWND dialog = OpenControls();
  HWND animation = GetDlgItem(dialog, 67);
  ASSERT_TRUE(SendMessageW(animation, ACM_OPENW, 0, 112));
  auto ink = [&]() { return PixelsOf(dialog, animation); };
  // Taken before playing starts, as the picture that ACM_STOP has to bring back.
  const auto stopped = ink();
  // The count of -1 repeats without end, and the range runs from frame 0 to the last one, which
  // 0xFFFF stands for.
  SendMessageW(animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
  const auto first = ink();
  // Sent by hand, so the animation moves on at once and the test does not depend on the clock.
  SendMessageW(animation, WM_TIMER, 1, 0);
  const auto second = ink();
  EXPECT_NE(stopped, first);
  EXPECT_NE(first, second);
  SendMessageW(animation, ACM_STOP, 0, 0);
  EXPECT_EQ(ink(), stopped);
  DestroyWindow(dialog);
}

TEST_F(PaintedControlsTest, AMarqueeBlockMovesWhileItRunsOnABarOfTheMarqueeStyle) {
  HWND dialog = OpenControls();
  HWND progress = GetDlgItem(dialog, 62);
  const COLORREF bar = GetSysColor(COLOR_HIGHLIGHT);
  auto filled = [&](const std::vector<COLORREF>& pixels) {
    return std::count(pixels.begin(), pixels.end(), bar);
  };
  const auto empty = PixelsOf(dialog, progress);
  // At position 0 nothing is filled, so each highlighted pixel found later belongs to the marquee.
  ASSERT_EQ(filled(empty), 0);
  // A bar of the plain style has no marquee.
  EXPECT_FALSE(SendMessageW(progress, PBM_SETMARQUEE, TRUE, 0));
  EXPECT_EQ(PixelsOf(dialog, progress), empty);

  // Adds the style to the existing bar and keeps its other bits; after that the same message is
  // accepted.
  SetWindowLongW(progress, GWL_STYLE, GetWindowLongW(progress, GWL_STYLE) | PBS_MARQUEE);
  EXPECT_TRUE(SendMessageW(progress, PBM_SETMARQUEE, TRUE, 0));
  const auto first = PixelsOf(dialog, progress);
  // A block about a quarter of the bar's inside.
  const RECT r = RectIn(dialog, progress);
  // Without the two pixels of border on each side, as for the filled part of a plain bar.
  const long inside = (r.right - r.left - 4) * (r.bottom - r.top - 4);
  // Two columns of pixels are allowed for rounding. An inside of 200 by 6 has 1200 pixels, so the
  // block may have 300, give or take 12.
  EXPECT_NEAR(filled(first), inside / 4, (r.bottom - r.top - 4) * 2);
  // Its timer moves it on; it stays whole.
  SendMessageW(progress, WM_TIMER, 1, 0);
  const auto second = PixelsOf(dialog, progress);
  EXPECT_NE(first, second);
  // The same number of pixels in another place: the block has moved without growing or being cut
  // off.
  EXPECT_EQ(filled(second), filled(first));
  // Turned off, the bar shows its position again.
  SendMessageW(progress, PBM_SETMARQUEE, FALSE, 0);
  EXPECT_EQ(PixelsOf(dialog, progress), empty);
  DestroyWindow(dialog);
}

// A date picker shows its date as the user's short date, as the locale writes it.
TEST_F(PaintedControlsTest, ADatePickerShowsItsDateAsTheUsersShortDate) {
  HWND dialog = OpenControls();
  HWND picker = GetDlgItem(dialog, 68);
  SYSTEMTIME date{};
  date.wYear = 2024;
  date.wMonth = 1;
  date.wDay = 15;
  // Set once, before any locale is chosen. The loop below gets four different texts without
  // setting the date again, so the text is made while painting.
  ASSERT_TRUE(DateTime_SetSystemtime(picker, GDT_VALID, &date));
  struct Case {
    const char* locale;
    const char16_t* shown;
  };
  // The Arabic form has a right-to-left mark, U+200F, after the day and after the month, and it
  // must be there for the texts to match.
  for (const Case& c :
       {Case{"en_US.UTF-8", u"1/15/2024"}, Case{"de_DE.UTF-8", u"15.01.2024"},
        Case{"ko_KR.UTF-8", u"2024. 1. 15."}, Case{"ar_SA.UTF-8", u"15\u200F/1\u200F/2024"}}) {
    SCOPED_TRACE(c.locale);
    // Has to stand before the Picture, whose constructor does the painting.
    tamber::test::LocaleEnvironment environment(c.locale);
    Picture picture(dialog);
    const DrawnText* shown = picture.Find(c.shown);
    // Stops the test on a missing text, since the pointer is used on the next line.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->window, picker);
  }
  DestroyWindow(dialog);
}

TEST_F(PaintedControlsTest, EveryDialogSheetPageAndMessageBoxLeavesAPictureWhenAsked) {
  const auto folder = m_root.path() / "pictures";
  std::filesystem::create_directories(folder);
  auto pictures = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order; sorting lets the names be checked by index.
    std::sort(names.begin(), names.end());
    return names;
  };
  // Without the folder named, nothing is written.
  {
    // The answer has to be ready before the box opens, because MessageBoxW waits for one.
    ScriptedUi ui(UiScript().Answer(IDYES));
    MessageBoxW(nullptr, u"Unseen", u"Caption", MB_YESNO);
  }
  EXPECT_TRUE(pictures().empty());

  setenv("TAMBER_SNAPSHOT_DIR", folder.c_str(), 1);
  auto pages = Pages(PSP_USETITLE);
  PROPSHEETHEADERW psh;
  psh.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  psh.hInstance = m_hRes;
  psh.pszCaption = MAKEINTRESOURCEW(5);
  psh.nPages = 3;
  psh.ppsp = pages.data();
  std::vector<DrawnText> boxTexts;
  {
    // The sheet opens on its first page and goes straight to the third. Page 52 is not shown and
    // so leaves no picture.
    ScriptedUi ui(UiScript().SelectPage(2).Click(IDOK));
    EXPECT_EQ(PropertySheetW(&psh), 1);
    // The script has no step left for this dialog, and it ends as if cancelled.
    EXPECT_EQ(DialogBoxParamW(m_hRes, MAKEINTRESOURCEW(60), nullptr, PlainProc, 0), IDCANCEL);
  }
  {
    ScriptedUi ui(UiScript().Answer(IDNO));
    platform::gdi::SetTextObserver([&](const DrawnText& t) { boxTexts.push_back(t); });
    // Long enough to need several lines, so that it shows whole only if the box wraps it and makes
    // room.
    const std::u16string question =
        u"The archive folder cannot be reached. Do you want to choose another folder for the "
        u"archive now, or try again later when the folder is back?";
    EXPECT_EQ(MessageBoxW(nullptr, question.c_str(), u"Tamber Archive", MB_YESNO | MB_ICONQUESTION),
              IDNO);
    // The lambda refers to |boxTexts|, and nothing painted later should be added to it.
    platform::gdi::SetTextObserver({});
    bool questionWhole = false;
    // The question must arrive as one drawn text that fits. A box that drew it cut short, or line
    // by line as separate texts, would not pass.
    for (const DrawnText& t : boxTexts) questionWhole |= t.text == question && t.fits;
    EXPECT_TRUE(questionWhole) << "the box's text shows whole, wrapped";
  }
  const auto names = pictures();
  // Two pages of the sheet, the dialog and the message box. The sorted order puts the dialog
  // first, then the box, then the sheet.
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "dialog-60.png");
  // A search backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the name open.
  EXPECT_EQ(names[1].rfind("messagebox-", 0), 0u);
  EXPECT_EQ(names[2], "sheet-51.png");
  EXPECT_EQ(names[3], "sheet-53.png");
  std::vector<std::u16string> captions;
  for (const DrawnText& t : boxTexts) captions.push_back(t.text);
  // The question mark is the icon of MB_ICONQUESTION, which is drawn as a text like the caption
  // and the buttons.
  for (const char16_t* expected : {u"Tamber Archive", u"Yes", u"No", u"?"}) {
    EXPECT_NE(std::find(captions.begin(), captions.end(), expected), captions.end())
        << platform::Utf16ToUtf8(expected);
  }
}

}  // namespace
