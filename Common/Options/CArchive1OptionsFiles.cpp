// CArchive1Options: the version-1 option files and the registry value "Location".
#include <vector>

#include "Common/Options/ArchiveLocationRegistry.h"
#include "Common/Options/CArchive1Options.h"
#include "Common/Options/CustomOptionsForm.h"
#include "Common/Options/FolderSelection.h"
#include "Common/Options/OptionDefaults.h"
#include "Common/Options/OptionsContainer.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/UserNames.h"

BOOL CArchive1Options::SaveCustomOptions(const char16_t* path) {
  LOGGER::CBWFuncLog log(u"CArchive1Options::SaveCustomOptions");
  CXMLDocument xml;
  COptionWriter writer(xml, u"CustomOptions");
  WriteCustomOptions(writer, {m_ullMaxDBFileSize, m_lIdleTime, m_bCompressed, m_bLastSessionPaused,
                              m_bDontShowPausedWarning, m_bAlwaysStartAsAuto, m_strArchiveLocation,
                              m_bEnableLogging});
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
  CCustomOptionFields fields{
      m_ullMaxDBFileSize,       m_lIdleTime,          m_bCompressed,        m_bLastSessionPaused,
      m_bDontShowPausedWarning, m_bAlwaysStartAsAuto, m_strArchiveLocation, m_bEnableLogging};
  ReadCustomOptions(reader, fields, 2147483648ULL);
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
  writer.AddBool(u"m_bVerifyBeforeDeletion", m_bVerifyBeforeDeletion);
  writer.AddULongLong(u"m_ullDateDeleteBefore", m_ullDateDeleteBefore);
  writer.AddBool(u"m_bDeleteMovedToDeletedFolder", m_bDeleteMovedToDeletedFolder);
  writer.AddBool(u"m_bDeleteMovedToJunkFolder", m_bDeleteMovedToJunkFolder);
  writer.AddLong(u"m_enmPGPHandling", m_enmPGPHandling);
  WriteToolbarPosition(writer, m_ToolbarPosition);
  writer.AddBool(u"m_bUseAccessPassword", m_bUseAccessPassword);
  writer.AddText(u"m_strAccessPassword", m_strAccessPassword);
  writer.AddBool(u"m_bDataDeleted", m_bDataDeleted);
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
  reader.ReadBool(u"m_bAllFolders", m_bAllFolders);
  CFolderSelection::ReadSelection(reader, m_vecSelectedFolders);
  reader.ReadBool(u"m_bAllMails", m_bAllMails);
  reader.ReadBool(u"m_bUseFromDate", m_bUseFromDate);
  reader.ReadBool(u"m_bUseToDate", m_bUseToDate);
  reader.ReadULongLong(u"m_ullDateFrom", m_ullDateFrom);
  reader.ReadULongLong(u"m_ullDateTo", m_ullDateTo);
  reader.ReadBool(u"m_bDeleteArchived", m_bDeleteArchived);
  reader.ReadBool(u"m_bPermanentDeletion", m_bPermanentDeletion);
  reader.ReadBool(u"m_bVerifyBeforeDeletion", m_bVerifyBeforeDeletion);
  reader.ReadULongLong(u"m_ullDateDeleteBefore", m_ullDateDeleteBefore);
  reader.ReadBool(u"m_bDeleteMovedToDeletedFolder", m_bDeleteMovedToDeletedFolder);
  reader.ReadBool(u"m_bDeleteMovedToJunkFolder", m_bDeleteMovedToJunkFolder);
  reader.ReadLong(u"m_enmPGPHandling", m_enmPGPHandling);
  ReadToolbarPosition(reader, m_ToolbarPosition);
  reader.ReadBool(u"m_bUseAccessPassword", m_bUseAccessPassword);
  reader.ReadText(u"m_strAccessPassword", m_strAccessPassword);
  reader.ReadBool(u"m_bDataDeleted", m_bDataDeleted);
  options_defaults::ReadLinkGeneral(reader, m_strLinkGeneral);
  reader.ReadLong(u"m_lLinkSourceID", m_lLinkSourceID);
}

BOOL CArchive1Options::LoadUserOptions(const char16_t* path) {
  LOGGER::CBWFuncLog log(u"CArchive1Options::LoadUserOptions");
  CXMLDocument xml;
  if (!COptionsContainer::Read(path, xml, log)) return FALSE;
  ReadUserOptions(xml);
  return TRUE;
}
