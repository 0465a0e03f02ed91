// The folder-based message store on disk, the data behind the MAPI store objects (MsgStore,
// StoreFolder, StoreMessage) and the host program:
//   <store folder>/store.props      the store's properties and the store-wide named-property map
//                                   (a compound file in the message-file property layout)
//   <store folder>/folder.props     the root folder (the IPM subtree): display name, container
//                                   class, comment and the folder's id (PR_RECORD_KEY)
//   <any folder>/<sub folder>/folder.props   one directory per mail folder; the directory name
//                                   comes from the display name made safe for a file name
//   <any folder>/<32 hex digits>.msg one Outlook message file per message, named by its id
// A .msg file put into a folder by hand is taken in at the next listing of that folder (renamed
// to an id name). Named-property ids are per store: a message file keeps its own name map, and
// the store translates its ids to the store's on reading and back on writing. Thread-safe: one
// lock guards the index, the caches and the name map; notifications go through the store's
// notifier thread and are never delivered under that lock. Between processes, folder creation is
// serialised per parent (FolderLock), and every file appears whole or not at all (WholeFile.h);
// otherwise a second process sees changes at its next listing or open by id. Store files are
// 0600 and store folders 0700, whatever the modes of the files they come from. Not provided:
// search folders, associated (hidden) messages, folder deletion and copying, quotas.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "Platform/Mapi/MessageData.h"
#include "Platform/Mapi/MessageFolderCache.h"
#include "Platform/Mapi/NamedPropertyMap.h"
#include "Platform/Mapi/StoreEntryId.h"
#include "Platform/Mapi/StoreNotifier.h"

namespace platform::mapi {

// Store properties of this stand-in without a standard tag: the receive folder and the mail
// client's junk folder (the object model's default folder 23).
inline constexpr ULONG PR_STANDIN_RECEIVE_FOLDER_ENTRYID = 0x67F00102;
inline constexpr ULONG PR_STANDIN_JUNK_ENTRYID = 0x67F10102;

inline constexpr char kStoreFileName[] = "store.props";
inline constexpr char kFolderFileName[] = "folder.props";

class MailStore : public std::enable_shared_from_this<MailStore> {
 public:
  // A new store folder `dir` (created, must not hold a store) with its root folder.
  static HRESULT Create(const std::filesystem::path& dir, std::u16string_view displayName,
                        bool isDefault, std::shared_ptr<MailStore>& store);
  // The store in `dir`; MAPI_E_NOT_FOUND when `dir` holds none, MAPI_E_CORRUPT_DATA for a
  // damaged descriptor.
  static HRESULT Open(const std::filesystem::path& dir, std::shared_ptr<MailStore>& store);

  MailStore(const MailStore&) = delete;
  MailStore& operator=(const MailStore&) = delete;
  ~MailStore();  // syncs the deferred saves

  const GUID& Guid() const { return m_guid; }
  const std::filesystem::path& Dir() const { return m_dir; }
  const GUID& RootFolder() const { return m_root; }
  Bytes EntryIdOf(EntryKind kind, const GUID& object) const;
  Bytes StoreEntryId() const { return EntryIdOf(EntryKind::Store, m_guid); }
  Bytes ProfileEntryId() const { return EntryIdOf(EntryKind::Profile, m_guid); }
  StoreNotifier& Notifier() { return m_notifier; }

  // Store properties (stored and computed: PR_ENTRYID, PR_STORE_ENTRYID, PR_RECORD_KEY, ...).
  PropertyMap StoreProps();
  // Changes the stored properties with `change` and writes the descriptor.
  HRESULT UpdateStoreProps(const std::function<void(PropertyMap&)>& change);

  // The store-wide name map, for callers that hold WithNames' lock only.
  const std::shared_ptr<NamedPropertyMap>& SharedNames() const { return m_names; }
  // Runs `use` on the name map under the store's lock, and writes the descriptor when the map
  // grew. Returns what `use` returns.
  HRESULT WithNames(const std::function<HRESULT(NamedPropertyMap&)>& use);

