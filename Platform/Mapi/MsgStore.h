// Stands in for an opened message store (IMsgStore) of the folder-based store: its properties
// (stored ones are settable, named ones in the store's ids), OpenEntry, GetReceiveFolder,
// GetIDsFromNames with MAPI_CREATE, and Advise/Unadvise on the store's notifier. Every
// IMsgStore opened on one store folder shares one MailStore, so a sink sees the changes made
// through any of them. Not provided: receive-folder tables, submission, new-mail notification.
#pragma once

#include <memory>

#include "Platform/Mapi/StorePropObject.h"

namespace platform::mapi {

class MsgStore final : public StorePropObject<IMsgStore> {
 public:
  explicit MsgStore(std::shared_ptr<MailStore> store);

  HRESULT SaveChanges(ULONG flags) override;
  HRESULT OpenProperty(ULONG tag, LPCIID iid, ULONG interfaceOptions, ULONG flags,
                       LPUNKNOWN* object) override;

  HRESULT Advise(ULONG entryIdSize, LPENTRYID entryId, ULONG eventMask, LPMAPIADVISESINK sink,
                 ULONG_PTR* connection) override;
  HRESULT Unadvise(ULONG_PTR connection) override;
  HRESULT CompareEntryIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2, ULONG flags,
                          ULONG* result) override;
  HRESULT OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID iid, ULONG flags,
                    ULONG* objectType, LPUNKNOWN* object) override;
  HRESULT SetReceiveFolder(LPWSTR messageClass, ULONG flags, ULONG entryIdSize,
                           LPENTRYID entryId) override;
  HRESULT GetReceiveFolder(LPWSTR messageClass, ULONG flags, ULONG* entryIdSize, LPENTRYID* entryId,
                           LPWSTR* explicitClass) override;
  HRESULT GetReceiveFolderTable(ULONG flags, LPMAPITABLE* table) override;
  HRESULT StoreLogoff(ULONG* flags) override;
  HRESULT NotifyNewMail(LPNOTIFICATION notification) override;

 protected:
  bool Implements(REFIID iid) const override {
    return iid == IID_IMsgStore || iid == IID_IMAPIProp;
  }
  PropertyMap CurrentProps(LPSPropTagArray tags) override;
  HRESULT UpdateProps(const std::function<void(PropertyMap&)>& change) override;
  bool IsComputed(ULONG id) const override;
};

// Byte equality of two entry ids; the two forms of a store's id are equal to each other.
bool SameEntryId(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace platform::mapi
