/*
 * Answers folder questions from the store. The object keeps only the store and the folder's GUID,
 * and each getter asks the store afresh, so a renamed folder shows its new name at the next call.
 */
#include "Platform/Outlook/MAPIFolder.h"

#include "Platform/Mapi/MapiStoreInterfaces.h"
#include "Platform/Win32/CaseMapping.h"

namespace platform::outlook {
using namespace platform::mapi;

MAPIFolder::MAPIFolder(std::shared_ptr<MailStore> store, const GUID& folder)
    : m_store(std::move(store)), m_folder(folder) {}

std::u16string MAPIFolder::GetEntryID() const {
  return HexText(m_store->EntryIdOf(EntryKind::Folder, m_folder));
}

std::u16string MAPIFolder::GetStoreID() const { return HexText(m_store->StoreEntryId()); }

std::u16string MAPIFolder::GetName() {
  PropertyMap props = m_store->FolderProps(m_folder);
  auto found = props.find(PROP_ID(PR_DISPLAY_NAME_W));
  // A folder without a display name gives an empty string, not an error.
  return found == props.end() ? std::u16string() : UnicodeOf(found->second);
}

OlItemType MAPIFolder::GetDefaultItemType() {
  PropertyMap props = m_store->FolderProps(m_folder);
  auto found = props.find(PROP_ID(PR_CONTAINER_CLASS_W));
  if (found == props.end()) return olMailItem;
  std::u16string cls = UnicodeOf(found->second);
  // The table below is in upper case, so the class must be too before it is compared.
  for (auto& c : cls) c = ToUpper16(c);
  struct Kind {
    const char16_t* classPrefix;
    OlItemType type;
  };
  static constexpr Kind kKinds[] = {{u"IPF.APPOINTMENT", olAppointmentItem},
                                    {u"IPF.CONTACT", olContactItem},
                                    {u"IPF.TASK", olTaskItem},
                                    {u"IPF.JOURNAL", olJournalItem},
                                    {u"IPF.STICKYNOTE", olNoteItem},
                                    {u"IPF.POST", olPostItem}};
  for (const Kind& kind : kKinds) {
    std::u16string_view prefix = kind.classPrefix;
    // The prefix must be the whole class or end at a dot: "IPF.TASK.X" is a task folder, while
    // "IPF.TASKS" matches nothing and falls through to mail items.
    if (cls == prefix || (cls.starts_with(prefix) && cls[prefix.size()] == u'.')) return kind.type;
  }
  return olMailItem;
}

}  // namespace platform::outlook
