// Entry lists name messages by their ids; a message that is not in this folder is skipped and
// the call ends with MAPI_W_PARTIAL_COMPLETION, as a store does.
#include "Platform/Mapi/StoreFolder.h"

#include <algorithm>

#include "Platform/Mapi/MapiFaults.h"
#include "Platform/Mapi/StoreMessage.h"
#include "Platform/Mapi/StoreTable.h"

namespace platform::mapi {
namespace {

// The rows of a folder's contents table: the messages it held when the table was opened.
class ContentsSource final : public RowSource {
 public:
  // The message list is read through m_store, because the `store` parameter has already been moved
  // from. This relies on m_store being declared before m_messages.
  ContentsSource(std::shared_ptr<MailStore> store, const GUID& folder)
      : m_store(std::move(store)), m_folder(folder), m_messages(m_store->MessagesIn(folder)) {}
  std::size_t Count() const override { return m_messages.size(); }
  // Fetches the row from the store at the time of the call, so only the set and order of messages
  // is fixed at opening, not their values. `index` must be below Count(); it is not checked here.
  bool Read(std::size_t index, PropertyMap& row) override {
    return m_store->ContentsRow(m_folder, m_messages[index], row);
  }

 private:
  std::shared_ptr<MailStore> m_store;
  GUID m_folder;
  std::vector<GUID> m_messages;
};

// A warning, not an error: the top bit is clear, so SUCCEEDED is true for it. Callers that test
// only FAILED will not notice the skipped messages.
constexpr HRESULT MAPI_W_PARTIAL_COMPLETION = 0x00040680;

// Property ids without their types, so IsComputed recognises a property whatever type the caller's
// tag carries.
constexpr ULONG kFolderComputedIds[] = {
    PROP_ID(PR_ENTRYID),        PROP_ID(PR_INSTANCE_KEY),  PROP_ID(PR_RECORD_KEY),
    PROP_ID(PR_PARENT_ENTRYID), PROP_ID(PR_STORE_ENTRYID), PROP_ID(PR_STORE_RECORD_KEY),
    PROP_ID(PR_OBJECT_TYPE),    PROP_ID(PR_FOLDER_TYPE),   PROP_ID(PR_ACCESS),
    PROP_ID(PR_CONTENT_COUNT),  PROP_ID(PR_SUBFOLDERS)};

// A null pointer or a zero size gives nullopt, just like malformed bytes, so callers need a single
// test.
std::optional<StoreEntryId> DecodeId(ULONG size, LPENTRYID id) {
  if (!id || size == 0) return std::nullopt;
  return StoreEntryId::Decode(std::span<const std::uint8_t>(reinterpret_cast<BYTE*>(id), size));
}

// Adds each folder before the folders below it. With children A and C, and B under A, a deep walk
// gives A at depth 1, B at 2, C at 1; a shallow one gives only A and C.
void AddHierarchyRows(MailStore& store, const GUID& folder, LONG depth, bool deep,
                      std::vector<PropertyMap>& rows) {
  for (const GUID& child : store.ChildFolders(folder)) {
    PropertyMap row = store.FolderProps(child);
    row[PROP_ID(PR_DEPTH)] = MakeLong(PR_DEPTH, depth);
    rows.push_back(std::move(row));
    if (deep) AddHierarchyRows(store, child, depth + 1, deep, rows);
  }
}

}  // namespace

// Starts from the root folder and lets the id replace it. A message returns early from its own
// branch; every other kind ends in the shared folder code at the bottom.
HRESULT OpenStoreEntry(const std::shared_ptr<MailStore>& store, ULONG entryIdSize,
                       LPENTRYID entryId, ULONG flags, ULONG* objectType, LPUNKNOWN* object) {
  if (!object) return MAPI_E_INVALID_PARAMETER;
  *object = nullptr;
  // An injected fault is returned before the id is looked at, with *object already null.
  if (auto fault = MapiFaults::Take(FaultPoint::OpenEntry)) return *fault;
  bool writable = (flags & (MAPI_MODIFY | MAPI_BEST_ACCESS)) != 0;
  GUID folder = store->RootFolder();
  // Only a zero size together with a null pointer means the root. If just one of them is missing,
  // DecodeId yields nothing and the id is refused as invalid.
  if (entryIdSize != 0 || entryId) {
    auto id = DecodeId(entryIdSize, entryId);
    if (!id || !(id->store == store->Guid())) return MAPI_E_INVALID_ENTRYID;
    if (id->kind == EntryKind::Message) {
      // The id names the store and the message but not the folder, which StoreMessage needs, so
      // the folder is looked up first.
      auto holder = store->FolderOfMessage(id->object);
      if (!holder) return MAPI_E_NOT_FOUND;
      IMessage* message = nullptr;
      HRESULT hr = StoreMessage::Open(store, id->object, *holder, true, &message);
      // The message can still disappear between the lookup and the load, so a missing file is
      // reported the same way as a missing message.
      if (FAILED(hr)) return hr == STG_E_FILENOTFOUND ? MAPI_E_NOT_FOUND : hr;
      if (objectType) *objectType = MAPI_MESSAGE;
      *object = message;
      return S_OK;
    }
    // The Profile and Store kinds keep the root folder chosen above.
    if (id->kind == EntryKind::Folder) folder = id->object;
  }
  if (!store->HasFolder(folder)) return MAPI_E_NOT_FOUND;
  if (objectType) *objectType = MAPI_FOLDER;
  *object = static_cast<IMAPIFolder*>(new StoreFolder(store, folder, writable));
  return S_OK;
}

StoreFolder::StoreFolder(std::shared_ptr<MailStore> store, const GUID& folder, bool writable)
    : StorePropObject<IMAPIFolder>(std::move(store), writable), m_folder(folder) {}

// SetProps writes at once; what is left is to put the deferred saves of messages on the disk.
HRESULT StoreFolder::SaveChanges(ULONG) { return m_store->SyncDeferredSaves(); }

// Serves the two tables only, and needs the exact tag as well as the table interface. The caller's
// flags are not passed on: the tables are opened with 0, which means ordinary contents and direct
// children only.
HRESULT StoreFolder::OpenProperty(ULONG tag, LPCIID iid, ULONG, ULONG, LPUNKNOWN* object) {
  if (!object || !iid) return MAPI_E_INVALID_PARAMETER;
  *object = nullptr;
  if (*iid == IID_IMAPITable && tag == PR_CONTAINER_CONTENTS)
    return GetContentsTable(0, reinterpret_cast<LPMAPITABLE*>(object));
  if (*iid == IID_IMAPITable && tag == PR_CONTAINER_HIERARCHY)
    return GetHierarchyTable(0, reinterpret_cast<LPMAPITABLE*>(object));
  return MAPI_E_NO_SUPPORT;
}

PropertyMap StoreFolder::CurrentProps(LPSPropTagArray tags) {
  // The message count looks at every file of the folder: only a call that asks for it pays.
  const bool countAsked =
      !tags || std::any_of(tags->aulPropTag, tags->aulPropTag + tags->cValues,
                           [](ULONG tag) { return PROP_ID(tag) == PROP_ID(PR_CONTENT_COUNT); });
  return m_store->FolderProps(m_folder, countAsked ? MailStore::MessageCount::Included
                                                   : MailStore::MessageCount::Omitted);
}

HRESULT StoreFolder::UpdateProps(const std::function<void(PropertyMap&)>& change) {
  return m_store->UpdateFolderProps(m_folder, change);
}

bool StoreFolder::IsComputed(ULONG id) const {
  return std::find(std::begin(kFolderComputedIds), std::end(kFolderComputedIds), id) !=
         std::end(kFolderComputedIds);
}

// Associated contents are answered with an empty table, so a caller that lists them sees no rows
// rather than an error.
HRESULT StoreFolder::GetContentsTable(ULONG flags, LPMAPITABLE* table) {
  if (!table) return MAPI_E_INVALID_PARAMETER;
  *table = nullptr;
  if (flags & MAPI_ASSOCIATED) {
    *table = new StoreTable(std::vector<PropertyMap>{}, {PR_ENTRYID});
    return S_OK;
  }
  // Read message by message as the table needs them: a large folder is never held whole.
  *table = new StoreTable(std::make_unique<ContentsSource>(m_store, m_folder),
                          {PR_ENTRYID, PR_MESSAGE_CLASS_W, PR_SUBJECT_W, PR_MESSAGE_FLAGS,
                           PR_MESSAGE_DELIVERY_TIME, PR_MESSAGE_SIZE});
  return S_OK;
}

// Unlike the contents table, the rows are all built before the table is returned, so a deep walk
// from the root costs a pass over the whole folder tree. Depths are relative to this folder, whose
// own row is not included.
HRESULT StoreFolder::GetHierarchyTable(ULONG flags, LPMAPITABLE* table) {
  if (!table) return MAPI_E_INVALID_PARAMETER;
  std::vector<PropertyMap> rows;
  AddHierarchyRows(*m_store, m_folder, 1, (flags & CONVENIENT_DEPTH) != 0, rows);
  *table = new StoreTable(std::move(rows),
                          {PR_ENTRYID, PR_DISPLAY_NAME_W, PR_CONTAINER_CLASS_W, PR_DEPTH});
  return S_OK;
}

// The entry is looked up in the whole store, not just below this folder, and the requested
// interface is ignored.
HRESULT StoreFolder::OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID, ULONG flags,
                               ULONG* objectType, LPUNKNOWN* object) {
  return OpenStoreEntry(m_store, entryIdSize, entryId, flags, objectType, object);
}

