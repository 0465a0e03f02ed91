// The index (folders by id, messages by id to their folder) is built by one walk of the store
// folder when the store opens and kept up to date by every change made through this object; a
// message id it does not know sends it to disk once more, so files copied in by hand are found.
#include "Platform/Mapi/MailStore.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#include "Platform/Mapi/FolderLock.h"
#include "Platform/Mapi/MapiStoreInterfaces.h"
#include "Platform/Mapi/MsgFileIo.h"
#include "Platform/Mapi/WholeFile.h"
#include "Platform/Win32/CaseMapping.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::mapi {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kTableValueLimit = 510;  // tables cut long values to 255 characters
// Deferred saves kept before they are synced without waiting for SyncDeferredSaves.
constexpr std::size_t kMaxDeferredSaves = 512;
constexpr ULONG kMessageAccess = MAPI_ACCESS_MODIFY | MAPI_ACCESS_READ | MAPI_ACCESS_DELETE;
constexpr ULONG kFolderAccess =
    kMessageAccess | MAPI_ACCESS_CREATE_HIERARCHY | MAPI_ACCESS_CREATE_CONTENTS;

std::string Stem(const GUID& guid) { return GuidFileStem(guid); }

Bytes GuidBytes(const GUID& guid) {
  auto bytes = GuidToBytes(guid);
  return Bytes(bytes.begin(), bytes.end());
}

std::u16string Upper(std::u16string text) {
  for (auto& c : text) c = ToUpper16(c);
  return text;
}

// A directory name for a display name: no separators, control characters or leading dot.
std::string SafeDirName(std::u16string_view name) {
  std::u16string cleaned;
  for (char16_t c : name) cleaned.push_back(c < 0x20 || c == u'/' || c == u'\\' ? u'_' : c);
  std::string text = Utf16ToUtf8(cleaned);
  if (text.size() > 100) text.resize(100);
  while (!text.empty() && (text.back() & 0xC0) == 0x80) text.pop_back();  // no cut character
  if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
  if (!text.empty() && text.front() != '.') return text;
  std::string led(1, '_');
  return led.append(text);
}

bool IsMessageFileName(const fs::path& path) {
  std::string name = path.filename().string();
  if (name.empty() || name.front() == '.' || name.size() < 5) return false;
  std::string ext = name.substr(name.size() - 4);
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".msg";
}

// Rewrites every named id of `data` (top level, recipients, attachments, embedded messages);
// ids `map` has no answer for are dropped.
void RemapNamed(PropertyMap& props, const std::function<std::optional<ULONG>(ULONG)>& map) {
  PropertyMap result;
  for (auto& [id, value] : props) {
    if (id < kFirstNamedId) {
      result.emplace(id, std::move(value));
      continue;
    }
    auto mapped = map(id);
    if (!mapped) continue;
    value.tag = PROP_TAG(PROP_TYPE(value.tag), *mapped);
    result[*mapped] = std::move(value);
  }
  props = std::move(result);
}

void RemapAll(MessageData& data, const std::function<std::optional<ULONG>(ULONG)>& map) {
  RemapNamed(data.props, map);
  for (auto& recipient : data.recipients) RemapNamed(recipient.props, map);
  for (auto& attachment : data.attachments) {
    RemapNamed(attachment.props, map);
    if (attachment.embedded) RemapAll(*attachment.embedded, map);
  }
}

// The ids RemapAll would give the named ids of `data`, `map` asked in the same order (once an id),
// with `data` left as it is; ids `map` has no answer for are not among them.
std::map<ULONG, ULONG> MappedNamedIds(const MessageData& data,
                                      const std::function<std::optional<ULONG>(ULONG)>& map) {
  std::map<ULONG, std::optional<ULONG>> asked;
  auto visit = [&](const PropertyMap& props) {
    for (const auto& entry : props) {
      if (entry.first >= kFirstNamedId && !asked.count(entry.first))
        asked.emplace(entry.first, map(entry.first));
    }
  };
  std::function<void(const MessageData&)> walk = [&](const MessageData& message) {
    visit(message.props);
    for (const auto& recipient : message.recipients) visit(recipient.props);
    for (const auto& attachment : message.attachments) {
      visit(attachment.props);
      if (attachment.embedded) walk(*attachment.embedded);
    }
  };
  walk(data);
  std::map<ULONG, ULONG> ids;
  for (const auto& [id, mapped] : asked)
    if (mapped) ids.emplace(id, *mapped);
  return ids;
}

// Store ids to the ids of a file's own map, which gets the names as they come.
std::function<std::optional<ULONG>(ULONG)> FileIdOf(const NamedPropertyMap& storeNames,
                                                    NamedPropertyMap& fileNames) {
  return [&storeNames, &fileNames](ULONG storeId) -> std::optional<ULONG> {
    const PropertyName* name = storeNames.NameOf(storeId);
    if (!name) return std::nullopt;
    return fileNames.FindOrAdd(*name);
  };
}

std::u16string JoinRecipients(const MessageData& data, ULONG type) {
  std::u16string text;
  for (const auto& recipient : data.recipients) {
    auto kind = recipient.props.find(PROP_ID(PR_RECIPIENT_TYPE));
    if (kind == recipient.props.end() || static_cast<ULONG>(LongOf(kind->second)) != type) continue;
    auto name = recipient.props.find(PROP_ID(PR_DISPLAY_NAME_W));
    if (name == recipient.props.end()) continue;
    auto converted = ConvertValue(name->second, PT_UNICODE);
    if (!converted) continue;
    if (!text.empty()) text += u"; ";
    text += UnicodeOf(*converted);
  }
  return text;
}

