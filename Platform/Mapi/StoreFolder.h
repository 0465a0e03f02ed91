// Stands in for a folder of a message store (IMAPIFolder): its descriptor's properties and the
// computed ones (PR_ENTRYID, PR_PARENT_ENTRYID, PR_CONTENT_COUNT, PR_SUBFOLDERS, ...), contents
// and hierarchy tables (StoreTable snapshots; CONVENIENT_DEPTH gives every folder below with
// PR_DEPTH), OpenEntry of the store's folders and messages, CreateMessage, CreateFolder (with
// OPEN_IF_EXISTS), CopyMessages (with MESSAGE_MOVE, to a folder of any store of the session)
// and DeleteMessages. Not provided: search criteria, folder copy and deletion, EmptyFolder,
// message status, associated contents (MAPI_E_NO_SUPPORT).
#pragma once

#include <memory>

#include "Platform/Mapi/StorePropObject.h"

namespace platform::mapi {

class StoreFolder final : public StorePropObject<IMAPIFolder> {
 public:
  StoreFolder(std::shared_ptr<MailStore> store, const GUID& folder, bool writable);

  HRESULT SaveChanges(ULONG flags) override;
  HRESULT OpenProperty(ULONG tag, LPCIID iid, ULONG interfaceOptions, ULONG flags,
                       LPUNKNOWN* object) override;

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

 protected:
  bool Implements(REFIID iid) const override {
    return iid == IID_IMAPIFolder || iid == IID_IMAPIContainer || iid == IID_IMAPIProp;
  }
  PropertyMap CurrentProps(LPSPropTagArray tags) override;
  HRESULT UpdateProps(const std::function<void(PropertyMap&)>& change) override;
  bool IsComputed(ULONG id) const override;

 private:
  // Runs `action` on each listed message that is in this folder. A message listed but not here,
  // or gone (MAPI_E_NOT_FOUND), makes the answer MAPI_W_PARTIAL_COMPLETION; another failure ends
  // the walk with it.
  HRESULT ForEachMessageHere(LPENTRYLIST messages,
                             const std::function<HRESULT(const GUID&)>& action);

  GUID m_folder;
};

// Opens what `entryId` names in `store`: the root folder for an empty id or an id of the store
// itself, a folder (writable unless `flags` asks for nothing but reading), or a message (always
// writable: the flags are not looked at for messages).
// MAPI_E_INVALID_ENTRYID for an id of another store or of no kind known here, MAPI_E_NOT_FOUND
// for an object that is gone.
HRESULT OpenStoreEntry(const std::shared_ptr<MailStore>& store, ULONG entryIdSize,
                       LPENTRYID entryId, ULONG flags, ULONG* objectType, LPUNKNOWN* object);

}  // namespace platform::mapi
