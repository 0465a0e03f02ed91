// Stands in for a message of a message store (IMessage opened from a folder or store): the
// message file's content through the message-on-storage object (MessageOnStorage), with named
// ids in the store's ids, plus the properties a store computes (PR_ENTRYID, PR_PARENT_ENTRYID,
// PR_STORE_ENTRYID, PR_RECORD_KEY, PR_MESSAGE_SIZE, PR_ACCESS, PR_HASATTACH, PR_DISPLAY_TO/CC/BCC
// from the recipients, and, asked for by tag, PR_HTML made from a plain-text-only body).
// SaveChanges replaces the file atomically; unsaved changes vanish on release. The computed
// properties cannot be set (they are dropped from SetProps). Name look-ups go through the
// store's lock, so messages of one store may be used from several threads (one message by one
// thread at a time). Attachments opened from the message use the store's name map directly.
#pragma once

#include <memory>

#include "Platform/Mapi/MailStore.h"
#include "Platform/Mapi/MapiStoreInterfaces.h"
#include "Platform/Mapi/MessageOnStorage.h"

namespace platform::mapi {

class StoreMessage final : public ComObject<IMessage> {
 public:
  // An existing message. STG_E_FILENOTFOUND when its file is gone.
  static HRESULT Open(std::shared_ptr<MailStore> store, const GUID& message, const GUID& folder,
                      bool writable, IMessage** result);
  // A new message of `folder`; its file appears at the first SaveChanges.
  static HRESULT Create(std::shared_ptr<MailStore> store, const GUID& folder, IMessage** result);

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
  HRESULT GetAttachmentTable(ULONG flags, LPMAPITABLE* table) override;
  HRESULT OpenAttach(ULONG attachmentNumber, LPCIID iid, ULONG flags,
                     LPATTACH* attachment) override;
  HRESULT CreateAttach(LPCIID iid, ULONG flags, ULONG* attachmentNumber,
                       LPATTACH* attachment) override;
  HRESULT DeleteAttach(ULONG attachmentNumber, ULONG_PTR uiParam, LPMAPIPROGRESS progress,
                       ULONG flags) override;
  HRESULT GetRecipientTable(ULONG flags, LPMAPITABLE* table) override;
  HRESULT ModifyRecipients(ULONG flags, LPADRLIST recipients) override;
  HRESULT SubmitMessage(ULONG flags) override;
  HRESULT SetReadFlag(ULONG flags) override;

  const GUID& Id() const { return m_message; }
  const GUID& Folder() const { return m_folder; }

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IMessage || iid == IID_IMAPIProp; }

 private:
  StoreMessage(std::shared_ptr<MailStore> store, const GUID& message, const GUID& folder,
               MessageData data, bool writable);
  PropertyMap MergedProps(bool withBestBody);

  std::shared_ptr<MailStore> m_store;
  GUID m_message;
  GUID m_folder;
  ComPtr<MessageOnStorage> m_inner;
};

// True for the ids the store computes for a message (they are never stored in its file).
bool IsStoreComputedId(ULONG id);

// The HTML (UTF-8) a store offers for a message whose file has only plain text: the text escaped
// and kept as it is laid out.
std::string HtmlOfText(std::u16string_view text);

}  // namespace platform::mapi
