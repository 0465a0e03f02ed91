/*
 * Cleans typed search text and writes it as an XML request. The two steps are separate:
 * CConnect::StartSearch cleans first, writes only if something is left, and then starts the search
 * program.
 */
#include "TamberAddIn/SearchRequestFile.h"

#include "Common/Utility/CUtility.h"
#include "Common/Xml/CXMLDocument.h"

std::u16string SearchQueryText(std::u16string_view typed) {
  std::u16string text;
  text.reserve(typed.size());
  for (size_t i = 0; i < typed.size(); ++i) {
    const char16_t c = typed[i];
    // A whole pair is copied here and the extra step of i skips its second half, so the
    // lone-surrogate test below sees only unpaired halves.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < typed.size() && typed[i + 1] >= 0xDC00 &&
        typed[i + 1] <= 0xDFFF) {
      text += c;
      text += typed[++i];
      continue;
    }
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool loneSurrogate = c >= 0xD800 && c <= 0xDFFF;
    // Dropped without a space in their place: "a", tab, "b" becomes "ab".
    if (control || loneSurrogate || c == 0xFFFE || c == 0xFFFF) continue;
    text += c;
  }
  return text;
}

CString SearchServerFolder(const CString& strAppDataFolder) {
  CString strFolder = strAppDataFolder;
  strFolder += u"\\Brindlewick\\Tamber Archive for Outlook 2\\Server";
  return strFolder;
}

BOOL WriteSearchRequestFile(const CString& strAppDataFolder, std::u16string_view query) {
  CString strPath = SearchServerFolder(strAppDataFolder);
  CUtility::CreateDir(strPath);
  strPath += u"\\Search.xml";
  std::u16string value(query);
  CXMLDocument xml;
  xml.SetDocument(u"<?xml version=\"1.0\"?>\r\n");
  xml.AddElement(u"Search");
  xml.EnterElement();
  xml.AddElement(u"TimeLine");
  xml.SetAttribute(u"Value", u"FALSE");
  xml.AddElement(u"QueryString");
  xml.SetAttribute(u"Value", value.c_str());
  xml.LeaveElement();
  return xml.SaveFile(strPath) ? TRUE : FALSE;
}
