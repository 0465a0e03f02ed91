/*
 * Builds a mail profile on disk, logs a session on to it, fills two of its stores with folders and
 * hands the session to a CConnect. The lookups build on each other: a display name leads to a
 * store, a path walked from its root leads to a folder GUID, and that gives entry identifiers,
 * keys and opened MAPI objects. They all go through session, so it must be set before the first of
 * them runs. Lookups that fail record a test failure and return a null or default value.
 */
#include "tests/TamberAddIn/StoreProfile.h"

#include <gtest/gtest.h>

#include "Platform/Mapi/MapiFaults.h"
#include "Platform/Mapi/ProfileStores.h"
#include "Platform/Outlook/NameSpace.h"

namespace tamber::test {
namespace mapi = platform::mapi;

namespace {

// Paths are created in the order given, and a parent is looked up by path, so it must be a usual
// folder or stand earlier in the list: "Junk E-mail/Caught" comes before "Junk
// E-mail/Caught/Older".
void AddFolders(const std::shared_ptr<mapi::MailStore>& store,
                std::initializer_list<std::pair<const char16_t*, const char16_t*>> folders,
                const StoreProfile& profile, const std::u16string& storeName) {
  for (const auto& [path, containerClass] : folders) {
    std::u16string text = path;
    auto slash = text.rfind(u'/');
    GUID parent = slash == std::u16string::npos ? store->RootFolder()
                                                : profile.Folder(storeName, text.substr(0, slash));
    GUID created;
    // Without a slash, slash is npos and slash + 1 wraps to 0, so "Plain" is used whole; for
    // "Inbox/Projects" the name starts at 6. A failed ASSERT leaves only this helper, and the
    // constructor goes on.
    ASSERT_EQ(
        store->CreateFolder(parent, text.substr(slash + 1), u"", containerClass, false, created),
        S_OK);
  }
}

}  // namespace

// Each step needs the result of the one before, so after a failure the later members stay null and
// the destructor skips them.
OpenedSubtree::OpenedSubtree(CConnect& connectTo, const char16_t* storeName) : connect(connectTo) {
  store = connect.GetMsgStoreByName(storeName);
  if (store) subtree = connect.GetPSTSubtreeFolder(store);
  if (subtree) top = connect.GetSubFoldersSet(subtree);
}

// Freed in reverse order of opening: the list, then the folder it was read from, then the store.
OpenedSubtree::~OpenedSubtree() {
  if (top) connect.FreeSubFoldersSet(top);
  if (subtree) connect.FreePSTSubtreeFolder(subtree);
  if (store) connect.FreeMsgStore(store, TRUE);
}

// Splits the count into its 32-bit halves: 0x100000002 gives a low part of 2 and a high part of 1.
FILETIME FileTimeOf(ULONGLONG value) {
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

// Checks use EXPECT because gtest's ASSERT macros return from the function, which a constructor
// does not allow. Faults set by an earlier test are cleared first, or they could hit the set-up
// itself.
StoreProfile::StoreProfile() {
  mapi::MapiFaults::Reset();
  profile = root.path() / "profile";
  EXPECT_EQ(mapi::CreateMailProfile(profile, u"Personal Folders"), S_OK);
  EXPECT_EQ(mapi::AddMailStore(profile, "Archive", u"Archive 2024", false), S_OK);
  EXPECT_EQ(mapi::AddNonMailStore(profile, "Calendars", u"Internet Calendars"), S_OK);
  IMAPISession* raw = nullptr;
  EXPECT_EQ(mapi::MapiSession::Logon(profile, &raw), S_OK);
  // The cast to the concrete class gives access to Stores(), which IMAPISession does not offer.
  // The pointer takes over the reference that Logon returned.
  session = platform::ComPtr<mapi::MapiSession>(static_cast<mapi::MapiSession*>(raw));

  // This can run only now: AddFolders finds stores and parents through this object's session.
  AddFolders(Store(u"Personal Folders"),
             {{u"Inbox/Projects", u"IPF.Note"},
              {u"Projects", u"IPF.Note"},
              {u"Inbox/Spam", u"IPF.Note"},
              {u"Inbox/SYNC ISSUES", u"IPF.Note"},
              {u"Junk E-mail/Caught", u"IPF.Note"},
              {u"Junk E-mail/Caught/Older", u"IPF.Note"},
              {u"Deleted Items/Old", u"IPF.Note"},
              {u"Outbox/Queued", u"IPF.Note"},
              {u"Plain", u""},
              {u"Imap", u"IPF.Imap"},
              {u"Special", u"IPF.Note.Special"}},
             *this, u"Personal Folders");
  AddFolders(Store(u"Archive 2024"),
             {{u"Inbox/Projects", u"IPF.Note"}, {u"Spam", u"IPF.Note"}, {u"Spam/Week 1", u""}},
             *this, u"Archive 2024");

  connect = platform::ComPtr<CConnect>(new CConnect());
  // Share takes a reference of its own, so connect and this fixture each hold the session and
  // release it separately.
  connect->m_pMapiSession = platform::ComPtr<IMAPISession>::Share(session.get());
  connect->m_pMapi = platform::MakeCom<platform::outlook::NameSpace>(
      session, std::make_shared<platform::outlook::ItemActionLog>());
  COptions::JunkNameSet junkNames;
  junkNames.insert(CString(u"Spam"));
  connect->m_Options.SetAdditionalJunks(junkNames);
}

// Faults are cleared before anything is released, so that one left by the test cannot disturb the
// teardown. The add-in goes before the session it uses, and both go before root, which holds the
// profile and is destroyed with the members afterwards.
StoreProfile::~StoreProfile() {
  mapi::MapiFaults::Reset();
  connect.Reset();
  session.Reset();
}

// The name must match exactly, case included. An unknown name records a failure and gives nullptr.
std::shared_ptr<mapi::MailStore> StoreProfile::Store(const std::u16string& displayName) const {
  for (const auto& store : session->Stores()) {
    if (mapi::UnicodeOf(store->StoreProps()[PROP_ID(PR_DISPLAY_NAME_W)]) == displayName)
      return store;
  }
  ADD_FAILURE() << "no store of that name";
  return nullptr;
}

// Walks down one name at a time. For "Inbox/Projects" the first round takes 0 to 5, the second 6
// to 14, and start = 15 then ends the loop. An empty path does not mean the root: it runs one
// round looking for a child with an empty name. Where siblings share a name, the first one listed
// wins.
GUID StoreProfile::Folder(const std::u16string& storeName, const std::u16string& path) const {
  auto store = Store(storeName);
  GUID folder = store->RootFolder();
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'/', start);
    if (end == std::u16string::npos) end = path.size();
    std::u16string name = path.substr(start, end - start);
    bool found = false;
    for (const GUID& child : store->ChildFolders(folder)) {
      if (mapi::UnicodeOf(store->FolderProps(child)[PROP_ID(PR_DISPLAY_NAME_W)]) == name) {
        folder = child;
        found = true;
        break;
      }
    }
    if (!found) {
      ADD_FAILURE() << "no folder at that path";
      return GUID_NULL;
    }
    start = end + 1;
  }
  return folder;
}

