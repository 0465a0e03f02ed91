// CGlobalColors: the look of the dialog programs (desktop search and tray), one object filled at
// start-up: the theme's pictures, five fonts, the colour table (ThemePalette.h), the screen
// resolution and its class, and the high-contrast state. In high contrast the theme file and its
// pictures are ignored and system colours are used. Filled once on the user-interface thread, then
// only read.
#pragma once

#include <array>
#include <span>

#include "Common/Theme/CSXFont.h"
#include "Common/Theme/CThemeImage.h"
#include "Common/Theme/ThemePalette.h"
#include "Platform/AFX/CBCGButton.h"

class CTDGlobalData;
class CXMLDocument;

class CGlobalColors {
 public:
  enum Image {
    MailImageList,
    MainTab,
    SearchTab,
    TimeLineTab,
    ImageList,
    AboutHeader,
    ThankHeader,
    BtnSearch,
    kImageCount
  };
  static constexpr const char16_t* kImageNames[kImageCount] = {
      u"MailImageList", u"MainTab",     u"SearchTab",   u"TimeLineTab",
      u"ImageList",     u"AboutHeader", u"ThankHeader", u"BtnSearch"};

  CGlobalColors() = default;
  virtual ~CGlobalColors();

  // Defaults (or system colours in high contrast), resolution, fonts, no pictures: 1.
  int Initialize();
  // Reads the installed, encrypted theme file named by the configuration: 0 when read or when
  // high contrast is on, 1 when its text was empty or not well-formed (the defaults stay).
  int LoadThemeFile(const CTDGlobalData& config);
  // The same from the theme's text (what the file decrypts to).
  int LoadThemeText(const CString& strText, const CTDGlobalData* pConfig);
  // Loads the pictures and makes the two shared image lists of |config| (24 and 16 pixels wide).
  void CreateImageLists(CTDGlobalData& config);
  // Loads only the pictures |images| (the tray program draws nothing but its headers). Neither
  // loads anything in high contrast.
  void LoadImages(std::span<const Image> images);

  COLORREF Get(theme::Color color) const { return m_colors[color]; }
  void Set(theme::Color color, COLORREF value) { m_colors[color] = value; }
  BOOL IsHighContrast() const { return m_bHighContrast; }
  BOOL GetCollapseTextAlign() const { return m_bCollapseTextAlign; }
  SHORT GetHomePageBorderArc() const { return m_nHomePageBorderArc; }
  int GetLogPixelsY() const { return m_nLogPixelsY; }
  // 0 below 96 dots per inch, 1 at 96, 2 above.
  int GetResolutionClass() const { return m_nResolutionClass; }
  CThemeImage& GetImage(Image image) { return m_images[image]; }
  const CThemeImage& GetImage(Image image) const { return m_images[image]; }
  HFONT GetFont(int nIndex) const { return m_fonts[nIndex].GetFont(); }
  CThemeHelperST* GetThemeHelper() { return &m_themeHelper; }

 private:
  std::array<CThemeImage, kImageCount> m_images;
  HICON m_hIcon = nullptr;
  std::array<CSXFont, 5> m_fonts;
  std::array<COLORREF, theme::kColorCount> m_colors{};
  BOOL m_bCollapseTextAlign = TRUE;
  BOOL m_bHighContrast = FALSE;
  SHORT m_nHomePageBorderArc = 5;
  int m_nLogPixelsY = 96;
  int m_nResolutionClass = 1;
  CThemeHelperST m_themeHelper;
  CAccessibility m_accessibility;
};

// The program's theme object.
CGlobalColors& GetGlobalColors();

// Value readers over the children of the entered element, each from its first child; non-zero
// when a value was stored.
BOOL XmlReadBool(CXMLDocument& xml, const char16_t* pszName, BOOL& out);
BOOL XmlReadString(CXMLDocument& xml, const char16_t* pszName, CString& out, BOOL bRestart = TRUE);
BOOL XmlReadShort(CXMLDocument& xml, const char16_t* pszName, SHORT& out);
BOOL XmlReadInt(CXMLDocument& xml, const char16_t* pszName, int& out);
BOOL XmlReadHexInt(CXMLDocument& xml, const char16_t* pszName, int& out);
// RRGGBB (hexadecimal as the configuration reads it) to a COLORREF.
BOOL XmlReadColor(CXMLDocument& xml, const char16_t* pszName, COLORREF& out);