  // Folders.
  bool HasFolder(const GUID& folder);
  std::optional<GUID> ParentOf(const GUID& folder);
  std::vector<GUID> ChildFolders(const GUID& folder);
  // Whether FolderProps gives PR_CONTENT_COUNT, which lists the folder's message files: a caller
  // that does not need the count spares a look at every file of a large folder.
  enum class MessageCount { Included, Omitted };
  // Stored and computed properties (PR_ENTRYID, PR_PARENT_ENTRYID, PR_CONTENT_COUNT, ...).
  // PR_CONTENT_COUNT counts the message files without opening each one (a damaged file under a
  // store name is counted); ContentsRows(...).size() is the count of readable messages.
  PropertyMap FolderProps(const GUID& folder, MessageCount count = MessageCount::Included);
  HRESULT UpdateFolderProps(const GUID& folder, const std::function<void(PropertyMap&)>& change);
  // A child of `parent` named `name`. With `openIfExists` an existing child of that name
  // (compared without regard to case) is given back; without it, MAPI_E_COLLISION.
  HRESULT CreateFolder(const GUID& parent, std::u16string_view name, std::u16string_view comment,
                       std::u16string_view containerClass, bool openIfExists, GUID& folder);

  // Messages.
  // The messages of `folder`, oldest first. Files named like messages that are no regular files
  // (links, FIFOs, devices) are not listed but added to `unreadable` when given.
  std::vector<GUID> MessagesIn(const GUID& folder,
                               std::vector<std::filesystem::path>* unreadable = nullptr);
  // The folder holding `message`: remembered for recently used messages, else looked up on disk.
  std::optional<GUID> FolderOfMessage(const GUID& message);
  // The message's content with named ids in the store's ids. STG_E_FILENOTFOUND when gone. A copy
  // of the content read last is kept for the next load, so that opening the same unchanged
  // message once more (the object model's item over a message just opened through MAPI) takes
  // it instead of reading the file again; any other load lets it go.
  HRESULT LoadMessage(const GUID& message, const GUID& folder, MessageData& data);
  // When a saved message file is on the disk: before SaveMessage returns, or at the next
  // SyncDeferredSaves (many saves then share one disk flush). Either way the new file replaces
  // the old one in one rename, so a killed process leaves the old file or the new one, whole.
  enum class SaveSync { Now, Deferred };
  // Writes the message (store ids) as its file; raises fnevObjectCreated for a new file and
  // fnevObjectModified otherwise.
  HRESULT SaveMessage(const GUID& message, const GUID& folder, const MessageData& data,
                      SaveSync sync = SaveSync::Now);
  // The same, taking `data` (left empty): a large message is then not copied on the way.
  HRESULT SaveMessage(const GUID& message, const GUID& folder, MessageData&& data,
                      SaveSync sync = SaveSync::Now);
  // Puts on the disk every message file saved with SaveSync::Deferred since the last call,
  // wherever it was moved since, and the folder entries that changed with them. Deferred saves
  // beyond a few hundred are synced at once, and the rest when the store is closed.
  HRESULT SyncDeferredSaves();
  std::size_t DeferredSaveCount();
  // The properties a store computes for a message in `folder` with content `data`.
  PropertyMap ComputedMessageProps(const GUID& message, const GUID& folder,
                                   const MessageData& data);
  // One contents-table row per message of `folder` (stored values, long ones cut as a table
  // cuts them, plus the computed ones). Files that cannot be read as messages are left out, and
  // added to `unreadable` when given, so a caller can say which.
  std::vector<PropertyMap> ContentsRows(const GUID& folder,
                                        std::vector<std::filesystem::path>* unreadable = nullptr);
  // The contents-table row of one message of `folder`; false when it cannot be read (and its
  // file added to `unreadable` when given).
  bool ContentsRow(const GUID& folder, const GUID& message, PropertyMap& row,
                   std::vector<std::filesystem::path>* unreadable = nullptr);
  // Copies or moves `message` into `targetFolder` of `target` (this store or another), giving
  // the new id. Raises fnevObjectMoved (same store) or fnevObjectCreated / fnevObjectDeleted.
  HRESULT TransferMessage(const GUID& message, MailStore& target, const GUID& targetFolder,
                          bool move, GUID& newMessage);
  HRESULT DeleteMessage(const GUID& message);
  // Takes a copy of an outside .msg file into `folder` (checked to be a message file first; only
  // regular files, links to them followed). STG_E_FILENOTFOUND or STG_E_READFAULT when `file`
  // cannot be read, MAPI_E_CORRUPT_DATA when it is no message file, MAPI_E_NOT_FOUND when the
  // folder is gone, STG_E_MEDIUMFULL, STG_E_ACCESSDENIED or STG_E_WRITEFAULT when the store
  // cannot take it. The file layer's cause is in LastFileError (WholeFile.h).
  HRESULT ImportMessageFile(const std::filesystem::path& file, const GUID& folder, GUID& message);
  std::optional<std::filesystem::path> MessageFile(const GUID& message);