PropertyValue Cut(const PropertyValue& value) {
  if (value.bytes.size() <= kTableValueLimit || !value.items.empty()) return value;
  // Only the kept bytes are copied: a row of a large folder's table must not hold the whole
  // body of every message.
  PropertyValue cut;
  cut.tag = value.tag;
  cut.bytes.assign(value.bytes.begin(),
                   value.bytes.begin() + static_cast<std::ptrdiff_t>(kTableValueLimit));
  return cut;
}

// The map only ever grows (ids are handed out in order), so its size tells whether it changed.
std::size_t NameCount(const NamedPropertyMap& names) {
  std::size_t count = 0;
  while (names.NameOf(kFirstNamedId + static_cast<ULONG>(count))) ++count;
  return count;
}

HRESULT ErrorFromFs(const std::error_code& error) {
  SetLastFileError(error);
  return StorageErrorOf(error, STG_E_WRITEFAULT);
}

// A message file name in canonical form: the id's upper-case hex digits and ".msg".
bool IsCanonicalMessageName(const fs::path& path, const GUID& id) {
  return path.filename().string() == GuidFileStem(id) + ".msg";
}

}  // namespace

Bytes MailStore::EntryIdOf(EntryKind kind, const GUID& object) const {
  return mapi::StoreEntryId{m_guid, kind, object}.Encode();
}

HRESULT MailStore::Create(const fs::path& dir, std::u16string_view displayName, bool isDefault,
                          std::shared_ptr<MailStore>& store) {
  std::error_code error;
  if (fs::exists(dir / kStoreFileName, error)) return MAPI_E_COLLISION;
  error = MakePrivateFolder(dir);
  if (error && !(error == std::errc::file_exists && fs::is_directory(dir)))
    return ErrorFromFs(error);
  std::shared_ptr<MailStore> created(new MailStore(dir));
  created->m_guid = NewGuid();
  created->m_root = NewGuid();
  PropertyMap rootProps;
  rootProps[PROP_ID(PR_DISPLAY_NAME_W)] =
      MakeUnicode(PR_DISPLAY_NAME_W, u"Top of Personal Folders");
  rootProps[PROP_ID(PR_RECORD_KEY)] = MakeBinary(PR_RECORD_KEY, GuidBytes(created->m_root));
  MessageData folderData;
  folderData.props = rootProps;
  HRESULT hr = WriteMessageFile(dir / kFolderFileName, folderData, NamedPropertyMap{});
  if (FAILED(hr)) return hr;
  PropertyMap& props = created->m_storeProps;
  props[PROP_ID(PR_DISPLAY_NAME_W)] = MakeUnicode(PR_DISPLAY_NAME_W, displayName);
  props[PROP_ID(PR_RECORD_KEY)] = MakeBinary(PR_RECORD_KEY, GuidBytes(created->m_guid));
  props[PROP_ID(PR_DEFAULT_STORE)] = MakeBool(PR_DEFAULT_STORE, isDefault);
  props[PROP_ID(PR_IPM_SUBTREE_ENTRYID)] =
      MakeBinary(PR_IPM_SUBTREE_ENTRYID, created->EntryIdOf(EntryKind::Folder, created->m_root));
  created->m_folders[Stem(created->m_root)] = FolderRecord{GUID_NULL, dir, rootProps};
  {
    std::lock_guard guard(created->m_lock);
    hr = created->SaveDescriptorLocked();
  }
  if (FAILED(hr)) return hr;
  store = std::move(created);
  return S_OK;
}

HRESULT MailStore::Open(const fs::path& dir, std::shared_ptr<MailStore>& store) {
  std::error_code error;
  if (!fs::is_regular_file(dir / kStoreFileName, error)) return MAPI_E_NOT_FOUND;
  std::shared_ptr<MailStore> opened(new MailStore(dir));
  HRESULT hr = opened->LoadDescriptor();
  if (FAILED(hr)) return hr;
  {
    std::lock_guard guard(opened->m_lock);
    hr = opened->ScanFolderLocked(dir, GUID_NULL);
    if (SUCCEEDED(hr) && opened->m_guid == GUID_NULL && !opened->RecoverIdentityLocked())
      hr = MAPI_E_CORRUPT_DATA;
  }
  if (FAILED(hr)) return hr;
  store = std::move(opened);
  return S_OK;
}

HRESULT MailStore::LoadDescriptor() {
  MessageData data;
  HRESULT hr = ReadMessageFile(m_dir / kStoreFileName, data, *m_names);
  if (FAILED(hr)) return hr == STG_E_FILENOTFOUND ? MAPI_E_NOT_FOUND : MAPI_E_CORRUPT_DATA;
  auto key = data.props.find(PROP_ID(PR_RECORD_KEY));
  if (key != data.props.end() && key->second.bytes.size() != 16) return MAPI_E_CORRUPT_DATA;
  // A missing key (left so by writing a store property before the key was kept on every save) is
  // recovered once the folders are known.
  if (key != data.props.end())
    m_guid = GuidFromBytes(std::span<const std::uint8_t, 16>(key->second.bytes.data(), 16));
  m_storeProps = std::move(data.props);
  return S_OK;
}

