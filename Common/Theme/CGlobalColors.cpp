/*
 * Fills the shared look of the dialogs in stages, each building on the one before. Initialize
 * comes first: it detects high contrast and sets default colours, fonts and resolution. The theme
 * text then overrides single colours and names the picture files, and only after that can
 * LoadImages or CreateImageLists load the pictures. In high contrast the later stages return at
 * once, so the system colours stay. The XmlRead functions at the end leave their target untouched
 * on failure, which is how defaults survive an incomplete theme.
 */
#include "Common/Theme/CGlobalColors.h"

#include <optional>
#include <string>

#include "Common/TDGlobalData/CTDGlobalData.h"
#include "Common/Xml/CXMLDocument.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/TextConversion.h"

namespace {

COLORREF Resolve(COLORREF value) {
  // A table entry is either a literal colour or, with the flag set, a system colour whose index is
  // in the low byte.
  return (value & theme::kSysColorFlag) ? GetSysColor(static_cast<int>(value & 0xFF)) : value;
}

// StrToIntExW: optional "-", then decimal digits, or with |hex| "0x" and hexadecimal digits;
// at least one digit. The value wraps as 32 bits do.
std::optional<long long> ParseNumber(const CString& text, bool hex) {
  std::u16string s = text.GetString();
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  int base = 10;
  // Without the prefix the digits are read as decimal even when hex is set. A bare "0x" has no
  // digits after it and yields no value.
  if (hex && i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  unsigned long long value = 0;
  size_t digits = 0;
  for (; i < s.size(); ++i, ++digits) {
    const char16_t c = s[i];
    int d = -1;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    if (d < 0) break;
    // Keeps the low 32 bits after each digit, so unlike the configuration's integer reader, an
    // oversized number wraps instead of being refused.
    value = (value * base + static_cast<unsigned>(d)) & 0xFFFFFFFFULL;
  }
  if (digits == 0) return std::nullopt;
  const auto v32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  // Widening before the negation avoids overflow for the smallest 32-bit value. "0xFFFFFFFF"
  // arrives here as -1.
  return negative ? -static_cast<long long>(v32) : v32;
}

}  // namespace

CGlobalColors& GetGlobalColors() {
  // Created at the first call and shared by all callers from then on.
  static CGlobalColors colors;
  return colors;
}

CGlobalColors::~CGlobalColors() {
  if (m_hIcon != nullptr) DestroyIcon(m_hIcon);
}

int CGlobalColors::Initialize() {
  m_bHighContrast = FALSE;
  m_bHighContrast = m_accessibility.Initialize();
  // A start after an earlier one in the same process must not keep that one's pictures (in high
  // contrast nothing would replace them).
  for (CThemeImage& image : m_images) image.Reset();
  HDC screen = CreateSurfaceDC(1, 1);  // the information context of "DISPLAY"
  m_nLogPixelsY = GetDeviceCaps(screen, LOGPIXELSY);
  DeleteDC(screen);
  m_nResolutionClass = m_nLogPixelsY < 96 ? 0 : (m_nLogPixelsY == 96 ? 1 : 2);
  for (int i = 0; i < theme::kColorCount; ++i) {
    const theme::ColorKey& key = theme::kColorKeys[i];
    // A negative highContrast entry means the colour has no system replacement, so its normal
    // value is used in high contrast as well.
    if (m_bHighContrast && key.highContrast >= 0) {
      m_colors[i] = GetSysColor(key.highContrast);
    } else {
      m_colors[i] = Resolve(key.normal);
    }
  }
  m_bCollapseTextAlign = TRUE;
  m_nHomePageBorderArc = 5;
  // Must follow the loop, which has just filled this entry from the table. The theme may still
  // replace it, as it may the two values above.
  m_colors[theme::clrHomePageBorder] = GetSysColor(COLOR_WINDOWTEXT);
  static constexpr struct {
    int height;
    int weight;
  } kFonts[] = {{13, FW_NORMAL}, {14, FW_NORMAL}, {13, FW_BOLD}, {12, FW_NORMAL}, {10, FW_NORMAL}};
  // The table needs one row for each element of m_fonts, and the row's position is the index that
  // GetFont takes.
  for (size_t i = 0; i < m_fonts.size(); ++i) {
    m_fonts[i].SetFont(kFonts[i].height, kFonts[i].weight, FALSE, FALSE, u"Tahoma");
  }
  return 1;
}

int CGlobalColors::LoadThemeFile(const CTDGlobalData& config) {
  // Tested before the file is touched, so high contrast costs no decryption.
  if (m_bHighContrast) return 0;
  // The theme file is read exactly as the configuration file is: the same decryption.
  return LoadThemeText(config.MakeConfigFileEx(config.m_strThemeFileName, TRUE), &config);
}

int CGlobalColors::LoadThemeText(const CString& strText, const CTDGlobalData* pConfig) {
  if (m_bHighContrast) return 0;
  CXMLDocument xml;
  // Only empty or malformed text gives 1; a well-formed document without a Theme element returns 0
  // with the defaults in place.
  if (strText.IsEmpty() || !xml.SetDocument(strText.GetString())) return 1;
  xml.ResetPositions();
  if (!xml.FindElement(u"Theme")) return 0;
  xml.EnterElement();
  // Images come in the order of their use, not of the records.
  static constexpr Image kOrder[] = {MainTab,   SearchTab,   TimeLineTab, MailImageList,
                                     ImageList, AboutHeader, ThankHeader, BtnSearch};
  if (xml.FindElement(u"Bitmaps")) {
    xml.EnterElement();
    for (Image image : kOrder) {
      int crc = -1;
      const CString crcName = CString(kImageNames[image]) + u"_CRC";
      // The reader delivers a signed int, and the cast restores the same 32 bits: "0xFFFFFFFE" is
      // read as -2 and stored as 0xFFFFFFFE.
      if (XmlReadHexInt(xml, crcName, crc)) m_images[image].SetCRC(static_cast<DWORD>(crc));
      CString file;
      if (XmlReadString(xml, kImageNames[image], file)) {
        m_images[image].SetFile(file, TRUE, pConfig);
      }
    }
    // Returns to the children of Theme, where Colors is searched for as a sibling of Bitmaps.
    xml.LeaveElement();
  }
  // "Colors" is looked for after "Bitmaps": placed before it, it is not found.
  if (xml.FindElement(u"Colors")) {
    xml.EnterElement();
    for (int i = 0; i < theme::kColorCount; ++i) {
      XmlReadColor(xml, theme::kColorKeys[i].name, m_colors[i]);
      // These two values are read between the colours, but each reader starts again at the first
      // child, so their place in the loop doesn't affect what is found.
      if (i == theme::kBoolAfter)
        XmlReadBool(xml, u"clrDlgCollapseTextAlign", m_bCollapseTextAlign);
      if (i == theme::kArcAfter) XmlReadShort(xml, u"HomePageBorder_Arc", m_nHomePageBorderArc);
    }
    xml.LeaveElement();
  }
  return 0;
}

void CGlobalColors::LoadImages(std::span<const Image> images) {
  if (m_bHighContrast) return;
  for (Image image : images) m_images[image].Load();
}

void CGlobalColors::CreateImageLists(CTDGlobalData& config) {
  if (m_bHighContrast) return;
  // The pictures must be loaded before makeList asks for their size, which sets the height of the
  // list.
  for (CThemeImage& image : m_images) image.Load();
  auto makeList = [&](Image image, int width) -> HANDLE {
    BITMAP bm;
    if (!m_images[image].GetSize(&bm)) return nullptr;
    HIMAGELIST list = ImageList_Create(width, bm.bmHeight, ILC_COLORDDB | ILC_MASK, 1, 1);
    // Magenta marks the transparent pixels. The bitmap is a strip that the image list cuts by
    // width: 96 pixels at a width of 24 give four images.
    ImageList_AddMasked(list, m_images[image].GetBitmap(), RGB(255, 0, 255));
    return list;
  };
  // The pictures have grown with the screen's resolution (CThemeImage::Load), so have their widths.
  if (HANDLE list = makeList(MailImageList, platform::gdi::ScaledToScreen(24)))
    config.m_hImageList24 = list;
  // The handle is stored only when a list was made, so a missing picture leaves the
  // configuration's handle as it was.
  if (HANDLE list = makeList(ImageList, platform::gdi::ScaledToScreen(16)))
    config.m_hImageList16 = list;
}

BOOL XmlReadString(CXMLDocument& xml, const char16_t* pszName, CString& out, BOOL bRestart) {
  return CTDGlobalData::XML_TO_STRING(xml, pszName, out, bRestart);
}

BOOL XmlReadBool(CXMLDocument& xml, const char16_t* pszName, BOOL& out) {
  return CTDGlobalData::XML_TO_BOOL(xml, pszName, out);
}

namespace {

// The number of element |pszName| as StrToIntExW reads it (with |hex|, "0x" numbers too).
std::optional<long long> ReadNumber(CXMLDocument& xml, const char16_t* pszName, bool hex) {
  CString text;
  if (!XmlReadString(xml, pszName, text)) return std::nullopt;
  return ParseNumber(text, hex);
}

}  // namespace

BOOL XmlReadShort(CXMLDocument& xml, const char16_t* pszName, SHORT& out) {
  const auto value = ReadNumber(xml, pszName, false);
  if (!value) return FALSE;
  // 40000 becomes -25536 and 70000 becomes 4464; neither is refused.
  out = static_cast<SHORT>(static_cast<std::uint16_t>(*value & 0xFFFF));  // the low 16 bits
  return TRUE;
}

BOOL XmlReadInt(CXMLDocument& xml, const char16_t* pszName, int& out) {
  // Hexadecimal isn't recognised here: "0x10" stops at the "x" and stores 0.
  const auto value = ReadNumber(xml, pszName, false);
  if (!value) return FALSE;
  out = static_cast<int>(*value);
  return TRUE;
}

BOOL XmlReadHexInt(CXMLDocument& xml, const char16_t* pszName, int& out) {
  const auto value = ReadNumber(xml, pszName, true);
  if (!value) return FALSE;
  out = static_cast<int>(*value);
  return TRUE;
}

BOOL XmlReadColor(CXMLDocument& xml, const char16_t* pszName, COLORREF& out) {
  CString text;
  if (!XmlReadString(xml, pszName, text)) return FALSE;
  const std::string bytes = platform::Utf16ToUtf8(text.GetString());
  const int value = CTDGlobalData::HexStringToInt(bytes.c_str());
  // The text has red first, whereas a COLORREF keeps red in its lowest byte. "FF8000" splits into
  // red 255, green 128 and blue 0 and is stored as 0x000080FF. With eight digits the top two are
  // dropped. Non-empty text without hexadecimal digits stores black and still returns TRUE.
  out = RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  return TRUE;
}
