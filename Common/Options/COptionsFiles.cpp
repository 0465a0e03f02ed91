// COptions: the two option files and the registry value "Location".
#include "Common/Options/ArchiveLocationRegistry.h"
#include "Common/Options/COptions.h"
#include "Common/Options/OptionsContainer.h"
#include "Platform/Logging/BWLog.h"

// Moves the options between the members and two XML documents. Each document has one row table
// that both its save and its load walk, so element names and order agree. A save fills a local
// document under m_mutexOptions and releases the lock before anything goes to disk. A load parses
// its file first and locks only to fill the members, so a file that fails to parse changes
// nothing. The mutex is not recursive: code holding it must not call an accessor or another method
// that locks.
const option_fields::OptionTable<COptions>& COptions::CustomOptionTable() {
  static const option_fields::OptionTable<COptions> table = CustomOptionRows<COptions>();
  return table;
}

const option_fields::OptionTable<COptions>& COptions::UserOptionTable() {
  using R = option_fields::Rows<COptions>;
  // Read names are added to those held; the set keeps them in ordinal order, without repeats.
  const option_fields::OwnForm<COptions> junks{
      [](COptionWriter& writer, const char16_t* element, const COptions& owner) {
        writer.EnterElement(element);
        for (const CString& name : owner.m_setAdditionalJunks) writer.AddText(u"Name", name);
        writer.LeaveElement();
      },
      [](COptionReader& reader, const char16_t* element, COptions& owner) {
        CXMLDocument& xml = reader.Document();
        // A missing element leaves the held names alone. Once entered, the list must be left
        // again, or the rows after this one would be searched inside it.
        if (!reader.Find(element) || !xml.EnterElement()) return;
        while (xml.FindElement(u"Name"))
          owner.m_setAdditionalJunks.insert(xml.GetAttribute(u"Value"));
        xml.LeaveElement();
      },
      [](COptions& to, const COptions& from) {
        to.m_setAdditionalJunks = from.m_setAdditionalJunks;
      },
      nullptr};
  // The runs must stand in document order because the reader only searches forward. With
  // AdditionalJunks ahead of the deletion rules, their elements would already be passed and their
  // members would keep the old values.
  static const option_fields::OptionTable<COptions> table = R::Join({
      {
          R::Bool(u"m_bSecure", &COptions::m_bSecure, FALSE),
          R::Text(u"m_strEncryptedPasscode", &COptions::m_strEncryptedPasscode),
      },
      SelectionAndDateRows<COptions>(),
      DeletionRuleRows<COptions>(),
      {R::Own(u"AdditionalJunks", junks)},
      AccessRows<COptions>(),
  });
  return table;
}

BOOL COptions::SaveCustomOptions(const char16_t* path) {
  LOGGER::CBWFuncLog log(u"COptions::SaveCustomOptions");
  CXMLDocument xml;
  {
    std::lock_guard<std::mutex> lock(m_mutexOptions);
    COptionWriter writer(xml, u"CustomOptions");
    option_fields::WriteFields(writer, *this, CustomOptionTable());
    writer.LeaveElement();
  }
  // Runs after the block has released the lock: it fetches the location through
  // GetArchiveLocation, which takes the same mutex and would otherwise deadlock.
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
  option_fields::ReadFields(reader, *this, CustomOptionTable());
  return TRUE;
}

void COptions::BuildUserOptions(CXMLDocument& xml) const {
  COptionWriter writer(xml, u"UserOptions");
  option_fields::WriteFields(writer, *this, UserOptionTable());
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
  std::lock_guard<std::mutex> lock(m_mutexOptions);
  COptionReader reader(xml);
  option_fields::ReadFields(reader, *this, UserOptionTable());
}

BOOL COptions::LoadUserOptions(const char16_t* path) {
  LOGGER::CBWFuncLog log(u"COptions::LoadUserOptions");
  CXMLDocument xml;
  if (!COptionsContainer::Read(path, xml, log)) return FALSE;
  // Called without the lock, since ReadUserOptions takes it.
  ReadUserOptions(xml);
  return TRUE;
}
