/*
 * Opens a profile folder as a session over its mail stores, and builds new profiles. Logon loads
 * the stores into m_stores; later calls decode an entry id, look for its store GUID in that list
 * and return a new object that shares the store found. Creating a profile needs no session: it
 * fills a temporary folder and then renames it into place.
 */
#include "Platform/Mapi/MapiSession.h"

#include <algorithm>

#include "Platform/Mapi/MapiFaults.h"
#include "Platform/Mapi/MsgFileIo.h"
#include "Platform/Mapi/MsgStore.h"
#include "Platform/Mapi/StoreFolder.h"
#include "Platform/Mapi/StoreTable.h"
#include "Platform/Mapi/WholeFile.h"
#include "Platform/Win32/KnownFolders.h"

namespace platform::mapi {
namespace fs = std::filesystem;
namespace {
std::span<const std::uint8_t> Span(ULONG size, LPENTRYID id) {
  // A null id gives an empty span whatever `size` says, so the decoder is not handed a null
  // pointer with a length.
  if (!id) return {};
  return {reinterpret_cast<const std::uint8_t*>(id), size};
}
}  // namespace

HRESULT MapiSession::Logon(const fs::path& profile, IMAPISession** session) {
  if (!session) return MAPI_E_INVALID_PARAMETER;
  *session = nullptr;
  std::error_code error;
  // Only a missing folder, or a path that is no folder, fails the logon. A folder without stores
  // still gives a session, with an empty list.
  if (!fs::is_directory(profile, error)) return MAPI_E_LOGON_FAILED;
  std::vector<fs::path> dirs;
  for (const auto& entry : fs::directory_iterator(profile, error)) {
    if (entry.is_directory(error) && fs::is_regular_file(entry.path() / kStoreFileName, error))
      dirs.push_back(entry.path());
  }
  // Directory iteration has no fixed order. Sorting by path keeps the table's rows, and the store
  // DefaultStore falls back to, the same from one logon to the next.
  std::sort(dirs.begin(), dirs.end());
  auto created = MakeCom<MapiSession>();
  for (const auto& dir : dirs) {
    std::shared_ptr<MailStore> store;
    if (SUCCEEDED(MailStore::Open(dir, store))) created->m_stores.push_back(std::move(store));
  }
  *session = created.Detach();
  return S_OK;
}

std::shared_ptr<MailStore> MapiSession::StoreOf(std::span<const std::uint8_t> entryId) const {
  auto id = StoreEntryId::Decode(entryId);
  if (!id) return nullptr;
  for (const auto& store : m_stores) {
    // Only the store GUID is compared, not the kind, so the id of a folder or message finds its
    // store as well.
    if (store->Guid() == id->store) return store;
  }
  return nullptr;
}

// Takes the first store whose PR_DEFAULT_STORE has a nonzero first byte. With none flagged it is
// the first store by path, and null when the session has no stores.
std::shared_ptr<MailStore> MapiSession::DefaultStore() const {
  for (const auto& store : m_stores) {
    PropertyMap props = store->StoreProps();
    auto flag = props.find(PROP_ID(PR_DEFAULT_STORE));
    if (flag != props.end() && !flag->second.bytes.empty() && flag->second.bytes[0]) return store;
  }
  return m_stores.empty() ? nullptr : m_stores.front();
}

HRESULT MapiSession::GetLastError(HRESULT, ULONG, LPMAPIERROR* error) {
  if (error) *error = nullptr;
  return S_OK;
}

HRESULT MapiSession::GetMsgStoresTable(ULONG, LPMAPITABLE* table) {
  if (!table) return MAPI_E_INVALID_PARAMETER;
  std::vector<PropertyMap> rows;
  for (const auto& store : m_stores) {
    PropertyMap props = store->StoreProps();
    PropertyMap row;
    for (ULONG tag : {PR_ENTRYID, PR_STORE_ENTRYID, PR_DISPLAY_NAME_W, PR_DEFAULT_STORE,
                      PR_IPM_SUBTREE_ENTRYID, PR_RECORD_KEY, PR_MDB_PROVIDER}) {
      auto found = props.find(PROP_ID(tag));
      // A property the store lacks is left out of the row instead of being added empty.
      if (found != props.end()) row[PROP_ID(tag)] = found->second;
    }
    // The instance key tells the rows apart; the profile form of the store's entry id serves for
    // it.
    row[PROP_ID(PR_INSTANCE_KEY)] = MakeBinary(PR_INSTANCE_KEY, store->ProfileEntryId());
    rows.push_back(std::move(row));
  }
  *table = new StoreTable(std::move(rows), {PR_ENTRYID, PR_DISPLAY_NAME_W, PR_DEFAULT_STORE});
  return S_OK;
}

HRESULT MapiSession::OpenMsgStore(ULONG_PTR, ULONG entryIdSize, LPENTRYID entryId, LPCIID, ULONG,
                                  LPMDB* store) {
  if (!store) return MAPI_E_INVALID_PARAMETER;
  *store = nullptr;
  // Taken after the check of `store`, so a call with a null pointer uses up no armed fault, but
  // before decoding, so a call with a bad entry id does.
  if (auto fault = MapiFaults::Take(FaultPoint::OpenMsgStore)) return *fault;
  auto id = StoreEntryId::Decode(Span(entryIdSize, entryId));
  // An id of another kind, such as a folder's, is invalid here, while a well-formed store id that
  // matches no loaded store gives MAPI_E_NOT_FOUND below.
  if (!id || (id->kind != EntryKind::Profile && id->kind != EntryKind::Store))
    return MAPI_E_INVALID_ENTRYID;
  auto found = StoreOf(Span(entryIdSize, entryId));
  if (!found) return MAPI_E_NOT_FOUND;
  *store = new MsgStore(found);
  return S_OK;
}

HRESULT MapiSession::OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID, ULONG flags,
                               ULONG* objectType, LPUNKNOWN* object) {
  if (!object) return MAPI_E_INVALID_PARAMETER;
  *object = nullptr;
  auto id = StoreEntryId::Decode(Span(entryIdSize, entryId));
  if (!id) return MAPI_E_INVALID_ENTRYID;
  auto store = StoreOf(Span(entryIdSize, entryId));
  if (!store) return MAPI_E_NOT_FOUND;
  // Both forms of a store's id open the store itself. The fault is taken inside this branch only;
  // ids of other kinds go on to OpenStoreEntry with the store already found.
  if (id->kind == EntryKind::Profile || id->kind == EntryKind::Store) {
    if (auto fault = MapiFaults::Take(FaultPoint::OpenEntry)) return *fault;
    if (objectType) *objectType = MAPI_STORE;
    *object = static_cast<IMsgStore*>(new MsgStore(store));
    return S_OK;
  }
  return OpenStoreEntry(store, entryIdSize, entryId, flags, objectType, object);
}

