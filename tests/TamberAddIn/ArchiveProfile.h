// A mail profile of the stand-in store with an add-in object wired to it the way connection
// wires it (session, namespace, special-folder sets, archive folder), for tests of the archiving
// run: adding folders and mail, running, and reading back rows, index hits and stamps.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Mapi/MailStore.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Outlook/Application.h"
#include "TamberAddIn/Connect.h"
#include "tests/Support/TestRoot.h"
#include "tests/TamberAddIn/ArchiveReadBack.h"

namespace tamber::test {

class ArchiveProfile {
 public:
  // With |sharedArchive|, the add-in archives into that folder (another profile's archive, as
  // for two mail profiles of one user); else into a folder of its own.
  explicit ArchiveProfile(const std::filesystem::path& sharedArchive = {});
  ~ArchiveProfile();

  // Folder by display name under |parent| (the store's top folder when null).
  GUID Folder(const std::u16string& name, const GUID* parent = nullptr);
  GUID AddFolder(const GUID& parent, const std::u16string& name);
  // A message with the class, subject and body (bodyBytes of text when given) delivered at
  // |deliveryTime| (FILETIME; 0 for a fixed date in 2024).
  GUID AddMail(const GUID& folder, const std::u16string& subject, const std::u16string& body,
               const std::u16string& messageClass = u"IPM.Note", ULONGLONG deliveryTime = 0);
  platform::ComPtr<IMAPIFolder> OpenFolder(const GUID& folder);
  platform::ComPtr<IMessage> OpenMessage(const GUID& message);
  // The subject of every message in |folder|, with its id, in the store's order.
  std::vector<std::pair<std::u16string, GUID>> Messages(const GUID& folder);

  // Every row of every numbered database of the archive.
  std::vector<ArchivedRow> Rows() const;
  // DB.ROW texts of the index hits for |query|.
  std::vector<std::u16string> Search(const char16_t* query) const;
  // The two stamps of a message as saved ("" when absent).
  std::u16string GuidStamp(const GUID& message);
  std::u16string InfoStamp(const GUID& message);
  // The run's steps before one store's walk (index writer, store, identifier and key, newest
  // database), for tests that drive the walk or the batch writer themselves; the identifier.
  CString BeginStoreWalk();
  void EndStoreWalk();
  // A run killed while its batches were in flight, each batch the messages of one folder,
  // written as far as |cut|; |finished| of its originals were already stamped, moved or deleted
  // as the options say. The originals are let go unsaved and the journals stay, as the kill
  // leaves them. kRowsJournal: killed after the "rows" journal, before the rows' commit.
  enum class CutAfter { kRowsJournal, kRows, kIndex };
  struct CutBatch {
    GUID folder{};
    CutAfter cut = CutAfter::kIndex;
    size_t finished = 0;
  };
  void CutOffRun(const std::vector<CutBatch>& batches);
  // Text that compression cannot shrink much: |words| pseudo-random words from |seed|.
  static std::u16string RandomText(int words, unsigned seed);
  // Sets one custom option in the add-in's option set through its file (size limit and such).
  void SetCustomOption(const std::u16string& element, const std::u16string& value);

  TestRoot root;
  std::filesystem::path profile;
  std::filesystem::path archive;
  platform::ComPtr<platform::outlook::Application> application;
  platform::ComPtr<platform::mapi::MapiSession> session;
  std::shared_ptr<platform::mapi::MailStore> store;
  platform::ComPtr<CConnect> connect;

 private:
  std::u16string Stamp(const GUID& message, const char16_t* name);
  LPSRowSet m_stores = nullptr;
  IMsgStore* m_walkStore = nullptr;
};

}  // namespace tamber::test