HRESULT StoreFolder::SetSearchCriteria(LPSRestriction, LPENTRYLIST, ULONG) {
  return MAPI_E_NO_SUPPORT;
}
HRESULT StoreFolder::GetSearchCriteria(ULONG, LPSRestriction*, LPENTRYLIST*, ULONG*) {
  return MAPI_E_NO_SUPPORT;
}

HRESULT StoreFolder::CreateMessage(LPCIID, ULONG flags, LPMESSAGE* message) {
  if (!message) return MAPI_E_INVALID_PARAMETER;
  *message = nullptr;
  // Refused here, although GetContentsTable accepts the same flag and returns an empty table.
  if (flags & MAPI_ASSOCIATED) return MAPI_E_NO_SUPPORT;
  return StoreMessage::Create(m_store, m_folder, message);
}

HRESULT StoreFolder::ForEachMessageHere(LPENTRYLIST messages,
                                        const std::function<HRESULT(const GUID&)>& action) {
  bool partial = false;
  for (ULONG i = 0; i < messages->cValues; ++i) {
    const SBinary& entry = messages->lpbin[i];
    auto id = DecodeId(entry.cb, reinterpret_cast<LPENTRYID>(entry.lpb));
    // The kind and store are tested before the lookup. FolderOfMessage gives an optional, so a
    // message with no folder compares unequal to m_folder and is skipped like one held elsewhere.
    // Each entry is checked just before its own action, so it sees the effect of the earlier ones.
    if (!id || id->kind != EntryKind::Message || !(id->store == m_store->Guid()) ||
        m_store->FolderOfMessage(id->object) != std::optional<GUID>(m_folder)) {
      partial = true;
      continue;
    }
    HRESULT hr = action(id->object);
    if (hr == MAPI_E_NOT_FOUND) {
      partial = true;
      continue;
    }
    // Stops at once, without undoing the entries already handled. The error also replaces any
    // partial result noted so far.
    if (FAILED(hr)) return hr;
  }
  return partial ? MAPI_W_PARTIAL_COMPLETION : S_OK;
}