bool MailStore::RecoverIdentityLocked() {
  for (const auto& [id, value] : m_storeProps) {
    if (PROP_TYPE(value.tag) != PT_BINARY) continue;
    auto entry = mapi::StoreEntryId::Decode(value.bytes);
    if (!entry || entry->kind != EntryKind::Folder || !m_folders.count(Stem(entry->object)))
      continue;
    m_guid = entry->store;
    return SUCCEEDED(SaveDescriptorLocked());
  }
  return false;
}

HRESULT MailStore::SaveDescriptorLocked() {
  MessageData data;
  data.props = m_storeProps;
  // The record key is the store's identity: without it the file no longer opens as a store.
  // MAPI callers see it as computed and may drop or overwrite it in the property map, so the
  // file always gets it from the store's own id.
  data.props[PROP_ID(PR_RECORD_KEY)] = MakeBinary(PR_RECORD_KEY, GuidBytes(m_guid));
  return WriteMessageFile(m_dir / kStoreFileName, data, *m_names);
}

HRESULT MailStore::ScanFolderLocked(const fs::path& dir, const GUID& parent) {
  MessageData data;
  NamedPropertyMap unused;
  HRESULT hr = ReadMessageFile(dir / kFolderFileName, data, unused);
  if (FAILED(hr)) return MAPI_E_CORRUPT_DATA;
  auto key = data.props.find(PROP_ID(PR_RECORD_KEY));
  if (key == data.props.end() || key->second.bytes.size() != 16) return MAPI_E_CORRUPT_DATA;
  GUID id = GuidFromBytes(std::span<const std::uint8_t, 16>(key->second.bytes.data(), 16));
  if (parent == GUID_NULL) m_root = id;
  m_folders[Stem(id)] = FolderRecord{parent, dir, std::move(data.props)};
  ListMessagesLocked(id, nullptr, nullptr);
  std::error_code error;
  std::vector<fs::path> children;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    // A folder half made by a killed process keeps its temporary name and is never taken in.
    if (IsTemporaryName(entry.path().filename().string())) continue;
    if (entry.is_directory(error) && fs::is_regular_file(entry.path() / kFolderFileName, error))
      children.push_back(entry.path());
  }
  std::sort(children.begin(), children.end());
  for (const auto& child : children) {
    // A damaged sub-folder descriptor hides that folder, not the store.
    (void)ScanFolderLocked(child, id);
  }
  return S_OK;
}

void MailStore::ListMessagesLocked(const GUID& folder, std::vector<GUID>* found,
                                   std::vector<fs::path>* unreadable) {
  auto record = m_folders.find(Stem(folder));
  if (record == m_folders.end()) return;
  const fs::path& dir = record->second.dir;
  std::error_code error;
  bool sawTemporary = false;
  std::vector<std::pair<fs::file_time_type, GUID>> listed;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    fs::path path = entry.path();
    if (IsTemporaryName(path.filename().string())) {
      sawTemporary = true;
      continue;
    }
    if (!IsMessageFileName(path)) continue;
    if (entry.symlink_status(error).type() != fs::file_type::regular) {
      // A link, FIFO or device named like a message is never opened, followed or renamed.
      if (unreadable) unreadable->push_back(path);
      continue;
    }
    auto id = GuidFromFileStem(path.stem().string());
    if (!id || !IsCanonicalMessageName(path, *id)) {
      // A file copied in by hand is renamed once to the canonical name of its id (upper-case
      // hex, ".msg"), or to a new id when its name holds none or that id is taken already. One
      // that is no message keeps the name it came with, so whoever is told about it knows it.
      MessageData probe;
      NamedPropertyMap probeNames;
      if (FAILED(ReadMessageFile(path, probe, probeNames, FileLinks::Refuse))) {
        if (unreadable) unreadable->push_back(path);
        continue;
      }
      if (!id || FindMessageOnDiskLocked(*id) ||
          RenameNoReplace(path, dir / (Stem(*id) + ".msg"))) {
        id = NewGuid();
        if (RenameNoReplace(path, dir / (Stem(*id) + ".msg"))) continue;
      }
      path = dir / (Stem(*id) + ".msg");
    }
    m_messageFolders.Set(*id, folder);
    if (found) listed.emplace_back(fs::last_write_time(path, error), *id);
  }
  // Temporaries of a writer that was killed would otherwise stay for ever.
  if (sawTemporary) RemoveStaleTemporaries(dir);
  if (found) {
    // Oldest file first, then by id, so a folder lists in the order messages arrived.
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      return GuidFileStem(a.second) < GuidFileStem(b.second);
    });
    for (auto& [time, id] : listed) found->push_back(id);
  }
}

fs::path MailStore::MessagePathLocked(const GUID& message, const GUID& folder) const {
  auto record = m_folders.find(Stem(folder));
  if (record == m_folders.end()) return {};
  return record->second.dir / (Stem(message) + ".msg");
}

PropertyMap MailStore::StoreProps() {
  std::lock_guard guard(m_lock);
  PropertyMap props = m_storeProps;
  Bytes storeId = StoreEntryId();
  props[PROP_ID(PR_ENTRYID)] = MakeBinary(PR_ENTRYID, ProfileEntryId());
  props[PROP_ID(PR_STORE_ENTRYID)] = MakeBinary(PR_STORE_ENTRYID, storeId);
  props[PROP_ID(PR_STORE_RECORD_KEY)] = MakeBinary(PR_STORE_RECORD_KEY, GuidBytes(m_guid));
  props[PROP_ID(PR_RECORD_KEY)] = MakeBinary(PR_RECORD_KEY, GuidBytes(m_guid));
  props[PROP_ID(PR_MDB_PROVIDER)] = MakeBinary(PR_MDB_PROVIDER, GuidBytes(m_guid));
  props[PROP_ID(PR_OBJECT_TYPE)] = MakeLong(PR_OBJECT_TYPE, MAPI_STORE);
  props[PROP_ID(PR_IPM_SUBTREE_ENTRYID)] =
      MakeBinary(PR_IPM_SUBTREE_ENTRYID, EntryIdOf(EntryKind::Folder, m_root));
  return props;
}

