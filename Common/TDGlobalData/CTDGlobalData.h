// CTDGlobalData: the application-data object of the desktop search program. One global instance
// holds the values of the installed configuration file "Config_Search.xml" (read only in its
// encrypted form "Config_Search.xml.tenc", through CEncryptManager with type 32 and the
// configuration-files password of CProductSecrets), the per-user registry data (CMRegistryData)
// and the start page of the main dialog; it builds install-folder paths and web links, and holds
// the drawing and button styling that the pages and dialogs of both dialog programs share.
//
// The tray program carries its own copy (made with its product's keys), which differs in three
// points: MAKEFILE reads the install folder from the install key at every call, with no fallback
// to the program's folder; the timeline page size is not read; a failed decryption is logged
// "Failed to decrypt file".
//
// Filled once during start-up on the user-interface thread and read afterwards; no lock.
#pragma once

#include "Common/TDGlobalData/CMRegistryData.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CBCGButton;
class CDC;
class CXMLDocument;

class CTDGlobalData {
 public:
  static constexpr const char16_t* kConfigFileName = u"Config_Search.xml";
  static constexpr const char16_t* kEncryptedSuffix = u".tenc";
  static constexpr int kConfigEncryptionType = 32;

  CTDGlobalData() = default;
  // The tray program's copy: its registry data lives under |keys| (its product's keys).
  explicit CTDGlobalData(CMRegistryData::Keys keys) : m_RegistryData(keys), m_bTrayCopy(true) {}

  // 1 when the configuration text was decrypted and is a well-formed document (a document
  // without "Config" or "AppConfig" counts, every value then keeps its default); else 0, logged
  // "Failed to load tconfig file".
  int LoadAppConfigFile();

  CString GetResourceFile() const { return m_strResFile; }
  int GetTimelineListMaxItemsCount() const { return m_nTimelineListMaxItemsCount; }
  CString GetHelpFile() const { return m_strHelpFile; }
  // "<install folder>\<name>"; the install folder is the registry data's module path (the tray
  // copy: the install key's path as it stands now).
  CString MAKEFILE(const char16_t* pszName) const;
  // Not encrypted: MAKEFILE(name). Encrypted: the decrypted text of MAKEFILE(name) + ".tenc",
  // or an empty text on any failure. The text ends at the first zero byte or at the decrypted
  // size, whichever comes first; it is read as UTF-8 (the "ANSI code page").
  CString MakeConfigFileEx(const char16_t* pszName, BOOL bEncrypted) const;

  // Value readers over the children of the entered element: the first child named |pszName|
  // (from the first child when |bRestart|, else onward from the last one found). Non-zero when a
  // value was taken; an absent element, empty text or (for numbers and booleans) a text of the
  // wrong form leaves |out| unchanged.
  static BOOL XML_TO_STRING(CXMLDocument& xml, const char16_t* pszName, CString& out,
                            BOOL bRestart);
  static BOOL XML_TO_INT(CXMLDocument& xml, const char16_t* pszName, int& out);
  static BOOL XML_TO_BOOL(CXMLDocument& xml, const char16_t* pszName, BOOL& out);

  // "<URL_LINKS_MANAGER>?linkid=<id>&SrcID=<LinkSourceID>" and "&<extra>" when |pszExtra| is not
  // empty.
  CString GetLinkURL(int nLinkID, const char16_t* pszExtra) const;
  // Opens GetLinkURL with the user's browser.
  void OpenLink(int nLinkID, const char16_t* pszExtra) const;
  // Opens the help file with the desktop's opener; a topic is not looked up.
  void ShowHelp(const char16_t* pszTopic) const;

  // Hexadecimal digits of an 8-bit text ("0"-"9", "A"-"F", "a"-"f"; other characters add nothing),
  // negated when the text starts with "-". A text of more than eight digits does not fit 32 bits
  // and is refused: 0.
  static int HexStringToInt(const char* pszText);

  // ---- drawing and styling (CTDGlobalDataDrawing.cpp)
  // The one look of the programs' themed buttons (the about boxes' links, the timeline's Previous
  // and Next, the search page's Advanced button): no borders, a blue caption also when the mouse
  // is over it, no face of its own (its parent shows through) but the face colour (-1: the
  // product blue 0x966E4A) when the mouse is over it, no focus frame, margins of 4 pixels beside
  // and 2 above and below the content, the hand cursor, and, for an image index other than -1,
  // that picture of the 16-pixel image list in every state.
  static constexpr COLORREF kDefaultButtonFace = 0x966E4A;
  static constexpr COLORREF kButtonText = RGB(0, 0, 255);
  void SetBCGButtonStyle(CBCGButton& button, int nImage, COLORREF clrFace) const;
  // Bitmaps are selected into a memory context compatible with the target and copied with
  // SRCCOPY; nothing is drawn for a bitmap that is not one.
  // The whole bitmap at (x, y).
  static void DrawBitmap(HBITMAP hBitmap, CDC* pDC, int x, int y);
  // The rectangle (xSrc, ySrc, cx, cy) of the bitmap at (x, y).
  static void DrawBitmapPart(HBITMAP hBitmap, CDC* pDC, int x, int y, int xSrc, int ySrc, int cx,
                             int cy);
  // DrawBitmapPart of the slice (xSrc, ySrc, nStep, nSliceHeight) at x, x + nStep, ... while the
  // position is left of x + cx, all at y (cy is not used); the last slice may run past the width.
  static void TileBitmap(HBITMAP hBitmap, CDC* pDC, int x, int y, int cx, int cy, int xSrc,
                         int ySrc, int nStep, int nSliceHeight);

  // ---- configuration values (empty texts and 0 until read)
  CString m_strProductName;
  CString m_strProductMutex;
  CString m_strDataCompanyName;
  CString m_strResFile;
  CString m_strHelpFile;
  CString m_strThemeFileName;
  int m_nTimelineListMaxItemsCount = 0;
  CString m_strDataProductName;
  CString m_strURL_LINKS_MANAGER;
  CString m_strOnline_Server;
  CString m_strOnline_URL;
  BOOL m_bOnline_Secure = FALSE;
  CString m_strUpdate_Online_Server;
  CString m_strUpdate_Online_URL;
  BOOL m_bUpdate_Online_Secure = FALSE;
  int m_nLinkSourceID = 0;

  CMRegistryData m_RegistryData;
  HANDLE m_hImageList24 = nullptr;  // the theme's shared image lists (made with the theme)
  HANDLE m_hImageList16 = nullptr;
  int m_nStartPage = -1;  // 0 search page, 1 timeline page

 private:
  bool m_bTrayCopy = false;
};
