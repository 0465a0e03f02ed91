// Stands in for the mail client's folder object (MAPIFolder) over a folder of the folder-based
// store: EntryID and StoreID (upper-case hex of PR_ENTRYID and of the store's PR_STORE_ENTRYID),
// Name, and DefaultItemType from the container class ("IPF.Note", "IPF.Imap" or none: mail
// items; "IPF.Appointment": appointments; ...). Not provided: Items, Folders, views, moving.
#pragma once

#include <memory>
#include <string>

#include "Platform/Com/Unknown.h"
#include "Platform/Mapi/MailStore.h"
#include "Platform/Outlook/OutlookConstants.h"

namespace platform::outlook {

class MAPIFolder final : public ComObject<IUnknown> {
 public:
  MAPIFolder(std::shared_ptr<mapi::MailStore> store, const GUID& folder);

  std::u16string GetEntryID() const;
  std::u16string GetStoreID() const;
  std::u16string GetName();
  OlItemType GetDefaultItemType();

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_MAPIFolder; }

 private:
  std::shared_ptr<mapi::MailStore> m_store;
  GUID m_folder;
};

}  // namespace platform::outlook
