// CTDGlobalData: the encrypted application configuration and the install-folder helpers.
#include "Common/TDGlobalData/CTDGlobalData.h"

#include <algorithm>
#include <vector>

#include "Common/Options/ProductSecrets.h"
#include "Common/Xml/CXMLDocument.h"
#include "Global_DLL/BWGlobalMFC/BWBrowser.h"
#include "Platform/EnManager/CEncryptManager.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/ShellOpen.h"
#include "Platform/Win32/TextConversion.h"

namespace {

// StrToIntExW with decimal digits: optional sign, at least one digit, reading stops at the first
// other character. False when no digit stands where one is needed.
bool ParseDecimal(const CString& text, int& out) {
  // The range check comes in two steps because the negative range reaches one further than the
  // positive. "-2147483648" passes the check in the loop and is negated to the smallest int, while
  // "2147483648" passes the loop and is refused by the later check. On failure out is left as it
  // was.
  const char16_t* p = text.GetString();
  bool negative = false;
  if (*p == u'-' || *p == u'+') negative = (*p++ == u'-');
  if (*p < u'0' || *p > u'9') return false;
  long long value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + (*p - u'0');
    // Checking after each digit also keeps the 64-bit sum from overflowing, however long the text
    // is.
    if (value > 0x80000000LL) return false;  // does not fit 32 bits
  }
  if (negative) value = -value;
  if (value > 0x7FFFFFFFLL) return false;
  out = static_cast<int>(value);
  return true;
}

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

}  // namespace

// For the dialog program the registry data must be loaded first, since its folder is the stored
// module path; the tray copy queries the registry at each call. A null name gives the folder with
// a trailing backslash.
CString CTDGlobalData::MAKEFILE(const char16_t* pszName) const {
  const CString folder =
      m_bTrayCopy ? m_RegistryData.ReadInstallPath() : m_RegistryData.m_strModulePath;
  CString path;
  path.Format(u"%s\\%s", folder.GetString(), pszName ? pszName : u"");
  return path;
}

// An empty result is the only failure signal, so a caller can't tell a missing file from a failed
// decryption or from a file that decrypts to nothing.
CString CTDGlobalData::MakeConfigFileEx(const char16_t* pszName, BOOL bEncrypted) const {
  LOGGER::CBWFuncLog log(u"CTDGlobalData::MakeConfigFileEx");
  CString path = MAKEFILE(pszName);
  if (!bEncrypted) return path;
  path += kEncryptedSuffix;
  if (!PathFileExistsW(path)) {
    BWLOG_CONDITION(log, u"Failed to find Config file:", LOGGER::SEVERITY_FAILURE);
    return CString();
  }
  CEncryptManager manager;
  const BOOL enabled = manager.EnablerEncryptionType(kConfigEncryptionType,
                                                     CProductSecrets::GetConfigFilesPassword());
  std::vector<BYTE> data;
  // Decryption is attempted only once the type and password were accepted; DecryptFileW reports
  // success as 0.
  if (!enabled || manager.DecryptFileW(path, data) != 0) {
    if (m_bTrayCopy) BWLOG_CONDITION(log, u"Failed to decrypt file", LOGGER::SEVERITY_FAILURE);
    return CString();
  }
  // The text ends at its terminator or at the decrypted size: a file without a terminator must
  // not be read past its end.
  const auto end = std::find(data.begin(), data.end(), BYTE{0});
  // This is a view into data, not a copy, so the conversion to UTF-16 must be finished before the
  // buffer is overwritten below.
  const std::string_view text(reinterpret_cast<const char*>(data.data()),
                              static_cast<size_t>(end - data.begin()));
  CString result(platform::Utf8ToUtf16(text).c_str());
  // Clears the decrypted bytes before the buffer is released; the plain text lives on only in the
  // returned string.
  std::fill(data.begin(), data.end(), BYTE{0});
  return result;
}

BOOL CTDGlobalData::XML_TO_STRING(CXMLDocument& xml, const char16_t* pszName, CString& out,
                                  BOOL bRestart) {
  // Going back to the first child makes the lookup independent of the order of the elements in the
  // document. Without it, an element placed before the last one found would be missed.
  if (bRestart) xml.SetPositions(xml.GetParentPos(), 0, 0);
  if (!xml.FindElement(pszName)) return FALSE;
  const CString text = xml.GetNodeText();
  // Empty text counts as absent, so an empty element can't overwrite a default.
  if (text.IsEmpty()) return FALSE;
  out = text;
  return TRUE;
}

BOOL CTDGlobalData::XML_TO_INT(CXMLDocument& xml, const char16_t* pszName, int& out) {
  CString text;
  if (!XML_TO_STRING(xml, pszName, text, TRUE)) return FALSE;
  // Trailing text is tolerated: "12 items" stores 12, while "items" returns FALSE and keeps the
  // old value.
  return ParseDecimal(text, out) ? TRUE : FALSE;
}

BOOL CTDGlobalData::XML_TO_BOOL(CXMLDocument& xml, const char16_t* pszName, BOOL& out) {
  CString text;
  if (!XML_TO_STRING(xml, pszName, text, TRUE)) return FALSE;
  // Only the two words are accepted, in any letter case; "1" or "0" returns FALSE and leaves out
  // alone.
  if (text.CompareNoCase(u"TRUE") == 0) {
    out = TRUE;
  } else if (text.CompareNoCase(u"FALSE") == 0) {
    out = FALSE;
  } else {
    return FALSE;
  }
  return TRUE;
}