HRESULT MailStore::UpdateStoreProps(const std::function<void(PropertyMap&)>& change) {
  std::lock_guard guard(m_lock);
  PropertyMap before = m_storeProps;
  change(m_storeProps);
  HRESULT hr = SaveDescriptorLocked();
  if (FAILED(hr)) m_storeProps = std::move(before);
  return hr;
}

HRESULT MailStore::WithNames(const std::function<HRESULT(NamedPropertyMap&)>& use) {
  std::lock_guard guard(m_lock);
  NamedPropertyMap before = *m_names;
  std::size_t known = NameCount(*m_names);
  HRESULT hr = use(*m_names);
  if (NameCount(*m_names) != known) {
    HRESULT saved = SaveDescriptorLocked();
    if (FAILED(saved)) {
      *m_names = std::move(before);
      return saved;
    }
  }
  return hr;
}

bool MailStore::HasFolder(const GUID& folder) {
  std::lock_guard guard(m_lock);
  return m_folders.count(Stem(folder)) != 0;
}

std::optional<GUID> MailStore::ParentOf(const GUID& folder) {
  std::lock_guard guard(m_lock);
  auto found = m_folders.find(Stem(folder));
  if (found == m_folders.end()) return std::nullopt;
  return found->second.parent;
}

std::vector<GUID> MailStore::ChildFolders(const GUID& folder) {
  std::lock_guard guard(m_lock);
  std::vector<std::pair<fs::path, GUID>> children;
  for (const auto& [stem, record] : m_folders) {
    if (record.parent == folder && !(folder == GUID_NULL))
      children.emplace_back(record.dir, *GuidFromFileStem(stem));
  }
  std::sort(children.begin(), children.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<GUID> result;
  for (auto& [dir, id] : children) result.push_back(id);
  return result;
}

PropertyMap MailStore::FolderProps(const GUID& folder, MessageCount count) {
  std::lock_guard guard(m_lock);
  auto found = m_folders.find(Stem(folder));
  if (found == m_folders.end()) return {};
  PropertyMap props = found->second.props;
  bool hasChildren = std::any_of(m_folders.begin(), m_folders.end(),
                                 [&](const auto& entry) { return entry.second.parent == folder; });
  Bytes id = EntryIdOf(EntryKind::Folder, folder);
  props[PROP_ID(PR_ENTRYID)] = MakeBinary(PR_ENTRYID, id);
  props[PROP_ID(PR_INSTANCE_KEY)] = MakeBinary(PR_INSTANCE_KEY, id);
  props[PROP_ID(PR_RECORD_KEY)] = MakeBinary(PR_RECORD_KEY, GuidBytes(folder));
  props[PROP_ID(PR_PARENT_ENTRYID)] =
      MakeBinary(PR_PARENT_ENTRYID,
                 EntryIdOf(EntryKind::Folder,
                           found->second.parent == GUID_NULL ? folder : found->second.parent));
  props[PROP_ID(PR_STORE_ENTRYID)] = MakeBinary(PR_STORE_ENTRYID, StoreEntryId());
  props[PROP_ID(PR_STORE_RECORD_KEY)] = MakeBinary(PR_STORE_RECORD_KEY, GuidBytes(m_guid));
  props[PROP_ID(PR_OBJECT_TYPE)] = MakeLong(PR_OBJECT_TYPE, MAPI_FOLDER);
  props[PROP_ID(PR_FOLDER_TYPE)] =
      MakeLong(PR_FOLDER_TYPE, found->second.parent == GUID_NULL ? FOLDER_ROOT : FOLDER_GENERIC);
  props[PROP_ID(PR_ACCESS)] = MakeLong(PR_ACCESS, kFolderAccess);
  if (count == MessageCount::Included) {
    std::vector<GUID> messages;
    ListMessagesLocked(folder, &messages, nullptr);
    props[PROP_ID(PR_CONTENT_COUNT)] =
        MakeLong(PR_CONTENT_COUNT, static_cast<LONG>(messages.size()));
  }
  props[PROP_ID(PR_SUBFOLDERS)] = MakeBool(PR_SUBFOLDERS, hasChildren);
  return props;
}

HRESULT MailStore::UpdateFolderProps(const GUID& folder,
                                     const std::function<void(PropertyMap&)>& change) {
  std::lock_guard guard(m_lock);
  auto found = m_folders.find(Stem(folder));
  if (found == m_folders.end()) return MAPI_E_NOT_FOUND;
  MessageData data;
  data.props = found->second.props;
  change(data.props);
  data.props[PROP_ID(PR_RECORD_KEY)] = MakeBinary(PR_RECORD_KEY, GuidBytes(folder));
  HRESULT hr = WriteMessageFile(found->second.dir / kFolderFileName, data, NamedPropertyMap{});
  if (SUCCEEDED(hr)) found->second.props = std::move(data.props);
  return hr;
}

HRESULT MailStore::CreateFolder(const GUID& parent, std::u16string_view name,
                                std::u16string_view comment, std::u16string_view containerClass,
                                bool openIfExists, GUID& folder) {
  if (name.empty()) return MAPI_E_INVALID_PARAMETER;
  Bytes parentId, folderId;
  {
    std::lock_guard guard(m_lock);
    auto parentRecord = m_folders.find(Stem(parent));
    if (parentRecord == m_folders.end()) return MAPI_E_NOT_FOUND;
    const fs::path parentDir = parentRecord->second.dir;
    // One maker of sub-folders per parent at a time, in every process: the name check below
    // then sees every folder another process made, and two makers cannot both pass it.
    FolderLock making(parentDir, FolderLock::Mode::Exclusive);
    if (!making.Held()) return ErrorFromFs(LastFileError());
    AdoptNewChildFoldersLocked(parentDir, parent);
    std::u16string wanted = Upper(std::u16string(name));
    for (const auto& [stem, record] : m_folders) {
      if (!(record.parent == parent)) continue;
      auto display = record.props.find(PROP_ID(PR_DISPLAY_NAME_W));
      if (display == record.props.end() || Upper(UnicodeOf(display->second)) != wanted) continue;
      if (!openIfExists) return MAPI_E_COLLISION;
      folder = *GuidFromFileStem(stem);
      return S_OK;
    }
    // Made whole under a temporary name, then renamed into place: a full disk or a kill leaves
    // no half folder that would open without its descriptor.
    std::string base = SafeDirName(name);
    fs::path building = MakeTemporaryFolderBeside(parentDir / base);
    if (building.empty()) return ErrorFromFs(LastFileError());
    GUID created = NewGuid();
    MessageData data;
    data.props[PROP_ID(PR_DISPLAY_NAME_W)] = MakeUnicode(PR_DISPLAY_NAME_W, name);
    if (!comment.empty()) data.props[PROP_ID(PR_COMMENT_W)] = MakeUnicode(PR_COMMENT_W, comment);
    if (!containerClass.empty())
      data.props[PROP_ID(PR_CONTAINER_CLASS_W)] = MakeUnicode(PR_CONTAINER_CLASS_W, containerClass);
    data.props[PROP_ID(PR_RECORD_KEY)] = MakeBinary(PR_RECORD_KEY, GuidBytes(created));
    HRESULT hr = WriteMessageFile(building / kFolderFileName, data, NamedPropertyMap{});
    fs::path dir = parentDir / base;
    for (int n = 2; SUCCEEDED(hr); ++n) {
      std::error_code renamed = RenameNoReplace(building, dir);
      if (!renamed) break;
      if (renamed != std::errc::file_exists && renamed != std::errc::directory_not_empty)
        hr = ErrorFromFs(renamed);
      dir = parentDir / (base + " (" + std::to_string(n) + ")");
    }
    if (FAILED(hr)) {
      std::error_code ignored;
      fs::remove_all(building, ignored);
      return hr;
    }
    m_folders[Stem(created)] = FolderRecord{parent, dir, std::move(data.props)};
    folder = created;
    parentId = EntryIdOf(EntryKind::Folder, parent);
    folderId = EntryIdOf(EntryKind::Folder, created);
  }
  PostEvent(fnevObjectCreated, MAPI_FOLDER, std::move(folderId), std::move(parentId));
  return S_OK;
}

void MailStore::AdoptNewChildFoldersLocked(const fs::path& parentDir, const GUID& parent) {
  std::set<fs::path> known;
  for (const auto& [stem, record] : m_folders) known.insert(record.dir);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(parentDir, error)) {
    const fs::path& path = entry.path();
    if (known.count(path) || IsTemporaryName(path.filename().string())) continue;
    if (entry.is_directory(error) && fs::is_regular_file(path / kFolderFileName, error))
      (void)ScanFolderLocked(path, parent);
  }
}

