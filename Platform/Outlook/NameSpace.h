// Stands in for the mail client's "MAPI" namespace (_NameSpace) over an Extended MAPI session of
// the folder-based store (Platform/Mapi/MapiSession.h): the session itself (MAPIOBJECT), the
// default folders of the default store (GetDefaultFolder, including the junk folder,
// olFolderJunk), folders and items by the hex text of their entry id, optionally within the store
// whose PR_STORE_ENTRYID has the given hex text (GetFolderFromID, GetItemFromID). A store's own
// entry id given to GetFolderFromID names its top folder, as the mail client answers it. Failures
// throw _com_error (Platform/Com/ComError.h): MAPI_E_INVALID_ENTRYID for a text that is not an
// entry id of this profile's kind, MAPI_E_NOT_FOUND for a folder, item or store that is not
// there, E_INVALIDARG for a default-folder kind the store does not keep.
// Not provided: address lists, recipients, shared folders, PickFolder, Logon/Logoff.
#pragma once

#include <memory>
#include <string>

#include "Platform/Mapi/MapiSession.h"
#include "Platform/Outlook/ItemActionLog.h"
#include "Platform/Outlook/MAPIFolder.h"
#include "Platform/Outlook/OutlookConstants.h"

namespace platform::outlook {

class NameSpace final : public ComObject<IUnknown> {
 public:
  NameSpace(ComPtr<mapi::MapiSession> session, std::shared_ptr<ItemActionLog> log);

  std::u16string GetType() const { return u"MAPI"; }
  // The session (a new reference); query it for IID_IMAPISession.
  ComPtr<IUnknown> GetMAPIOBJECT() const;
  ComPtr<MAPIFolder> GetDefaultFolder(OlDefaultFolders kind);
  ComPtr<MAPIFolder> GetFolderFromID(std::u16string_view entryId, std::u16string_view storeId = {});
  // The item (query it for IID__MailItem, or use AsMailItem).
  ComPtr<IUnknown> GetItemFromID(std::u16string_view entryId, std::u16string_view storeId = {});

 protected:
  bool Implements(REFIID iid) const override { return iid == IID__NameSpace; }

 private:
  // The decoded entry id and its store, checked against the optional store id text.
  std::pair<mapi::StoreEntryId, std::shared_ptr<mapi::MailStore>> Resolve(
      std::u16string_view entryId, std::u16string_view storeId);

  ComPtr<mapi::MapiSession> m_session;
  std::shared_ptr<ItemActionLog> m_log;
};

}  // namespace platform::outlook
