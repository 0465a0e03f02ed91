// CArchive1Options: the version-1 option files and the registry value "Location".
#include <vector>

#include "Common/Options/ArchiveLocationRegistry.h"
#include "Common/Options/CArchive1Options.h"
#include "Common/Options/OptionsContainer.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/UserNames.h"

// Moves the version-1 options between memory, two option files and the registry. One table per
// file lists its elements, and the same table serves writing and reading, so both directions stay
// in step. The custom options are a plain XML file, while the user options pass through
// COptionsContainer. Saving the custom options also refreshes the registry value. Each table is a
// function-local static, built on first use and shared by all instances.
const option_fields::OptionTable<CArchive1Options>& CArchive1Options::CustomOptionTable() {
  using R = option_fields::Rows<CArchive1Options>;
  // One element per name after the custom options. Names compare in upper case: names
  // differing only in case are one folder.
  const option_fields::OwnForm<CArchive1Options> junkFolders{
      [](COptionWriter& writer, const char16_t* element, const CArchive1Options& owner) {
        for (const CString& name : owner.m_setJunkFolders) writer.AddText(element, name);
      },
      [](COptionReader& reader, const char16_t* element, CArchive1Options& owner) {
        while (reader.Find(element)) {
          CString name = reader.Value();
          // Inserting adds to the names already held, as nothing clears the set before a load.
          // "Spam" and "SPAM" in the file end as one entry.
          owner.m_setJunkFolders.insert(name.MakeUpper());
        }
      },
      [](CArchive1Options& to, const CArchive1Options& from) {
        to.m_setJunkFolders = from.m_setJunkFolders;
      },
      nullptr};
  static const option_fields::OptionTable<CArchive1Options> table = R::Join({
      CustomOptionRows<CArchive1Options>(),
      {R::Own(u"Junk Folder", junkFolders)},
  });
  return table;
}

const option_fields::OptionTable<CArchive1Options>& CArchive1Options::UserOptionTable() {
  using R = option_fields::Rows<CArchive1Options>;
  // The two security texts have no default: SetDefaults leaves them as they are.
  static const option_fields::OptionTable<CArchive1Options> table = R::Join({
      {
          R::Bool(u"m_bMoveOldData", &CArchive1Options::m_bMoveOldData, TRUE),
          R::Bool(u"m_bSecure", &CArchive1Options::m_bSecure, FALSE),
          R::Bool(u"m_bAES128", &CArchive1Options::m_bAES128, FALSE),
          R::Text(u"m_strSecurityPassword", &CArchive1Options::m_strSecurityPassword),
          R::Text(u"m_strSecurityPasswordHint", &CArchive1Options::m_strSecurityPasswordHint),
      },
      SelectionAndDateRows<CArchive1Options>(),
      {R::Bool(u"m_bVerifyBeforeDeletion", &CArchive1Options::m_bVerifyBeforeDeletion, FALSE)},
      DeletionRuleRows<CArchive1Options>(),
      AccessRows<CArchive1Options>(),
  });
  return table;
}

BOOL CArchive1Options::SaveCustomOptions(const char16_t* path) {
  LOGGER::CBWFuncLog log(u"CArchive1Options::SaveCustomOptions");
  CXMLDocument xml;
  COptionWriter writer(xml, u"CustomOptions");
  option_fields::WriteFields(writer, *this, CustomOptionTable());
  // The root element is closed before the document is saved.
  writer.LeaveElement();
  // The result is not used: the return value speaks for the file alone, and the registry is
  // written even if saving the file then fails.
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
    // Leaves an empty, terminated string, so the appends below still work and the location ends in
    // the backslash.
    name.assign(1, u'\0');
  }
  location += u"\\";
  location += name.data();
  return CArchiveLocationRegistry::Write(location, log);
}

BOOL CArchive1Options::LoadCustomOptions(const char16_t* path) {
  CXMLDocument xml;
  // A file that cannot be loaded returns before any member is touched, so the earlier values stay.
  if (!xml.LoadFile(path)) return FALSE;
  COptionReader reader(xml);
  option_fields::ReadFields(reader, *this, CustomOptionTable());
  return TRUE;
}

void CArchive1Options::BuildUserOptions(CXMLDocument& xml) const {
  COptionWriter writer(xml, u"UserOptions");
  option_fields::WriteFields(writer, *this, UserOptionTable());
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

// Works on a document that is already open, so LoadUserOptions and callers with their own document
// share one reading path.
void CArchive1Options::ReadUserOptions(CXMLDocument& xml) {
  COptionReader reader(xml);
  option_fields::ReadFields(reader, *this, UserOptionTable());
}

BOOL CArchive1Options::LoadUserOptions(const char16_t* path) {
  LOGGER::CBWFuncLog log(u"CArchive1Options::LoadUserOptions");
  CXMLDocument xml;
  // Members change only after the container has been read successfully.
  if (!COptionsContainer::Read(path, xml, log)) return FALSE;
  ReadUserOptions(xml);
  return TRUE;
}