CString StoreProfile::StoreIdText(const std::u16string& storeName) const {
  return CString(mapi::HexText(Store(storeName)->StoreEntryId()));
}

mapi::Bytes StoreProfile::FolderEntryId(const std::u16string& storeName,
                                        const std::u16string& path) const {
  return Store(storeName)->EntryIdOf(mapi::EntryKind::Folder, Folder(storeName, path));
}

FOLDER_KEY StoreProfile::Key(const std::u16string& storeName, const std::u16string& path) const {
  return {StoreIdText(storeName), CString(mapi::HexText(FolderEntryId(storeName, path)))};
}

platform::ComPtr<IMAPIFolder> StoreProfile::OpenFolder(const std::u16string& storeName,
                                                       const std::u16string& path) const {
  mapi::Bytes id = FolderEntryId(storeName, path);
  platform::ComPtr<IUnknown> object;
  ULONG type = 0;
  EXPECT_EQ(
      session->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()),
                         nullptr, MAPI_BEST_ACCESS, &type, object.Out()),
      S_OK);
  // QueryInterface adds a reference for the caller, which the returned pointer takes over; the one
  // from OpenEntry is released with object.
  IMAPIFolder* folder = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_IMAPIFolder, reinterpret_cast<void**>(&folder)), S_OK);
  return platform::ComPtr<IMAPIFolder>(folder);
}

