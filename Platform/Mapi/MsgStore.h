// Stands in for an opened message store (IMsgStore) of the folder-based store: its properties
// (stored ones are settable, named ones in the store's ids), OpenEntry, GetReceiveFolder,
// GetIDsFromNames with MAPI_CREATE, and Advise/Unadvise on the store's notifier. Every
// IMsgStore opened on one store folder shares one MailStore, so a sink sees the changes made
// through any of them. Not provided: receive-folder tables, submission, new-mail notification.
#pragma once

#include <memory>

#include "Platform/Mapi/MailStore.h"
#include "Platform/Mapi/MapiStoreInterfaces.h"

namespace platform::mapi {

class MsgStore final : public ComObject<IMsgStore> {
 public:
  explicit MsgStore(std::shared_ptr<MailStore> store);

  HRESULT GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) override;
  HRESULT SaveChanges(ULONG flags) override;
  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) override;
  HRESULT GetPropList(ULONG flags, LPSPropTagArray* tags) override;
  HRESULT OpenProperty(ULONG tag, LPCIID iid, ULONG interfaceOptions, ULONG flags,
                       LPUNKNOWN* object) override;
  HRESULT SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) override;
  HRESULT DeleteProps(LPSPropTagArray tags, LPSPropProblemArray* problems) override;
  HRESULT CopyTo(ULONG excludedIidCount, LPCIID excludedIids, LPSPropTagArray excludedProps,
                 ULONG_PTR uiParam, LPMAPIPROGRESS progress, LPCIID iid, LPVOID target, ULONG flags,
                 LPSPropProblemArray* problems) override;
  HRESULT CopyProps(LPSPropTagArray includedProps, ULONG_PTR uiParam, LPMAPIPROGRESS progress,
                    LPCIID iid, LPVOID target, ULONG flags, LPSPropProblemArray* problems) override;
  HRESULT GetNamesFromIDs(LPSPropTagArray* tags, LPGUID propertySet, ULONG flags, ULONG* count,
                          LPMAPINAMEID** names) override;
  HRESULT GetIDsFromNames(ULONG count, LPMAPINAMEID* names, ULONG flags,
                          LPSPropTagArray* tags) override;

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

  const std::shared_ptr<MailStore>& Store() const { return m_store; }

 protected:
  bool Implements(REFIID iid) const override {
    return iid == IID_IMsgStore || iid == IID_IMAPIProp;
  }

 private:
  std::shared_ptr<MailStore> m_store;
};

// Byte equality of two entry ids; the two forms of a store's id are equal to each other.
bool SameEntryId(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace platform::mapi
