// The theme: colour texts of the theme file, the order of its parts, the 16-bit border arc,
// icons that are kept but not drawn, pictures cut into the shared image lists, and high contrast
// taking system colours and no pictures.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Common/TDGlobalData/CTDGlobalData.h"
#include "Common/Theme/CGlobalColors.h"
#include "tests/Support/TestRoot.h"

namespace {

using theme::Color;

CString Path(const std::filesystem::path& p) { return CString(p.u16string().c_str()); }

// A strip of |count| cells of |width| pixels, each filled with its own colour.
std::filesystem::path Strip(const std::filesystem::path& file, int width, int height,
                            std::vector<COLORREF> colors) {
  // One surface holds the whole strip: two cells of 24 pixels make it 48 wide, and cell 1 covers x
  // = 24 to 47.
  HDC dc = CreateSurfaceDC(width * static_cast<int>(colors.size()), height);
  for (size_t i = 0; i < colors.size(); ++i) {
    HBRUSH brush = CreateSolidBrush(colors[i]);
    RECT r{static_cast<LONG>(i) * width, 0, static_cast<LONG>(i + 1) * width, height};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  SaveDCToPng(dc, file);
  DeleteDC(dc);
  return file;
}

class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before Initialize(), which is where the contrast mode is taken up; a variable set in
    // the caller's environment would otherwise replace the colours under test.
    unsetenv("TAMBER_HIGH_CONTRAST");
    colors.Initialize();
  }
  // The variable belongs to the process, so it must not stay set for the tests that follow.
  void TearDown() override { unsetenv("TAMBER_HIGH_CONTRAST"); }
  tamber::test::TestRoot root;
  CGlobalColors colors;
};

// Colour texts name red first, with or without "#" and in either case of letters: "4A6E96" is
// RGB(0x4A, 0x6E, 0x96). LoadThemeText() answers 0 for a text it could parse and 1 for an empty or
// malformed one, whether or not the colours in it were found.
TEST_F(ThemeTest, ColourTextsAndTheOrderOfTheParts) {
  struct Case {
    const char16_t* text;
    COLORREF expected;
  } cases[] = {{u"4A6E96", RGB(0x4A, 0x6E, 0x96)},
               {u"#FF0000", RGB(255, 0, 0)},
               {u"00ff7f", RGB(0, 255, 127)}};
  for (const Case& c : cases) {
    CString text;
    text.Format(u"<Theme><Colors><clrDlgBk>%s</clrDlgBk></Colors></Theme>", c.text);
    EXPECT_EQ(colors.LoadThemeText(text, nullptr), 0);
    EXPECT_EQ(colors.Get(theme::clrDlgBk), c.expected);
  }
  EXPECT_EQ(colors.LoadThemeText(u"<Theme><Colors>", nullptr), 1) << "not well-formed";
  EXPECT_EQ(colors.LoadThemeText(u"", nullptr), 1);

  // "Colors" before "Bitmaps" is not found; the pictures are read all the same.
  colors.Initialize();
  const auto tab = Strip(root.path() / "tab.png", 10, 4, {RGB(1, 2, 3)});
  CString text;
  text.Format(
      u"<Theme><Colors><clrDlgText>123456</clrDlgText></Colors><Bitmaps>"
      u"<MainTab_CRC>0x1F</MainTab_CRC><MainTab>%s</MainTab></Bitmaps></Theme>",
      Path(tab).GetString());
  EXPECT_EQ(colors.LoadThemeText(text, nullptr), 0);
  // Still the black that Initialize() set, not 0x123456, although the load itself answered 0.
  EXPECT_EQ(colors.Get(theme::clrDlgText), RGB(0, 0, 0));
  EXPECT_EQ(colors.GetImage(CGlobalColors::MainTab).GetFile(), Path(tab));
  EXPECT_EQ(colors.GetImage(CGlobalColors::MainTab).GetCRC(), 0x1Fu);

  colors.LoadThemeText(
      u"<Theme><Colors><clrHomePageBorder>000000</clrHomePageBorder>"
      u"<HomePageBorder_Arc>70000</HomePageBorder_Arc>"
      u"<clrDlgCollapseTextAlign>false</clrDlgCollapseTextAlign></Colors></Theme>",
      nullptr);
  // The arc keeps the low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(colors.GetHomePageBorderArc(), static_cast<SHORT>(70000 & 0xFFFF));
  EXPECT_FALSE(colors.GetCollapseTextAlign());
}