  // Contents-table rows are cached for repeated listings, at most `limit` of them (2,000 unless
  // set): a folder larger than that is read again rather than held whole.
  void SetRowCacheLimit(std::size_t limit);
  std::size_t CachedRowCount();
  // The folders of at most `limit` recently used messages are remembered (4,096 unless set); any
  // other message is looked for on the disk when it is opened.
  void SetFolderCacheLimit(std::size_t limit);
  std::size_t CachedFolderCount();

  // Adds the new message file of another store's transfer to the index, and raises created.
  void AdoptTransferred(const GUID& message, const GUID& folder);

 private:
  struct FolderRecord {
    GUID parent = GUID_NULL;
    std::filesystem::path dir;
    PropertyMap props;
  };
  struct Summary {
    std::filesystem::file_time_type written;
    std::uintmax_t size = 0;
    PropertyMap row;
  };
  explicit MailStore(std::filesystem::path dir) : m_dir(std::move(dir)) {}

  HRESULT LoadDescriptor();
  // For a store file that lost its record key: the store's id from an entry id it keeps of one of
  // its own folders, written back. False when it keeps none.
  bool RecoverIdentityLocked();
  HRESULT SaveDescriptorLocked();
  HRESULT ScanFolderLocked(const std::filesystem::path& dir, const GUID& parent);
  // Takes into the index the sub-folders of `parentDir` that another process made.
  void AdoptNewChildFoldersLocked(const std::filesystem::path& parentDir, const GUID& parent);
  void ListMessagesLocked(const GUID& folder, std::vector<GUID>* found,
                          std::vector<std::filesystem::path>* unreadable);
  // The folder whose directory holds the file of `message`, by looking on the disk.
  std::optional<GUID> FindMessageOnDiskLocked(const GUID& message);
  std::filesystem::path MessagePathLocked(const GUID& message, const GUID& folder) const;
  // Drops the cached row and the kept content of a message that changed or went.
  void ForgetCachedLocked(const std::string& stem);
  // Reads and translates the message file at `path`, without the kept content.
  HRESULT ReadMessageAt(const std::filesystem::path& path, MessageData& data);
  HRESULT TranslateFromFile(MessageData& data, const NamedPropertyMap& fileNames);
  HRESULT TranslateToFile(MessageData& data, NamedPropertyMap& fileNames);
  // The file ids TranslateToFile would give `data`'s named ids (filling `fileNames` the same way),
  // leaving `data` as it is; an id without a name is not among them.
  std::map<ULONG, ULONG> FileIdsOf(const MessageData& data, NamedPropertyMap& fileNames);
  // Puts a message's file in place with `write` (given the path and whether to sync it now) and
  // does what follows a save: the message's folder remembered, caches dropped, the event raised.
  HRESULT SaveMessageFile(const GUID& message, const GUID& folder, SaveSync sync,
                          const std::function<HRESULT(const std::filesystem::path&, bool)>& write);
  PropertyMap ComputedLocked(const GUID& message, const GUID& folder, const MessageData& data,
                             std::uintmax_t size);
  void PostEvent(ULONG eventType, ULONG objectType, Bytes id, Bytes parent, Bytes oldId = {},
                 Bytes oldParent = {});

  const std::filesystem::path m_dir;
  GUID m_guid = GUID_NULL;
  GUID m_root = GUID_NULL;
  std::mutex m_lock;  // guards everything below
  PropertyMap m_storeProps;
  std::shared_ptr<NamedPropertyMap> m_names = std::make_shared<NamedPropertyMap>();
  std::map<std::string, FolderRecord> m_folders;  // by GuidFileStem
  MessageFolderCache m_messageFolders;           // where recently used messages are
  GUID m_lastFoundFolder = GUID_NULL;            // where the disk last showed a message
  // Rows of the messages listed last, at most m_rowCacheLimit, the oldest going first; a saved,
  // moved or deleted message's row goes at once (its place in m_summaryOrder stays until then).
  std::size_t m_rowCacheLimit = 2000;
  std::map<std::string, Summary> m_summaries;  // message stem -> row cache
  std::deque<std::string> m_summaryOrder;      // stems in the order they were cached
  // The content LoadMessage read last, with the state of its file then.
  struct LoadedContent {
    std::string stem;
    std::filesystem::file_time_type written;
    std::uintmax_t size = 0;
    std::unique_ptr<MessageData> data;
  };
  LoadedContent m_lastLoaded;
  // Files saved with SaveSync::Deferred (message stem -> where the file is now) and the folders
  // whose entries changed since the last SyncDeferredSaves.
  std::map<std::string, std::filesystem::path> m_unsynced;
  std::set<std::filesystem::path> m_unsyncedFolders;
  StoreNotifier m_notifier;                    // last: its thread ends before the rest goes
};

}  // namespace platform::mapi
