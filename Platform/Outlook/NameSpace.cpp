/*
 * Finds folders and items of a session's stores, either by default-folder kind or by entry id
 * text. GetDefaultFolder reads the folder's entry id from the default store's properties, while
 * GetFolderFromID and GetItemFromID both go through Resolve, which decodes the text and picks the
 * store, and then check the kind of the decoded id. Lookups that fail throw _com_error instead of
 * returning null. Opened items receive the shared action log.
 */
#include "Platform/Outlook/NameSpace.h"

#include "Platform/Com/ComError.h"
#include "Platform/Outlook/MailItem.h"

namespace platform::outlook {
using namespace platform::mapi;

namespace {

// PR_NULL marks a kind without a folder here; GetDefaultFolder turns it into E_INVALIDARG before
// it looks at a store.
ULONG StoreTagOf(OlDefaultFolders kind) {
  switch (kind) {
    case olFolderInbox:
      return PR_STANDIN_RECEIVE_FOLDER_ENTRYID;
    case olFolderDeletedItems:
      return PR_IPM_WASTEBASKET_ENTRYID;
    case olFolderOutbox:
      return PR_IPM_OUTBOX_ENTRYID;
    case olFolderSentMail:
      return PR_IPM_SENTMAIL_ENTRYID;
    case olFolderDrafts:
      return PR_IPM_DRAFTS_ENTRYID;
    case olFolderCalendar:
      return PR_IPM_APPOINTMENT_ENTRYID;
    case olFolderContacts:
      return PR_IPM_CONTACT_ENTRYID;
    case olFolderJunk:
      return PR_STANDIN_JUNK_ENTRYID;
  }
  return PR_NULL;
}

[[noreturn]] void NotFound(const char16_t* what) { throw _com_error(MAPI_E_NOT_FOUND, what); }

}  // namespace

NameSpace::NameSpace(ComPtr<MapiSession> session, std::shared_ptr<ItemActionLog> log)
    : m_session(std::move(session)), m_log(std::move(log)) {}

ComPtr<IUnknown> NameSpace::GetMAPIOBJECT() const {
  return ComPtr<IUnknown>::Share(static_cast<IMAPISession*>(m_session.get()));
}

ComPtr<MAPIFolder> NameSpace::GetDefaultFolder(OlDefaultFolders kind) {
  ULONG tag = StoreTagOf(kind);
  if (tag == PR_NULL) throw _com_error(E_INVALIDARG, u"The store keeps no folder of this kind.");
  auto store = m_session->DefaultStore();
  if (!store) NotFound(u"The profile holds no message store.");
  PropertyMap props = store->StoreProps();
  // The map is keyed by property id alone, so PROP_ID strips the type from the tag.
  auto found = props.find(PROP_ID(tag));
  auto id = found == props.end() ? std::nullopt : StoreEntryId::Decode(found->second.bytes);
  // The stored id alone does not prove that the folder exists, so presence is checked as well as
  // kind; a missing or undecodable property ends in the same error.
  if (!id || id->kind != EntryKind::Folder || !store->HasFolder(id->object))
    NotFound(u"The default store has no folder of this kind.");
  return MakeCom<MAPIFolder>(store, id->object);
}

std::pair<StoreEntryId, std::shared_ptr<MailStore>> NameSpace::Resolve(
    std::u16string_view entryId, std::u16string_view storeId) {
  auto bytes = ParseHexText(entryId);
  auto id = bytes ? StoreEntryId::Decode(*bytes) : std::nullopt;
  if (!id) throw _com_error(MAPI_E_INVALID_ENTRYID, u"The text is not an entry id.");
  // The entry's own bytes select the store. The store id is only a cross-check afterwards, so a
  // malformed one is reported only once the entry's store is found.
  auto store = m_session->StoreOf(*bytes);
  if (!store) NotFound(u"No store of this profile holds the entry.");
  if (!storeId.empty()) {
    auto storeBytes = ParseHexText(storeId);
    auto storeEntry = storeBytes ? StoreEntryId::Decode(*storeBytes) : std::nullopt;
    if (!storeEntry) throw _com_error(MAPI_E_INVALID_ENTRYID, u"The text is not a store id.");
    if (storeEntry->store != id->store) NotFound(u"The entry is not in the given store.");
  }
  return {*id, store};
}

ComPtr<MAPIFolder> NameSpace::GetFolderFromID(std::u16string_view entryId,
                                              std::u16string_view storeId) {
  auto [id, store] = Resolve(entryId, storeId);
  switch (id.kind) {
    case EntryKind::Profile:
    case EntryKind::Store:
      return MakeCom<MAPIFolder>(store, store->RootFolder());
    case EntryKind::Folder:
      if (!store->HasFolder(id.object)) NotFound(u"The folder could not be found.");
      return MakeCom<MAPIFolder>(store, id.object);
    case EntryKind::Message:
      break;
  }
  NotFound(u"The entry is not a folder.");
}

ComPtr<IUnknown> NameSpace::GetItemFromID(std::u16string_view entryId,
                                          std::u16string_view storeId) {
  auto [id, store] = Resolve(entryId, storeId);
  // Checked before Open, so that a folder's id is not looked up as a message.
  if (id.kind != EntryKind::Message) NotFound(u"The entry is not an item.");
  auto item = MailItem::Open(store, id.object, m_log);
  return ComPtr<IUnknown>(static_cast<IUnknown*>(item.Detach()));
}

}  // namespace platform::outlook