// Copies or moves one message at a time through the store, so a failure midway leaves the earlier
// messages transferred.
HRESULT StoreFolder::CopyMessages(LPENTRYLIST messages, LPCIID, LPVOID destination, ULONG_PTR,
                                  LPMAPIPROGRESS, ULONG flags) {
  if (!messages || !destination) return MAPI_E_INVALID_PARAMETER;
  // The void pointer carries no type, so the caller must really pass an IMAPIFolder. The
  // dynamic_cast then turns away folders of other implementations, whose store could not be
  // reached from here.
  auto* target = dynamic_cast<StoreFolder*>(static_cast<IMAPIFolder*>(destination));
  if (!target) return MAPI_E_INVALID_PARAMETER;
  bool move = (flags & MESSAGE_MOVE) != 0;
  return ForEachMessageHere(messages, [&](const GUID& message) {
    // TransferMessage fills this in, but the call has no way to hand it to the caller.
    GUID created;
    return m_store->TransferMessage(message, *target->m_store, target->m_folder, move, created);
  });
}

// A message that is already gone, or that sits in another folder, is not an error: the rest are
// still deleted and the answer is the partial warning.
HRESULT StoreFolder::DeleteMessages(LPENTRYLIST messages, ULONG_PTR, LPMAPIPROGRESS, ULONG) {
  if (!messages) return MAPI_E_INVALID_PARAMETER;
  return ForEachMessageHere(messages,
                            [&](const GUID& message) { return m_store->DeleteMessage(message); });
}

