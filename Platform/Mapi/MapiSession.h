// Stands in for an Extended MAPI session over a profile (IMAPISession, from MAPILogonEx): a
// profile is a folder whose sub-folders holding a "store.props" are its message stores
// (MailStore.h). The session lists them in the message-store table (PR_ENTRYID,
// PR_STORE_ENTRYID, PR_DISPLAY_NAME_W, PR_DEFAULT_STORE, PR_IPM_SUBTREE_ENTRYID, PR_RECORD_KEY,
// PR_MDB_PROVIDER), opens them by either form of their entry id, opens any folder or message by
// its entry id, and compares entry ids. Stores are loaded at logon; a store added to the folder
// later is seen by the next session. Not provided: address book, profile sections, forms,
// session-wide notifications (Advise answers MAPI_E_NO_SUPPORT; stores have their own).
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "Platform/Mapi/MailStore.h"
#include "Platform/Mapi/MapiStoreInterfaces.h"

namespace platform::mapi {

class MapiSession final : public ComObject<IMAPISession> {
 public:
  // Loads every store of `profile`. A store folder whose descriptor cannot be read is left out.
  static HRESULT Logon(const std::filesystem::path& profile, IMAPISession** session);

  HRESULT GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) override;
  HRESULT GetMsgStoresTable(ULONG flags, LPMAPITABLE* table) override;
  HRESULT OpenMsgStore(ULONG_PTR uiParam, ULONG entryIdSize, LPENTRYID entryId, LPCIID iid,
                       ULONG flags, LPMDB* store) override;
  HRESULT OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID iid, ULONG flags,
                    ULONG* objectType, LPUNKNOWN* object) override;
  HRESULT CompareEntryIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2, ULONG flags,
                          ULONG* result) override;
  HRESULT Advise(ULONG entryIdSize, LPENTRYID entryId, ULONG eventMask, LPMAPIADVISESINK sink,
                 ULONG_PTR* connection) override;
  HRESULT Unadvise(ULONG_PTR connection) override;
  HRESULT Logoff(ULONG_PTR uiParam, ULONG flags, ULONG reserved) override;

  const std::vector<std::shared_ptr<MailStore>>& Stores() const { return m_stores; }
  // The store an entry id belongs to, null when none of this session.
  std::shared_ptr<MailStore> StoreOf(std::span<const std::uint8_t> entryId) const;
  std::shared_ptr<MailStore> DefaultStore() const;

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IMAPISession; }

 private:
  std::vector<std::shared_ptr<MailStore>> m_stores;
};

// The profile a user works in when no other is named: "$XDG_DATA_HOME/tamber-mailhost/Profile"
// (under TAMBER_ROOT when that is set).
std::filesystem::path DefaultProfileDir();

// A new profile folder with one default store named `storeName` holding the usual folders:
// Inbox (the receive folder), Sent Items, Deleted Items, Outbox, Drafts, "Junk E-mail",
// Calendar, Contacts and "Sync Issues", all private (0700/0600). The profile is built beside its
// place and renamed into it, so it appears whole or not at all. MAPI_E_COLLISION when `profile`
// already has a store, STG_E_FILEALREADYEXISTS when it is something else that is not an empty
// folder, otherwise a storage error (StorageErrorOf) with the cause in LastFileError.
HRESULT CreateMailProfile(const std::filesystem::path& profile, std::u16string_view storeName);

}  // namespace platform::mapi