TEST_F(ThemeTest, PicturesBecomeTheSharedImageListsAndIconsAreNotDrawn) {
  const auto mail = Strip(root.path() / "mail.png", 24, 24, {RGB(200, 0, 0), RGB(255, 0, 255)});
  // Made by the same helper as the picture; the upper-case extension is what sets it apart, and
  // IsIcon() below is true for it.
  const auto icon = Strip(root.path() / "Header.ICO", 8, 8, {RGB(0, 0, 200)});
  CString text;
  text.Format(
      u"<Theme><Bitmaps><MailImageList>%s</MailImageList><AboutHeader>%s</AboutHeader>"
      u"</Bitmaps></Theme>",
      Path(mail).GetString(), Path(icon).GetString());
  colors.LoadThemeText(text, nullptr);
  CTDGlobalData config;
  colors.CreateImageLists(config);
  ASSERT_NE(config.m_hImageList24, nullptr);
  // The strip is 48 pixels wide and the list's images 24, which gives two.
  EXPECT_EQ(ImageList_GetImageCount(config.m_hImageList24), 2);
  EXPECT_EQ(config.m_hImageList16, nullptr) << "no ImageList picture";

  const CThemeImage& about = colors.GetImage(CGlobalColors::AboutHeader);
  EXPECT_TRUE(about.IsIcon());
  EXPECT_NE(about.GetIcon(), nullptr);
  CDC dc;
  dc.Attach(CreateSurfaceDC(20, 20));
  about.Draw(&dc, 0, 0);
  // White is the untouched surface. The picture drawn next at the same place changes this very
  // pixel, so the check would notice an icon that was drawn.
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255)) << "an icon is not drawn";
  colors.GetImage(CGlobalColors::MailImageList).Draw(&dc, 0, 0);
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(200, 0, 0));
  // Detached first, so that the CDC does not delete the same handle again in its destructor.
  DeleteDC(dc.Detach());
  ImageList_Destroy(config.m_hImageList24);
}

TEST_F(ThemeTest, HighContrastTakesSystemColoursAndNoPictures) {
  setenv("TAMBER_HIGH_CONTRAST", "1", 1);
  // SetUp has already run this without the variable, so it must run again for the new setting to
  // count.
  colors.Initialize();
  EXPECT_TRUE(colors.IsHighContrast());
  EXPECT_EQ(colors.Get(theme::clrDlgBk), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(colors.Get(theme::clrDlgText), GetSysColor(COLOR_WINDOWTEXT));
  const auto tab = Strip(root.path() / "tab.png", 10, 4, {RGB(1, 2, 3)});
  CString text;
  // "Bitmaps" stands before "Colors" here, the order in which colours are found. If clrDlgBk keeps
  // the system colour, high contrast is the reason and not the order of the parts.
  text.Format(
      u"<Theme><Bitmaps><SearchTab>%s</SearchTab></Bitmaps>"
      u"<Colors><clrDlgBk>FF0000</clrDlgBk></Colors></Theme>",
      Path(tab).GetString());
  EXPECT_EQ(colors.LoadThemeText(text, nullptr), 0);
  EXPECT_EQ(colors.Get(theme::clrDlgBk), GetSysColor(COLOR_BTNFACE)) << "theme file ignored";
  CTDGlobalData config;
  colors.CreateImageLists(config);
  // The theme names a file that exists, so the missing bitmap is due to the contrast mode.
  EXPECT_EQ(colors.GetImage(CGlobalColors::SearchTab).GetBitmap(), nullptr);
}

}  // namespace