void StoreProfile::Rename(const std::u16string& storeName, const std::u16string& path,
                          const std::u16string& name) const {
  // Writes the property straight into the store instead of through an opened folder. The path is
  // resolved before the change; afterwards the folder answers only to its new name.
  EXPECT_EQ(Store(storeName)->UpdateFolderProps(Folder(storeName, path),
                                                [&](mapi::PropertyMap& props) {
                                                  props[PROP_ID(PR_DISPLAY_NAME_W)] =
                                                      mapi::MakeUnicode(PR_DISPLAY_NAME_W, name);
                                                }),
            S_OK);
}

ULONG StoreProfile::StoreRow(LPSRowSet stores, const std::u16string& storeName) const {
  for (ULONG row = 0; row < stores->cRows; ++row) {
    // Relies on the display name being the fourth column of the add-in's store list. The tag check
    // skips a row where that column holds something else, such as an error value.
    const SPropValue& name = stores->aRow[row].lpProps[3];
    if (name.ulPropTag == PR_DISPLAY_NAME_W && storeName == name.Value.lpszW) return row;
  }
  ADD_FAILURE() << "store not listed";
  return 0;
}

platform::ComPtr<IMessage> StoreProfile::AddMessage(const std::u16string& storeName,
                                                    const std::u16string& path,
                                                    const std::u16string& subject,
                                                    const FILETIME* deliveryTime) const {
  auto folder = OpenFolder(storeName, path);
  platform::ComPtr<IMessage> message;
  EXPECT_EQ(folder->CreateMessage(nullptr, 0, message.Out()), S_OK);
  // Writable copies, since lpszW is not a pointer to const; they must live until SetProps returns.
  // Growing the vector below does no harm, because the values point at these strings and not into
  // the vector.
  std::u16string messageClass = u"IPM.Note", subjectText = subject;
  std::vector<SPropValue> values(2);
  values[0].ulPropTag = PR_MESSAGE_CLASS_W;
  values[0].Value.lpszW = messageClass.data();
  values[1].ulPropTag = PR_SUBJECT_W;
  values[1].Value.lpszW = subjectText.data();
  if (deliveryTime) {
    SPropValue time{};
    time.ulPropTag = PR_MESSAGE_DELIVERY_TIME;
    time.Value.ft = *deliveryTime;
    values.push_back(time);
  }
  EXPECT_EQ(message->SetProps(static_cast<ULONG>(values.size()), values.data(), nullptr), S_OK);
  // KEEP_OPEN_READWRITE keeps the message usable after saving, so the caller can go on changing
  // the one returned.
  EXPECT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  return message;
}

std::vector<std::u16string> StoreProfile::Subjects(const std::u16string& storeName,
                                                   const std::u16string& path) const {
  std::vector<std::u16string> subjects;
  for (auto& row : Store(storeName)->ContentsRows(Folder(storeName, path)))
    subjects.push_back(mapi::UnicodeOf(row[PROP_ID(PR_SUBJECT_W)]));
  return subjects;
}

}  // namespace tamber::test
