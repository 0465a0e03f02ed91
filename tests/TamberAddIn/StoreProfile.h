// A profile of three stores for the add-in's store, folder and selection tests, and a CConnect
// logged on to it the way OnConnection leaves it (MAPI session and "MAPI" namespace set):
//   "Archive"           mail store "Archive 2024" (not default): the usual folders, plus
//                       Inbox/Projects, a top-level "Spam" (an additional junk name in the
//                       options) with Spam/Week 1
//   "Calendars"         store "Internet Calendars" without mail: Calendar and Contacts only
//   "Personal Folders"  the default mail store "Personal Folders": the usual folders, plus
//                       Inbox/Projects and a top-level Projects (same names as elsewhere),
//                       Inbox/Spam (not top-level, so not junk), Inbox/"SYNC ISSUES",
//                       Junk E-mail/Caught/Older, Deleted Items/Old, Outbox/Queued, and top-level
//                       folders "Plain" (no container class), "Imap" (IPF.Imap) and "Special"
//                       (IPF.Note.Special)
// The session lists the stores in that order (by folder name).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Mapi/MapiSession.h"
#include "TamberAddIn/Connect.h"
#include "tests/Support/TestRoot.h"

namespace tamber::test {

class StoreProfile {
 public:
  StoreProfile();
  ~StoreProfile();

  // The stand-in's store objects behind the session, by display name.
  std::shared_ptr<platform::mapi::MailStore> Store(const std::u16string& displayName) const;
  // The folder at |path| ("Inbox/Projects") below the store's IPM subtree.
  GUID Folder(const std::u16string& storeName, const std::u16string& path) const;
  // Upper-case hex of the store's PR_STORE_ENTRYID and of the folder's PR_ENTRYID: a folder key.
  CString StoreIdText(const std::u16string& storeName) const;
  FOLDER_KEY Key(const std::u16string& storeName, const std::u16string& path) const;
  platform::mapi::Bytes FolderEntryId(const std::u16string& storeName,
                                      const std::u16string& path) const;
  platform::ComPtr<IMAPIFolder> OpenFolder(const std::u16string& storeName,
                                           const std::u16string& path) const;
  // Gives the folder at |path| the display name |name| (a folder can come to share its name
  // with a sibling this way, as a rename in another client leaves it).
  void Rename(const std::u16string& storeName, const std::u16string& path,
              const std::u16string& name) const;
  // The row of the store list that holds |storeName|.
  ULONG StoreRow(LPSRowSet stores, const std::u16string& storeName) const;

  // A new saved message in the folder with a subject and, when given, a delivery time.
  platform::ComPtr<IMessage> AddMessage(const std::u16string& storeName, const std::u16string& path,
                                        const std::u16string& subject,
                                        const FILETIME* deliveryTime = nullptr) const;
  // The subjects of the messages now in the folder.
  std::vector<std::u16string> Subjects(const std::u16string& storeName,
                                       const std::u16string& path) const;

  TestRoot root;
  std::filesystem::path profile;
  platform::ComPtr<platform::mapi::MapiSession> session;
  platform::ComPtr<CConnect> connect;
};

// A store opened by name through the add-in (caching off), its IPM subtree and the subtree's
// sub-folder list, each freed through the add-in at the end.
struct OpenedSubtree {
  OpenedSubtree(CConnect& connect, const char16_t* storeName);
  ~OpenedSubtree();
  OpenedSubtree(const OpenedSubtree&) = delete;
  OpenedSubtree& operator=(const OpenedSubtree&) = delete;

  CConnect& connect;
  IMsgStore* store = nullptr;
  IMAPIFolder* subtree = nullptr;
  LPSRowSet top = nullptr;
};

// A FILETIME from its 64-bit count.
FILETIME FileTimeOf(ULONGLONG value);

}  // namespace tamber::test