std::vector<GUID> MailStore::MessagesIn(const GUID& folder, std::vector<fs::path>* unreadable) {
  std::lock_guard guard(m_lock);
  std::vector<GUID> found;
  ListMessagesLocked(folder, &found, unreadable);
  return found;
}

std::optional<GUID> MailStore::FolderOfMessage(const GUID& message) {
  std::lock_guard guard(m_lock);
  if (auto cached = m_messageFolders.Find(message)) {
    std::error_code error;
    if (fs::exists(MessagePathLocked(message, *cached), error)) return cached;
    m_messageFolders.Erase(message);
  }
  // Not known, or not where it was: another process may have added or moved it.
  auto folder = FindMessageOnDiskLocked(message);
  if (folder) m_messageFolders.Set(message, *folder);
  return folder;
}

std::optional<GUID> MailStore::FindMessageOnDiskLocked(const GUID& message) {
  const std::string name = Stem(message) + ".msg";
  std::error_code error;
  // A walk opens one folder's messages one after another: where the last one was found first.
  if (auto last = m_folders.find(Stem(m_lastFoundFolder)); last != m_folders.end()) {
    if (fs::exists(last->second.dir / name, error)) return m_lastFoundFolder;
  }
  for (const auto& [folderStem, record] : m_folders) {
    if (fs::exists(record.dir / name, error)) {
      m_lastFoundFolder = *GuidFromFileStem(folderStem);
      return m_lastFoundFolder;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> MailStore::MessageFile(const GUID& message) {
  auto folder = FolderOfMessage(message);
  if (!folder) return std::nullopt;
  std::lock_guard guard(m_lock);
  return MessagePathLocked(message, *folder);
}

HRESULT MailStore::TranslateFromFile(MessageData& data, const NamedPropertyMap& fileNames) {
  return WithNames([&](NamedPropertyMap& storeNames) {
    RemapAll(data, [&](ULONG fileId) -> std::optional<ULONG> {
      const PropertyName* name = fileNames.NameOf(fileId);
      if (!name) return std::nullopt;
      return storeNames.FindOrAdd(*name);
    });
    return S_OK;
  });
}

HRESULT MailStore::TranslateToFile(MessageData& data, NamedPropertyMap& fileNames) {
  std::lock_guard guard(m_lock);
  RemapAll(data, FileIdOf(*m_names, fileNames));
  return S_OK;
}

std::map<ULONG, ULONG> MailStore::FileIdsOf(const MessageData& data, NamedPropertyMap& fileNames) {
  std::lock_guard guard(m_lock);
  return MappedNamedIds(data, FileIdOf(*m_names, fileNames));
}

HRESULT MailStore::LoadMessage(const GUID& message, const GUID& folder, MessageData& data) {
  const std::string stem = Stem(message);
  fs::path path;
  {
    std::lock_guard guard(m_lock);
    path = MessagePathLocked(message, folder);
  }
  std::error_code error;
  const auto written = fs::last_write_time(path, error);
  const std::uintmax_t size = error ? 0 : fs::file_size(path, error);
  LoadedContent kept;
  {
    std::lock_guard guard(m_lock);
    kept = std::exchange(m_lastLoaded, LoadedContent{});
  }
  if (!error && kept.data && kept.stem == stem && kept.written == written && kept.size == size) {
    data = std::move(*kept.data);
    return S_OK;
  }
  kept = LoadedContent{};  // a large message is not held twice while the next one is read
  HRESULT hr = ReadMessageAt(path, data);
  if (FAILED(hr) || error) return hr;
  auto copy = std::make_unique<MessageData>(data);
  std::lock_guard guard(m_lock);
  m_lastLoaded = LoadedContent{stem, written, size, std::move(copy)};
  return S_OK;
}

void MailStore::ForgetCachedLocked(const std::string& stem) {
  m_summaries.erase(stem);
  if (m_lastLoaded.stem == stem) m_lastLoaded = LoadedContent{};
}

HRESULT MailStore::ReadMessageAt(const fs::path& path, MessageData& data) {
  NamedPropertyMap fileNames;
  HRESULT hr = ReadMessageFile(path, data, fileNames, FileLinks::Refuse);
  if (FAILED(hr)) return hr;
  return TranslateFromFile(data, fileNames);
}

HRESULT MailStore::SaveMessage(const GUID& message, const GUID& folder, const MessageData& data,
                               SaveSync sync) {
  // Written from the content where it is, not from a translated copy: the file's tree reads the
  // values in place and takes the named ids as the file's map gives them.
  NamedPropertyMap fileNames;
  const std::map<ULONG, ULONG> fileIds = FileIdsOf(data, fileNames);
  return SaveMessageFile(message, folder, sync, [&](const fs::path& path, bool syncFile) {
    return WriteMessageFile(path, data, fileNames, MessageWriting{&fileIds, true}, syncFile);
  });
}

HRESULT MailStore::SaveMessage(const GUID& message, const GUID& folder, MessageData&& data,
                               SaveSync sync) {
  NamedPropertyMap fileNames;
  TranslateToFile(data, fileNames);
  return SaveMessageFile(message, folder, sync, [&](const fs::path& path, bool syncFile) {
    return WriteMessageFile(path, std::move(data), fileNames, syncFile);
  });
}

HRESULT MailStore::SaveMessageFile(
    const GUID& message, const GUID& folder, SaveSync sync,
    const std::function<HRESULT(const std::filesystem::path&, bool)>& write) {
  fs::path path;
  bool existed;
  {
    std::lock_guard guard(m_lock);
    path = MessagePathLocked(message, folder);
    if (path.empty()) return MAPI_E_NOT_FOUND;
    std::error_code error;
    existed = fs::exists(path, error);
  }
  const bool deferred = sync == SaveSync::Deferred;
  HRESULT hr = write(path, !deferred);
  if (FAILED(hr)) return hr;
  bool syncNow = false;
  {
    std::lock_guard guard(m_lock);
    m_messageFolders.Set(message, folder);
    ForgetCachedLocked(Stem(message));
    if (deferred) {
      m_unsynced[Stem(message)] = path;
      m_unsyncedFolders.insert(path.parent_path());
      syncNow = m_unsynced.size() >= kMaxDeferredSaves;
    }
  }
  // The file is in place either way: the change is told before a failed early sync is.
  PostEvent(existed ? fnevObjectModified : fnevObjectCreated, MAPI_MESSAGE,
            EntryIdOf(EntryKind::Message, message), EntryIdOf(EntryKind::Folder, folder));
  return syncNow ? SyncDeferredSaves() : S_OK;
}

HRESULT MailStore::SyncDeferredSaves() {
  std::vector<fs::path> files, folders;
  {
    std::lock_guard guard(m_lock);
    for (auto& [stem, path] : m_unsynced) files.push_back(std::move(path));
    folders.assign(m_unsyncedFolders.begin(), m_unsyncedFolders.end());
    m_unsynced.clear();
    m_unsyncedFolders.clear();
  }
  if (files.empty() && folders.empty()) return S_OK;
  // Not tried again on failure: a failed flush may have dropped the data it could not write.
  if (auto error = SyncWrittenFiles(files, folders)) return ErrorFromFs(error);
  return S_OK;
}

std::size_t MailStore::DeferredSaveCount() {
  std::lock_guard guard(m_lock);
  return m_unsynced.size();
}

MailStore::~MailStore() { (void)SyncDeferredSaves(); }

PropertyMap MailStore::ComputedMessageProps(const GUID& message, const GUID& folder,
                                            const MessageData& data) {
  std::uintmax_t size = 0;
  {
    std::lock_guard guard(m_lock);
    std::error_code error;
    size = fs::file_size(MessagePathLocked(message, folder), error);
    if (error) size = 0;
  }
  return ComputedLocked(message, folder, data, size);
}

PropertyMap MailStore::ComputedLocked(const GUID& message, const GUID& folder,
                                      const MessageData& data, std::uintmax_t size) {
  PropertyMap props;
  Bytes id = EntryIdOf(EntryKind::Message, message);
  props[PROP_ID(PR_ENTRYID)] = MakeBinary(PR_ENTRYID, id);
  props[PROP_ID(PR_INSTANCE_KEY)] = MakeBinary(PR_INSTANCE_KEY, id);
  props[PROP_ID(PR_RECORD_KEY)] = MakeBinary(PR_RECORD_KEY, GuidBytes(message));
  props[PROP_ID(PR_PARENT_ENTRYID)] =
      MakeBinary(PR_PARENT_ENTRYID, EntryIdOf(EntryKind::Folder, folder));
  props[PROP_ID(PR_STORE_ENTRYID)] = MakeBinary(PR_STORE_ENTRYID, StoreEntryId());
  props[PROP_ID(PR_STORE_RECORD_KEY)] = MakeBinary(PR_STORE_RECORD_KEY, GuidBytes(m_guid));
  props[PROP_ID(PR_OBJECT_TYPE)] = MakeLong(PR_OBJECT_TYPE, MAPI_MESSAGE);
  props[PROP_ID(PR_ACCESS)] = MakeLong(PR_ACCESS, kMessageAccess);
  props[PROP_ID(PR_MESSAGE_SIZE)] =
      MakeLong(PR_MESSAGE_SIZE, static_cast<LONG>(std::min<std::uintmax_t>(size, 0x7FFFFFFF)));
  props[PROP_ID(PR_HASATTACH)] = MakeBool(PR_HASATTACH, !data.attachments.empty());
  props[PROP_ID(PR_DISPLAY_TO_W)] = MakeUnicode(PR_DISPLAY_TO_W, JoinRecipients(data, MAPI_TO));
  props[PROP_ID(PR_DISPLAY_CC_W)] = MakeUnicode(PR_DISPLAY_CC_W, JoinRecipients(data, MAPI_CC));
  props[PROP_ID(PR_DISPLAY_BCC_W)] = MakeUnicode(PR_DISPLAY_BCC_W, JoinRecipients(data, MAPI_BCC));
  return props;
}

std::vector<PropertyMap> MailStore::ContentsRows(const GUID& folder,
                                                 std::vector<fs::path>* unreadable) {
  std::vector<GUID> messages = MessagesIn(folder, unreadable);
  std::vector<PropertyMap> rows;
  rows.reserve(messages.size());
  for (const GUID& message : messages) {
    PropertyMap row;
    if (ContentsRow(folder, message, row, unreadable)) rows.push_back(std::move(row));
  }
  return rows;
}

void MailStore::SetRowCacheLimit(std::size_t limit) {
  std::lock_guard guard(m_lock);
  m_rowCacheLimit = limit;
  while (m_summaryOrder.size() > m_rowCacheLimit) {
    m_summaries.erase(m_summaryOrder.front());
    m_summaryOrder.pop_front();
  }
}

std::size_t MailStore::CachedRowCount() {
  std::lock_guard guard(m_lock);
  return m_summaries.size();
}

void MailStore::SetFolderCacheLimit(std::size_t limit) {
  std::lock_guard guard(m_lock);
  m_messageFolders.SetLimit(limit);
}

std::size_t MailStore::CachedFolderCount() {
  std::lock_guard guard(m_lock);
  return m_messageFolders.size();
}

bool MailStore::ContentsRow(const GUID& folder, const GUID& message, PropertyMap& row,
                            std::vector<fs::path>* unreadable) {
  std::string stem = Stem(message);
  fs::path path;
  {
    std::lock_guard guard(m_lock);
    path = MessagePathLocked(message, folder);
  }
  std::error_code error;
  auto written = fs::last_write_time(path, error);
  if (error) return false;
  std::uintmax_t size = fs::file_size(path, error);
  if (error) return false;
  {
    std::lock_guard guard(m_lock);
    auto cached = m_summaries.find(stem);
    if (cached != m_summaries.end() && cached->second.written == written &&
        cached->second.size == size) {
      row = cached->second.row;
      return true;
    }
  }
  MessageData data;
  // Not through LoadMessage: a table reads every message of a folder once, and keeping each
  // one's content in passing would only cost a copy.
  if (FAILED(ReadMessageAt(path, data))) {  // unreadable: not listed, but said
    if (unreadable && FolderOfMessage(message)) unreadable->push_back(path);
    return false;
  }
  row.clear();
  for (const auto& [id, value] : data.props) row.emplace(id, Cut(value));
  std::lock_guard guard(m_lock);
  for (auto& [id, value] : ComputedLocked(message, folder, data, size)) row[id] = value;
  // The cache serves repeated listings of a folder; a folder larger than the cache is read
  // again, so that memory does not grow with the number of messages in the store.
  if (m_summaries.emplace(stem, Summary{written, size, row}).second) {
    m_summaryOrder.push_back(stem);
    while (m_summaryOrder.size() > m_rowCacheLimit) {
      m_summaries.erase(m_summaryOrder.front());
      m_summaryOrder.pop_front();
    }
  } else {
    m_summaries[stem] = Summary{written, size, row};
  }
  return true;
}

HRESULT MailStore::TransferMessage(const GUID& message, MailStore& target, const GUID& targetFolder,
                                   bool move, GUID& newMessage) {
  auto folder = FolderOfMessage(message);
  if (!folder) return MAPI_E_NOT_FOUND;
  GUID created = NewGuid();
  fs::path from, to;
  {
    std::lock_guard guard(m_lock);
    from = MessagePathLocked(message, *folder);
  }
  {
    std::lock_guard guard(target.m_lock);
    to = target.MessagePathLocked(created, targetFolder);
  }
  if (to.empty()) return MAPI_E_NOT_FOUND;
  std::error_code error;
  if (move && &target == this) {
    // A move inside the store is one rename: the message is never in two folders or none.
    fs::rename(from, to, error);
    if (error)
      return error == std::errc::no_such_file_or_directory ? MAPI_E_NOT_FOUND : ErrorFromFs(error);
    {
      std::lock_guard guard(m_lock);
      m_messageFolders.Erase(message);
      ForgetCachedLocked(Stem(message));
      m_messageFolders.Set(created, targetFolder);
      // A file not yet on the disk is synced where it is now, with both folders' entries.
      if (auto unsynced = m_unsynced.find(Stem(message)); unsynced != m_unsynced.end()) {
        m_unsynced.erase(unsynced);
        m_unsynced[Stem(created)] = to;
        m_unsyncedFolders.insert(from.parent_path());
        m_unsyncedFolders.insert(to.parent_path());
      }
    }
    PostEvent(fnevObjectMoved, MAPI_MESSAGE, EntryIdOf(EntryKind::Message, created),
              EntryIdOf(EntryKind::Folder, targetFolder), EntryIdOf(EntryKind::Message, message),
              EntryIdOf(EntryKind::Folder, *folder));
    newMessage = created;
    return S_OK;
  }
  std::vector<std::uint8_t> bytes;
  error = ReadWholeFile(from, false, bytes);
  if (!error) {
    WriteOptions options;
    options.replace = false;
    error = WriteWholeFile(to, bytes, options);
  }
  if (error)
    return error == std::errc::no_such_file_or_directory ? MAPI_E_NOT_FOUND : ErrorFromFs(error);
  target.AdoptTransferred(created, targetFolder);
  newMessage = created;
  if (move) return DeleteMessage(message);
  return S_OK;
}

HRESULT MailStore::DeleteMessage(const GUID& message) {
  auto folder = FolderOfMessage(message);
  if (!folder) return MAPI_E_NOT_FOUND;
  {
    std::lock_guard guard(m_lock);
    std::error_code error;
    const fs::path path = MessagePathLocked(message, *folder);
    fs::remove(path, error);
    if (error) return ErrorFromFs(error);
    m_messageFolders.Erase(message);
    ForgetCachedLocked(Stem(message));
    if (m_unsynced.erase(Stem(message)) > 0) m_unsyncedFolders.insert(path.parent_path());
  }
  PostEvent(fnevObjectDeleted, MAPI_MESSAGE, EntryIdOf(EntryKind::Message, message),
            EntryIdOf(EntryKind::Folder, *folder));
  return S_OK;
}

HRESULT MailStore::ImportMessageFile(const fs::path& file, const GUID& folder, GUID& message) {
  // Read once and checked from memory: what is stored is exactly what was checked, a FIFO or
  // device is refused instead of read, and the new file gets the store's own mode.
  std::vector<std::uint8_t> bytes;
  if (auto error = ReadWholeFile(file, true, bytes))
    return error == std::errc::no_such_file_or_directory ? STG_E_FILENOTFOUND : STG_E_READFAULT;
  MessageData probe;
  NamedPropertyMap names;
  if (FAILED(ReadMessageBytes(bytes, probe, names))) return MAPI_E_CORRUPT_DATA;
  GUID created = NewGuid();
  fs::path target;
  {
    std::lock_guard guard(m_lock);
    target = MessagePathLocked(created, folder);
    if (target.empty()) return MAPI_E_NOT_FOUND;
  }
  WriteOptions options;
  options.replace = false;
  if (auto error = WriteWholeFile(target, bytes, options)) return ErrorFromFs(error);
  {
    std::lock_guard guard(m_lock);
    m_messageFolders.Set(created, folder);
  }
  PostEvent(fnevObjectCreated, MAPI_MESSAGE, EntryIdOf(EntryKind::Message, created),
            EntryIdOf(EntryKind::Folder, folder));
  message = created;
  return S_OK;
}

void MailStore::AdoptTransferred(const GUID& message, const GUID& folder) {
  {
    std::lock_guard guard(m_lock);
    m_messageFolders.Set(message, folder);
  }
  PostEvent(fnevObjectCreated, MAPI_MESSAGE, EntryIdOf(EntryKind::Message, message),
            EntryIdOf(EntryKind::Folder, folder));
}

void MailStore::PostEvent(ULONG eventType, ULONG objectType, Bytes id, Bytes parent, Bytes oldId,
                          Bytes oldParent) {
  m_notifier.Post(ObjectEvent{eventType, objectType, std::move(id), std::move(parent),
                              std::move(oldId), std::move(oldParent)});
}

}  // namespace platform::mapi
