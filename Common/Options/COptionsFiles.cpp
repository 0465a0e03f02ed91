// COptions: the two option files and the registry value "Location".
#include "Common/Options/ArchiveLocationRegistry.h"
#include "Common/Options/COptions.h"
#include "Common/Options/CustomOptionsForm.h"
#include "Common/Options/FolderSelection.h"
#include "Common/Options/OptionDefaults.h"
#include "Common/Options/OptionsContainer.h"
#include "Platform/Logging/BWLog.h"

BOOL COptions::SaveCustomOptions(const char16_t* path) {
  LOGGER::CBWFuncLog log(u"COptions::SaveCustomOptions");
  CXMLDocument xml;
  {
    std::lock_guard<std::mutex> lock(m_mutexOptions);
    COptionWriter writer(xml, u"CustomOptions");
    WriteCustomOptions(writer, {m_ullMaxDBFileSize, m_lIdleTime, m_bCompressed,
                                m_bLastSessionPaused, m_bDontShowPausedWarning,
                                m_bAlwaysStartAsAuto, m_strArchiveLocation, m_bEnableLogging});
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
  CCustomOptionFields fields{
      m_ullMaxDBFileSize,       m_lIdleTime,          m_bCompressed,        m_bLastSessionPaused,
      m_bDontShowPausedWarning, m_bAlwaysStartAsAuto, m_strArchiveLocation, m_bEnableLogging};
  ReadCustomOptions(reader, fields, 1073741824ULL);
  return TRUE;
}

void COptions::BuildUserOptions(CXMLDocument& xml) const {
  COptionWriter writer(xml, u"UserOptions");
  writer.AddBool(u"m_bSecure", m_bSecure);
  writer.AddText(u"m_strEncryptedPasscode", m_strEncryptedPasscode);
  writer.AddBool(u"m_bAllFolders", m_bAllFolders);
  writer.EnterElement(u"m_vecSelectedFolders");
  CFolderSelection::SaveFolderTree(xml, m_vecSelectedFolders);
  writer.LeaveElement();
  writer.AddBool(u"m_bAllMails", m_bAllMails);
  writer.AddBool(u"m_bUseFromDate", m_bUseFromDate);
  writer.AddBool(u"m_bUseToDate", m_bUseToDate);
  writer.AddULongLong(u"m_ullDateFrom", m_ullDateFrom);
  writer.AddULongLong(u"m_ullDateTo", m_ullDateTo);
  writer.AddBool(u"m_bDeleteArchived", m_bDeleteArchived);
  writer.AddBool(u"m_bPermanentDeletion", m_bPermanentDeletion);
  writer.AddULongLong(u"m_ullDateDeleteBefore", m_ullDateDeleteBefore);
  writer.AddBool(u"m_bDeleteMovedToDeletedFolder", m_bDeleteMovedToDeletedFolder);
  writer.AddBool(u"m_bDeleteMovedToJunkFolder", m_bDeleteMovedToJunkFolder);
  writer.AddLong(u"m_enmPGPHandling", m_enmPGPHandling);
  writer.EnterElement(u"AdditionalJunks");
  for (const CString& name : m_setAdditionalJunks) writer.AddText(u"Name", name);
  writer.LeaveElement();
  WriteToolbarPosition(writer, m_ToolbarPosition);
  writer.AddBool(u"m_bUseAccessPassword", m_bUseAccessPassword);
  writer.AddText(u"m_strAccessPassword", m_strAccessPassword);
  writer.AddBool(u"m_bDataDeleted", m_bDataDeleted);
  // m_strLinkGeneral and m_lLinkSourceID are read when present, never written.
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
  reader.ReadBool(u"m_bAllFolders", m_bAllFolders);
  CFolderSelection::ReadSelection(reader, m_vecSelectedFolders);
  reader.ReadBool(u"m_bAllMails", m_bAllMails);
  reader.ReadBool(u"m_bUseFromDate", m_bUseFromDate);
  reader.ReadBool(u"m_bUseToDate", m_bUseToDate);
  reader.ReadULongLong(u"m_ullDateFrom", m_ullDateFrom);
  reader.ReadULongLong(u"m_ullDateTo", m_ullDateTo);
  reader.ReadBool(u"m_bDeleteArchived", m_bDeleteArchived);
  reader.ReadBool(u"m_bPermanentDeletion", m_bPermanentDeletion);
  reader.ReadULongLong(u"m_ullDateDeleteBefore", m_ullDateDeleteBefore);
  reader.ReadBool(u"m_bDeleteMovedToDeletedFolder", m_bDeleteMovedToDeletedFolder);
  reader.ReadBool(u"m_bDeleteMovedToJunkFolder", m_bDeleteMovedToJunkFolder);
  reader.ReadLong(u"m_enmPGPHandling", m_enmPGPHandling);
  if (reader.Find(u"AdditionalJunks") && xml.EnterElement()) {
    while (xml.FindElement(u"Name")) m_setAdditionalJunks.insert(xml.GetAttribute(u"Value"));
    xml.LeaveElement();
  }
  ReadToolbarPosition(reader, m_ToolbarPosition);
  reader.ReadBool(u"m_bUseAccessPassword", m_bUseAccessPassword);
  reader.ReadText(u"m_strAccessPassword", m_strAccessPassword);
  reader.ReadBool(u"m_bDataDeleted", m_bDataDeleted);
  options_defaults::ReadLinkGeneral(reader, m_strLinkGeneral);
  reader.ReadLong(u"m_lLinkSourceID", m_lLinkSourceID);
}

BOOL COptions::LoadUserOptions(const char16_t* path) {
  LOGGER::CBWFuncLog log(u"COptions::LoadUserOptions");
  CXMLDocument xml;
  if (!COptionsContainer::Read(path, xml, log)) return FALSE;
  std::lock_guard<std::mutex> lock(m_mutexOptions);
  ReadUserOptions(xml);
  return TRUE;
}
