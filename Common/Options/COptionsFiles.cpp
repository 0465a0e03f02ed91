// COptions: the two option files and the registry value "Location".
#include "Common/Options/ArchiveLocationRegistry.h"
#include "Common/Options/COptions.h"
#include "Common/Options/OptionsContainer.h"
#include "Platform/Logging/BWLog.h"

BOOL COptions::SaveCustomOptions(const char16_t* path) {
  LOGGER::CBWFuncLog log(u"COptions::SaveCustomOptions");
  CXMLDocument xml;
  {
    std::lock_guard<std::mutex> lock(m_mutexOptions);
    COptionWriter writer(xml, u"CustomOptions");
    WriteCustomOptions(writer);
    writer.LeaveElement();
  }
  SaveArchiveLocationInRegistry();
  return xml.SaveFile(path) ? TRUE : FALSE;
}

BOOL COptions::SaveArchiveLocationInRegistry() {
  LOGGER::CBWFuncLog log(u"COptions::SaveArchiveLocationInRegistry");
  return CArchiveLocationRegistry::Write(GetArchiveLocation(), log);
}

BOOL COptions::LoadCustomOptions(const char16_t* path) {
  CXMLDocument xml;
  if (!xml.LoadFile(path)) return FALSE;
  std::lock_guard<std::mutex> lock(m_mutexOptions);
  COptionReader reader(xml);
  ReadCustomOptions(reader, 1073741824ULL);
  return TRUE;
}

void COptions::BuildUserOptions(CXMLDocument& xml) const {
  COptionWriter writer(xml, u"UserOptions");
  writer.AddBool(u"m_bSecure", m_bSecure);
  writer.AddText(u"m_strEncryptedPasscode", m_strEncryptedPasscode);
  WriteSelectionAndDates(writer);
  WriteDeletionRules(writer);
  writer.EnterElement(u"AdditionalJunks");
  for (const CString& name : m_setAdditionalJunks) writer.AddText(u"Name", name);
  writer.LeaveElement();
  WriteAccessOptions(writer);
  writer.LeaveElement();
}

BOOL COptions::SaveUserOptions(const char16_t* path) {
  LOGGER::CBWFuncLog log(u"COptions::SaveUserOptions");
  CXMLDocument xml;
  {
    std::lock_guard<std::mutex> lock(m_mutexOptions);
    BuildUserOptions(xml);
  }
  const BOOL result = COptionsContainer::Write(xml, path, log);
  log.LogReturn(result);
  return result;
}

void COptions::ReadUserOptions(CXMLDocument& xml) {
  COptionReader reader(xml);
  reader.ReadBool(u"m_bSecure", m_bSecure);
  reader.ReadText(u"m_strEncryptedPasscode", m_strEncryptedPasscode);
  ReadSelectionAndDates(reader);
  ReadDeletionRules(reader);
  if (reader.Find(u"AdditionalJunks") && xml.EnterElement()) {
    while (xml.FindElement(u"Name")) m_setAdditionalJunks.insert(xml.GetAttribute(u"Value"));
    xml.LeaveElement();
  }
  ReadAccessOptions(reader);
}

BOOL COptions::LoadUserOptions(const char16_t* path) {
  LOGGER::CBWFuncLog log(u"COptions::LoadUserOptions");
  CXMLDocument xml;
  if (!COptionsContainer::Read(path, xml, log)) return FALSE;
  std::lock_guard<std::mutex> lock(m_mutexOptions);
  ReadUserOptions(xml);
  return TRUE;
}