// Run this after the registry data is loaded, because the path of the configuration file depends
// on it, and before LoadThemeFile or GetLinkURL, which use values stored here.
int CTDGlobalData::LoadAppConfigFile() {
  LOGGER::CBWFuncLog log(u"CTDGlobalData::LoadAppConfigFile");
  CXMLDocument xml;
  const CString text = MakeConfigFileEx(kConfigFileName, TRUE);
  if (text.IsEmpty() || !xml.SetDocument(text.GetString())) {
    BWLOG_CONDITION(log, u"Failed to load tconfig file", LOGGER::SEVERITY_FATAL);
    log.LogReturn(0);
    return 0;
  }
  xml.ResetPositions();
  // Each step relies on the one before it: the search for AppConfig has to run among the children
  // of Config, and the readers below among those of AppConfig.
  if (!xml.FindElement(u"Config") || !xml.EnterElement() || !xml.FindElement(u"AppConfig") ||
      !xml.EnterElement()) {
    log.LogReturn(1);
    return 1;
  }
  // The results of the readers are ignored on purpose of the defaults: a missing or malformed
  // value leaves its member unchanged and doesn't stop the rest from being read.
  XML_TO_STRING(xml, u"ProductName", m_strProductName, TRUE);
  XML_TO_STRING(xml, u"ProductMutex", m_strProductMutex, TRUE);
  XML_TO_STRING(xml, u"DataCompanyName", m_strDataCompanyName, TRUE);
  XML_TO_STRING(xml, u"ResFile", m_strResFile, TRUE);
  XML_TO_STRING(xml, u"HelpFile", m_strHelpFile, TRUE);
  XML_TO_STRING(xml, u"ThemeFileName", m_strThemeFileName, TRUE);
  // The tray program has no timeline page of its own.
  if (!m_bTrayCopy) XML_TO_INT(xml, u"TimelineListMaxItemsCount", m_nTimelineListMaxItemsCount);
  XML_TO_STRING(xml, u"DataProductName", m_strDataProductName, TRUE);
  XML_TO_STRING(xml, u"URL_LINKS_MANAGER", m_strURL_LINKS_MANAGER, TRUE);
  XML_TO_STRING(xml, u"Online_Server", m_strOnline_Server, TRUE);
  XML_TO_STRING(xml, u"Online_URL", m_strOnline_URL, TRUE);
  XML_TO_BOOL(xml, u"Online_Secure", m_bOnline_Secure);
  XML_TO_STRING(xml, u"Update_Online_Server", m_strUpdate_Online_Server, TRUE);
  XML_TO_STRING(xml, u"Update_Online_URL", m_strUpdate_Online_URL, TRUE);
  XML_TO_BOOL(xml, u"Update_Online_Secure", m_bUpdate_Online_Secure);
  XML_TO_INT(xml, u"LinkSourceID", m_nLinkSourceID);
  xml.LeaveElement();
  log.LogReturn(1);
  return 1;
}

CString CTDGlobalData::GetLinkURL(int nLinkID, const char16_t* pszExtra) const {
  CString url;
  // The extra text is appended as it stands, so it must already be in query form. Link 7 with
  // source 3 and "a=1" ends in "?linkid=7&SrcID=3&a=1".
  if (pszExtra && *pszExtra) {
    url.Format(u"%s?linkid=%d&SrcID=%d&%s", m_strURL_LINKS_MANAGER.GetString(), nLinkID,
               m_nLinkSourceID, pszExtra);
  } else {
    url.Format(u"%s?linkid=%d&SrcID=%d", m_strURL_LINKS_MANAGER.GetString(), nLinkID,
               m_nLinkSourceID);
  }
  return url;
}

void CTDGlobalData::OpenLink(int nLinkID, const char16_t* pszExtra) const {
  BWGlobalMFC::BWLauchIEBrowser(GetLinkURL(nLinkID, pszExtra), 0, 0);
}

void CTDGlobalData::ShowHelp(const char16_t* pszTopic) const {
  // The help viewer of the home platform does not exist here: the help file goes to the
  // desktop's opener, which knows no topics inside a file (the program never passes one).
  (void)pszTopic;
  ShellExecuteW(nullptr, u"open", MAKEFILE(m_strHelpFile), nullptr, nullptr, 1);
}

int CTDGlobalData::HexStringToInt(const char* pszText) {
  if (pszText == nullptr || *pszText == '\0') return 0;
  unsigned int value = 0;
  int digits = 0;
  for (const char* p = pszText; *p; ++p) {
    const int digit = HexDigit(*p);
    // Skipped characters don't end the number: "#FF" gives 255, and a leading "-" passes through
    // here and is applied at the end.
    if (digit < 0) continue;
    // Leading zeros count as digits too, so "000000001" is refused with 0 although its value would
    // fit.
    if (++digits > 8) return 0;
    value = value * 16u + static_cast<unsigned int>(digit);
  }
  const int result = static_cast<int>(value);
  // The negation is done unsigned, where it wraps, because negating the smallest int would
  // overflow. "-1A" gives 0 - 26, that is -26.
  return pszText[0] == '-' ? static_cast<int>(0u - value) : result;
}