HRESULT MapiSession::CompareEntryIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2, ULONG,
                                     ULONG* result) {
  // Ids that differ are no error: the call returns S_OK and the answer is in `result`.
  if (!result) return MAPI_E_INVALID_PARAMETER;
  *result = SameEntryId(Span(size1, id1), Span(size2, id2)) ? TRUE : FALSE;
  return S_OK;
}

HRESULT MapiSession::Advise(ULONG, LPENTRYID, ULONG, LPMAPIADVISESINK, ULONG_PTR*) {
  return MAPI_E_NO_SUPPORT;
}
HRESULT MapiSession::Unadvise(ULONG_PTR) { return MAPI_E_NO_SUPPORT; }
// Releases nothing: m_stores stays filled until the session object itself is destroyed.
HRESULT MapiSession::Logoff(ULONG_PTR, ULONG, ULONG) { return S_OK; }

fs::path DefaultProfileDir() {
  auto data = SpecialFolderPath(CSIDL_LOCAL_APPDATA);
  // Without a local application data folder the path is relative to the working directory.
  return (data ? *data : fs::path(".")) / "tamber-mailhost" / "Profile";
}

namespace {

// Fills the new, empty profile folder `profile` with its default store and the usual folders.
HRESULT FillMailProfile(const fs::path& profile, std::u16string_view storeName) {
  std::shared_ptr<MailStore> store;
  HRESULT hr = MailStore::Create(profile / "Personal Folders", storeName, true, store);
  // A failure here or further down leaves what was made so far in `profile`; the caller removes
  // the whole folder.
  if (FAILED(hr)) return hr;
  struct Usual {
    const char16_t* name;
    const char16_t* containerClass;
    ULONG storeTag;  // PR_NULL: no store property names it
  };
  const Usual usual[] = {
      {u"Inbox", u"IPF.Note", PR_STANDIN_RECEIVE_FOLDER_ENTRYID},
      {u"Sent Items", u"IPF.Note", PR_IPM_SENTMAIL_ENTRYID},
      {u"Deleted Items", u"IPF.Note", PR_IPM_WASTEBASKET_ENTRYID},
      {u"Outbox", u"IPF.Note", PR_IPM_OUTBOX_ENTRYID},
      {u"Drafts", u"IPF.Note", PR_IPM_DRAFTS_ENTRYID},
      {u"Junk E-mail", u"IPF.Note", PR_STANDIN_JUNK_ENTRYID},
      {u"Calendar", u"IPF.Appointment", PR_IPM_APPOINTMENT_ENTRYID},
      {u"Contacts", u"IPF.Contact", PR_IPM_CONTACT_ENTRYID},
      {u"Sync Issues", u"IPF.Note", PR_NULL},
  };
  // The entry ids exist only once the folders are created, so they are gathered here and written
  // to the store in one update at the end.
  PropertyMap special;
  for (const Usual& folder : usual) {
    GUID created;
    hr = store->CreateFolder(store->RootFolder(), folder.name, u"", folder.containerClass, false,
                             created);
    if (FAILED(hr)) return hr;
    // "Sync Issues" has PR_NULL, so its folder is created but no store property points to it.
    if (folder.storeTag != PR_NULL)
      special[PROP_ID(folder.storeTag)] =
          MakeBinary(folder.storeTag, store->EntryIdOf(EntryKind::Folder, created));
  }
  // Sets only the gathered ids; the properties that MailStore::Create wrote under other ids stay.
  return store->UpdateStoreProps([&](PropertyMap& props) {
    for (auto& [id, value] : special) props[id] = value;
  });
}

// Looks one level down for the store file and does not open it, so a store with a damaged
// descriptor still counts. A path that cannot be listed, such as a plain file, gives false.
bool HoldsStore(const fs::path& profile) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(profile, error))
    if (fs::is_regular_file(entry.path() / kStoreFileName, error)) return true;
  return false;
}

}  // namespace

