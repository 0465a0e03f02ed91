/*
 * Serves an opened message store by handing the work to the shared MailStore in m_store. Property
 * access goes through CurrentProps, UpdateProps and IsComputed, which override hooks of the base
 * class. The receive folder is itself a store property: SetReceiveFolder writes it, and
 * GetReceiveFolder reads it back or falls back to the root folder. Advise registers a sink with
 * the store's notifier and returns the connection number that Unadvise later takes.
 */
#include "Platform/Mapi/MsgStore.h"

#include <algorithm>
#include <cstring>

#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/StoreFolder.h"

namespace platform::mapi {
namespace {

// Compared by property id alone, so a tag of another type with the same id matches too.
constexpr ULONG kStoreComputedIds[] = {PROP_ID(PR_ENTRYID),
                                       PROP_ID(PR_STORE_ENTRYID),
                                       PROP_ID(PR_STORE_RECORD_KEY),
                                       PROP_ID(PR_RECORD_KEY),
                                       PROP_ID(PR_MDB_PROVIDER),
                                       PROP_ID(PR_OBJECT_TYPE),
                                       PROP_ID(PR_IPM_SUBTREE_ENTRYID)};

// Borrows the caller's memory without copying. A null id gives an empty span whatever size came
// with it.
std::span<const std::uint8_t> Span(ULONG size, LPENTRYID id) {
  if (!id) return {};
  return {reinterpret_cast<const std::uint8_t*>(id), size};
}

}  // namespace

// Two ids of kind Profile or Store match when they name the same store, even though their bytes
// differ. Other decoded pairs must agree as a whole, and if either id does not decode the raw
// bytes decide.
bool SameEntryId(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  auto left = StoreEntryId::Decode(a), right = StoreEntryId::Decode(b);
  if (left && right) {
    auto storeKind = [](EntryKind k) { return k == EntryKind::Profile || k == EntryKind::Store; };
    if (storeKind(left->kind) && storeKind(right->kind)) return left->store == right->store;
    return *left == *right;
  }
  // The sizes are compared first because std::equal reads as many bytes from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

MsgStore::MsgStore(std::shared_ptr<MailStore> store)
    : StorePropObject<IMsgStore>(std::move(store), true) {}

// SetProps writes at once; what is left is to put the deferred saves of messages on the disk.
HRESULT MsgStore::SaveChanges(ULONG) { return m_store->SyncDeferredSaves(); }

HRESULT MsgStore::OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN* object) {
  if (object) *object = nullptr;
  return MAPI_E_NO_SUPPORT;
}

// The requested tags are ignored and the full set of store properties is returned.
PropertyMap MsgStore::CurrentProps(LPSPropTagArray) { return m_store->StoreProps(); }

HRESULT MsgStore::UpdateProps(const std::function<void(PropertyMap&)>& change) {
  return m_store->UpdateStoreProps(change);
}

bool MsgStore::IsComputed(ULONG id) const {
  return std::find(std::begin(kStoreComputedIds), std::end(kStoreComputedIds), id) !=
         std::end(kStoreComputedIds);
}

HRESULT MsgStore::Advise(ULONG entryIdSize, LPENTRYID entryId, ULONG eventMask,
                         LPMAPIADVISESINK sink, ULONG_PTR* connection) {
  if (!sink || !connection) return MAPI_E_INVALID_PARAMETER;
  // The filter stays unset, rather than becoming an empty id, when the caller names no entry.
  std::optional<Bytes> filter;
  if (entryId && entryIdSize) {
    auto bytes = Span(entryIdSize, entryId);
    // Copied, so the registration does not depend on the caller's buffer after the call.
    filter = Bytes(bytes.begin(), bytes.end());
  }
  *connection = m_store->Notifier().Advise(std::move(filter), eventMask, sink);
  return S_OK;
}

HRESULT MsgStore::Unadvise(ULONG_PTR connection) {
  return m_store->Notifier().Unadvise(connection);
}

HRESULT MsgStore::CompareEntryIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2, ULONG,
                                  ULONG* result) {
  if (!result) return MAPI_E_INVALID_PARAMETER;
  *result = SameEntryId(Span(size1, id1), Span(size2, id2)) ? TRUE : FALSE;
  return S_OK;
}

HRESULT MsgStore::OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID, ULONG flags,
                            ULONG* objectType, LPUNKNOWN* object) {
  return OpenStoreEntry(m_store, entryIdSize, entryId, flags, objectType, object);
}

// The message class is ignored, so the store has one receive folder for all classes and a later
// call replaces the earlier choice.
HRESULT MsgStore::SetReceiveFolder(LPWSTR, ULONG, ULONG entryIdSize, LPENTRYID entryId) {
  auto bytes = Span(entryIdSize, entryId);
  Bytes id(bytes.begin(), bytes.end());
  return m_store->UpdateStoreProps([&](PropertyMap& props) {
    props[PROP_ID(PR_STANDIN_RECEIVE_FOLDER_ENTRYID)] =
        MakeBinary(PR_STANDIN_RECEIVE_FOLDER_ENTRYID, id);
  });
}

HRESULT MsgStore::GetReceiveFolder(LPWSTR, ULONG, ULONG* entryIdSize, LPENTRYID* entryId,
                                   LPWSTR* explicitClass) {
  if (!entryIdSize || !entryId) return MAPI_E_INVALID_PARAMETER;
  *entryIdSize = 0;
  *entryId = nullptr;
  if (explicitClass) *explicitClass = nullptr;
  PropertyMap props = m_store->StoreProps();
  auto found = props.find(PROP_ID(PR_STANDIN_RECEIVE_FOLDER_ENTRYID));
  // Without a receive folder of its own the store receives into its root, as MAPI does.
  Bytes id = found != props.end() ? found->second.bytes
                                  : m_store->EntryIdOf(EntryKind::Folder, m_store->RootFolder());
  void* block = nullptr;
  // The block passes to the caller, who releases it with MAPIFreeBuffer. The outputs were cleared
  // above and are set only once this succeeds, so a failed call leaves a zero size and a null id.
  HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(id.size()), &block);
  if (FAILED(hr)) return hr;
  std::memcpy(block, id.data(), id.size());
  *entryIdSize = static_cast<ULONG>(id.size());
  *entryId = static_cast<LPENTRYID>(block);
  return S_OK;
}

HRESULT MsgStore::GetReceiveFolderTable(ULONG, LPMAPITABLE*) { return MAPI_E_NO_SUPPORT; }
HRESULT MsgStore::StoreLogoff(ULONG*) { return S_OK; }
HRESULT MsgStore::NotifyNewMail(LPNOTIFICATION) { return MAPI_E_NO_SUPPORT; }

}  // namespace platform::mapi
