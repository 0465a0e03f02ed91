/*
 * Writes the small XML files through one helper that creates the folder, builds root and child,
 * and saves.
 */
#include "TamberSearchforArchive/ExchangeFiles.h"

#include "Common/Utility/CUtility.h"
#include "Common/Xml/CXMLDocument.h"
#include "Platform/Win32/KnownFolders.h"

namespace {

// Root element, one child with a "Value" attribute, saved as "<folder>\<file name>".
BOOL WriteOneValueFile(const char16_t* pszFileName, const char16_t* pszRoot,
                       const char16_t* pszChild, const CString& strValue) {
  CString strFolder = GetServerFolder();
  // Its result is not looked at; a folder that could not be made shows up as a failed save.
  CUtility::CreateDir(strFolder);
  CXMLDocument xml(u"<?xml version=\"1.0\"?>\r\n");
  xml.AddElement(pszRoot);
  // Moves inside the root, so that the next element becomes its child instead of its sibling.
  xml.EnterElement();
  xml.AddElement(pszChild);
  xml.SetAttribute(u"Value", strValue);
  xml.LeaveElement();
  return xml.SaveFile(strFolder + u"\\" + pszFileName) ? TRUE : FALSE;
}

}  // namespace

CString GetServerFolder() {
  return CUtility::GetSpecialFolderPath(CSIDL_APPDATA) +
         u"\\Brindlewick\\Tamber Archive for Outlook 2\\Server";
}

BOOL WriteConfigFile(const CString& strInstallPath) {
  return WriteOneValueFile(u"config.xml", u"Config", u"InstallationPath", strInstallPath);
}

// Replaces the file's content with this one fixed value.
BOOL WriteTimelineSearchFile() {
  return WriteOneValueFile(u"Search.xml", u"Search", u"TimeLine", u"TRUE");
}
