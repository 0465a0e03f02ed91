// CArchive1Options: the version-1 option files and the registry value "Location".
#include <vector>

#include "Common/Options/ArchiveLocationRegistry.h"
#include "Common/Options/CArchive1Options.h"
#include "Common/Options/OptionsContainer.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/UserNames.h"

BOOL CArchive1Options::SaveCustomOptions(const char16_t* path) {
  LOGGER::CBWFuncLog log(u"CArchive1Options::SaveCustomOptions");
  CXMLDocument xml;
  COptionWriter writer(xml, u"CustomOptions");
  WriteCustomOptions(writer);
  for (const CString& name : m_setJunkFolders) writer.AddText(u"Junk Folder", name);
  writer.LeaveElement();
  SaveArchiveLocationInRegistry();
  return xml.SaveFile(path) ? TRUE : FALSE;
}

BOOL CArchive1Options::SaveArchiveLocationInRegistry() {
  LOGGER::CBWFuncLog log(u"CArchive1Options::SaveArchiveLocationInRegistry");
  CString location = m_strArchiveLocation;
  ULONG size = 0;
  GetUserNameExW(NameSamCompatible, nullptr, &size);
  std::vector<char16_t> name(size + 1, u'\0');
  if (!GetUserNameExW(NameSamCompatible, name.data(), &size)) {
    BWLOG_CONDITION(log, u"! GetUserNameEx", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetLastError( ) %d", GetLastError());
    name.assign(1, u'\0');
  }
  location += u"\\";
  location += name.data();
  return CArchiveLocationRegistry::Write(location, log);
}

BOOL CArchive1Options::LoadCustomOptions(const char16_t* path) {
  CXMLDocument xml;
  if (!xml.LoadFile(path)) return FALSE;
  COptionReader reader(xml);
  ReadCustomOptions(reader, 2147483648ULL);
  // Junk names compare in upper case: names differing only in case are one folder.
  while (reader.Find(u"Junk Folder")) {
    CString name = reader.Value();
    m_setJunkFolders.insert(name.MakeUpper());
  }
  return TRUE;
}

void CArchive1Options::BuildUserOptions(CXMLDocument& xml) const {
  COptionWriter writer(xml, u"UserOptions");
  writer.AddBool(u"m_bMoveOldData", m_bMoveOldData);
  writer.AddBool(u"m_bSecure", m_bSecure);
  writer.AddBool(u"m_bAES128", m_bAES128);
  writer.AddText(u"m_strSecurityPassword", m_strSecurityPassword);
  writer.AddText(u"m_strSecurityPasswordHint", m_strSecurityPasswordHint);
  WriteSelectionAndDates(writer);
  writer.AddBool(u"m_bVerifyBeforeDeletion", m_bVerifyBeforeDeletion);
  WriteDeletionRules(writer);
  WriteAccessOptions(writer);
  writer.LeaveElement();
}

BOOL CArchive1Options::SaveUserOptions(const char16_t* path) {
  LOGGER::CBWFuncLog log(u"CArchive1Options::SaveUserOptions");
  CXMLDocument xml;
  BuildUserOptions(xml);
  const BOOL result = COptionsContainer::Write(xml, path, log);
  log.LogReturn(result);
  return result;
}

void CArchive1Options::ReadUserOptions(CXMLDocument& xml) {
  COptionReader reader(xml);
  reader.ReadBool(u"m_bMoveOldData", m_bMoveOldData);
  reader.ReadBool(u"m_bSecure", m_bSecure);
  reader.ReadBool(u"m_bAES128", m_bAES128);
  reader.ReadText(u"m_strSecurityPassword", m_strSecurityPassword);
  reader.ReadText(u"m_strSecurityPasswordHint", m_strSecurityPasswordHint);
  ReadSelectionAndDates(reader);
  reader.ReadBool(u"m_bVerifyBeforeDeletion", m_bVerifyBeforeDeletion);
  ReadDeletionRules(reader);
  ReadAccessOptions(reader);
}

BOOL CArchive1Options::LoadUserOptions(const char16_t* path) {
  LOGGER::CBWFuncLog log(u"CArchive1Options::LoadUserOptions");
  CXMLDocument xml;
  if (!COptionsContainer::Read(path, xml, log)) return FALSE;
  ReadUserOptions(xml);
  return TRUE;
}