// Creates the folder in the store first and wraps it only on success, so *folder stays null after
// any failure. The new object is writable, and a null comment is stored as empty text.
HRESULT StoreFolder::CreateFolder(ULONG folderType, LPWSTR name, LPWSTR comment, LPCIID,
                                  ULONG flags, IMAPIFolder** folder) {
  if (!folder || !name) return MAPI_E_INVALID_PARAMETER;
  *folder = nullptr;
  if (folderType == FOLDER_SEARCH) return MAPI_E_NO_SUPPORT;
  // Tested before the store is touched, so a folder opened for reading cannot gain children, nor
  // open an existing one through OPEN_IF_EXISTS.
  if (!m_modifiable) return MAPI_E_NO_ACCESS;
  GUID created;
  HRESULT hr = m_store->CreateFolder(m_folder, name, comment ? comment : u"", u"",
                                     (flags & OPEN_IF_EXISTS) != 0, created);
  if (FAILED(hr)) return hr;
  *folder = new StoreFolder(m_store, created, true);
  return S_OK;
}

HRESULT StoreFolder::CopyFolder(ULONG, LPENTRYID, LPCIID, LPVOID, LPWSTR, ULONG_PTR, LPMAPIPROGRESS,
                                ULONG) {
  return MAPI_E_NO_SUPPORT;
}
HRESULT StoreFolder::DeleteFolder(ULONG, LPENTRYID, ULONG_PTR, LPMAPIPROGRESS, ULONG) {
  return MAPI_E_NO_SUPPORT;
}
HRESULT StoreFolder::SetReadFlags(LPENTRYLIST, ULONG_PTR, LPMAPIPROGRESS, ULONG) {
  return MAPI_E_NO_SUPPORT;
}
// Leaves *status unwritten, so callers must test the result before reading it.
HRESULT StoreFolder::GetMessageStatus(ULONG, LPENTRYID, ULONG, ULONG*) { return MAPI_E_NO_SUPPORT; }
HRESULT StoreFolder::SetMessageStatus(ULONG, LPENTRYID, ULONG, ULONG, ULONG*) {
  return MAPI_E_NO_SUPPORT;
}
HRESULT StoreFolder::SaveContentsSort(LPSSortOrderSet, ULONG) { return MAPI_E_NO_SUPPORT; }
HRESULT StoreFolder::EmptyFolder(ULONG_PTR, LPMAPIPROGRESS, ULONG) { return MAPI_E_NO_SUPPORT; }

}  // namespace platform::mapi
