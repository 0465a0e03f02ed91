// Stands in for a folder of a message store (IMAPIFolder): its descriptor's properties and the
// computed ones (PR_ENTRYID, PR_PARENT_ENTRYID, PR_CONTENT_COUNT, PR_SUBFOLDERS, ...), contents
// and hierarchy tables (StoreTable snapshots; CONVENIENT_DEPTH gives every folder below with
// PR_DEPTH), OpenEntry of the store's folders and messages, CreateMessage, CreateFolder (with
// OPEN_IF_EXISTS), CopyMessages (with MESSAGE_MOVE, to a folder of any store of the session)
// and DeleteMessages. Not provided: search criteria, folder copy and deletion, EmptyFolder,
// message status, associated contents (MAPI_E_NO_SUPPORT).
#pragma once

#include <memory>

#include "Platform/Mapi/MailStore.h"
#include "Platform/Mapi/MapiStoreInterfaces.h"

namespace platform::mapi {

class StoreFolder final : public ComObject<IMAPIFolder> {
 public:
  StoreFolder(std::shared_ptr<MailStore> store, const GUID& folder, bool writable);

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

  HRESULT GetContentsTable(ULONG flags, LPMAPITABLE* table) override;
  HRESULT GetHierarchyTable(ULONG flags, LPMAPITABLE* table) override;
  HRESULT OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID iid, ULONG flags,
                    ULONG* objectType, LPUNKNOWN* object) override;
  HRESULT SetSearchCriteria(LPSRestriction restriction, LPENTRYLIST containers,
                            ULONG flags) override;
  HRESULT GetSearchCriteria(ULONG flags, LPSRestriction* restriction, LPENTRYLIST* containers,
                            ULONG* state) override;

  HRESULT CreateMessage(LPCIID iid, ULONG flags, LPMESSAGE* message) override;
  HRESULT CopyMessages(LPENTRYLIST messages, LPCIID iid, LPVOID destination, ULONG_PTR uiParam,
                       LPMAPIPROGRESS progress, ULONG flags) override;
  HRESULT DeleteMessages(LPENTRYLIST messages, ULONG_PTR uiParam, LPMAPIPROGRESS progress,
                         ULONG flags) override;
  HRESULT CreateFolder(ULONG folderType, LPWSTR name, LPWSTR comment, LPCIID iid, ULONG flags,
                       IMAPIFolder** folder) override;
  HRESULT CopyFolder(ULONG entryIdSize, LPENTRYID entryId, LPCIID iid, LPVOID destination,
                     LPWSTR newName, ULONG_PTR uiParam, LPMAPIPROGRESS progress,
                     ULONG flags) override;
  HRESULT DeleteFolder(ULONG entryIdSize, LPENTRYID entryId, ULONG_PTR uiParam,
                       LPMAPIPROGRESS progress, ULONG flags) override;
  HRESULT SetReadFlags(LPENTRYLIST messages, ULONG_PTR uiParam, LPMAPIPROGRESS progress,
                       ULONG flags) override;
  HRESULT GetMessageStatus(ULONG entryIdSize, LPENTRYID entryId, ULONG flags,
                           ULONG* status) override;
  HRESULT SetMessageStatus(ULONG entryIdSize, LPENTRYID entryId, ULONG newStatus, ULONG mask,
                           ULONG* oldStatus) override;
  HRESULT SaveContentsSort(LPSSortOrderSet sortOrder, ULONG flags) override;
  HRESULT EmptyFolder(ULONG_PTR uiParam, LPMAPIPROGRESS progress, ULONG flags) override;

  const GUID& Id() const { return m_folder; }
  const std::shared_ptr<MailStore>& Store() const { return m_store; }

 protected:
  bool Implements(REFIID iid) const override {
    return iid == IID_IMAPIFolder || iid == IID_IMAPIContainer || iid == IID_IMAPIProp;
  }

 private:
  std::shared_ptr<MailStore> m_store;
  GUID m_folder;
  bool m_writable;
};

// Opens what `entryId` names in `store`: the root folder for an empty id or an id of the store
// itself, a folder (writable unless `flags` asks for nothing but reading), or a message (always
// writable: the flags are not looked at for messages).
// MAPI_E_INVALID_ENTRYID for an id of another store or of no kind known here, MAPI_E_NOT_FOUND
// for an object that is gone.
HRESULT OpenStoreEntry(const std::shared_ptr<MailStore>& store, ULONG entryIdSize,
                       LPENTRYID entryId, ULONG flags, ULONG* objectType, LPUNKNOWN* object);

}  // namespace platform::mapi