HRESULT CreateMailProfile(const fs::path& profile, std::u16string_view storeName) {
  std::error_code error;
  // Refuses early, before anything is built. The place can still be taken while the profile is
  // being built, which the rename below finds out.
  if (fs::is_directory(profile, error) && HoldsStore(profile)) return MAPI_E_COLLISION;
  fs::path parent = profile.parent_path();
  // The parent is empty for a bare relative name such as "Profile", which needs no folder made.
  if (!parent.empty() && !fs::exists(parent, error)) {
    // file_exists is accepted because another process may have made the parent since the check
    // above.
    if (auto made = MakePrivateFolder(parent); made && made != std::errc::file_exists)
      return StorageErrorOf(made, STG_E_WRITEFAULT);
  }
  // Built whole beside its place and renamed into it: a failure (full disk) leaves no half
  // profile that a second create would refuse and that would open with some folders missing.
  fs::path building = MakeTemporaryFolderBeside(profile);
  if (building.empty()) return StorageErrorOf(LastFileError(), STG_E_WRITEFAULT);
  HRESULT hr = FillMailProfile(building, storeName);
  if (SUCCEEDED(hr)) {
    // An empty folder made for the profile beforehand is taken as its place.
    if (fs::is_directory(profile, error) && fs::is_empty(profile, error))
      fs::remove(profile, error);
    // The rename must not replace anything: if something else has taken the place by now, it fails
    // and that content stays.
    if (auto renamed = RenameNoReplace(building, profile)) {
      bool taken = renamed == std::errc::file_exists || renamed == std::errc::directory_not_empty;
      // The place is looked at again to name the cause: a profile finished by another process
      // gives MAPI_E_COLLISION, a plain file STG_E_FILEALREADYEXISTS.
      hr = taken ? (HoldsStore(profile) ? MAPI_E_COLLISION : STG_E_FILEALREADYEXISTS)
                 : StorageErrorOf(renamed, STG_E_WRITEFAULT);
    }
  }
  // Runs for a failed fill and a failed rename alike. After success `building` has already moved
  // to `profile`, so there is nothing to remove.
  if (FAILED(hr)) fs::remove_all(building, error);
  return hr;
}

}  // namespace platform::mapi
