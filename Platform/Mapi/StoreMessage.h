// Stands in for a message of a message store (IMessage opened from a folder or store): a message
// on storage (MessageOnStorage) over the message file's content, with named ids in the store's
// ids and the property calls of the store's objects (StorePropObject), plus the properties a store
// computes (PR_ENTRYID, PR_PARENT_ENTRYID, PR_STORE_ENTRYID, PR_RECORD_KEY, PR_MESSAGE_SIZE,
// PR_ACCESS, PR_HASATTACH, PR_DISPLAY_TO/CC/BCC from the recipients, and, asked for by tag, PR_HTML
// made from a plain-text-only body). SaveChanges replaces the file atomically (with
// MAPI_DEFERRED_ERRORS the disk flush waits for the folder's or the store's SaveChanges, see
// MailStore::SaveSync); unsaved changes vanish on release. The computed properties cannot be set (they are dropped from SetProps). Name
// look-ups go through the store's lock, so messages of one store may be used from several threads
// (one message by one thread at a time). Attachments opened from the message use the store's name
// map directly.
#pragma once

#include <memory>

#include "Platform/Mapi/MessageOnStorage.h"
#include "Platform/Mapi/StorePropObject.h"

namespace platform::mapi {

// True for the ids the store computes for a message (they are never stored in its file).
bool IsStoreComputedId(ULONG id);

class StoreMessage final : public StorePropObject<IMessage, MessageOnStorage> {
 public:
  // An existing message. STG_E_FILENOTFOUND when its file is gone.
  static HRESULT Open(std::shared_ptr<MailStore> store, const GUID& message, const GUID& folder,
                      bool writable, IMessage** result);
  // A new message of `folder` with a search key of its own (PR_SEARCH_KEY); its file appears at
  // the first SaveChanges.
  static HRESULT Create(std::shared_ptr<MailStore> store, const GUID& folder, IMessage** result);

  HRESULT SaveChanges(ULONG flags) override;
  // A stored message copies like a message on storage (the store's base refuses copying for
  // its other objects), with the computed properties among those copied.
  HRESULT CopyTo(ULONG excludedIidCount, LPCIID excludedIids, LPSPropTagArray excludedProps,
                 ULONG_PTR uiParam, LPMAPIPROGRESS progress, LPCIID iid, LPVOID target,
                 ULONG flags, LPSPropProblemArray* problems) override {
    return MessageOnStorage::CopyTo(excludedIidCount, excludedIids, excludedProps, uiParam,
                                    progress, iid, target, flags, problems);
  }

  // The same list as the store's objects give (the file's properties and the computed ones).
  HRESULT GetPropList(ULONG flags, LPSPropTagArray* tags) override;

  const GUID& Id() const { return m_message; }
  const GUID& Folder() const { return m_folder; }

 protected:
  // The file's properties with the computed ones, and PR_HTML when `tags` ask for it; with
  // `tags`, only the properties they ask for.
  PropertyMap CurrentProps(LPSPropTagArray tags) override;
  // Changes the working content; SaveChanges writes it.
  HRESULT UpdateProps(const std::function<void(PropertyMap&)>& change) override;
  bool IsComputed(ULONG id) const override { return IsStoreComputedId(id); }

 private:
  StoreMessage(const std::shared_ptr<MailStore>& store, const GUID& message, const GUID& folder,
               MessageData data, bool writable);

  GUID m_message;
  GUID m_folder;
};

// The HTML (UTF-8) a store offers for a message whose file has only plain text: the text escaped
// and kept as it is laid out.
std::string HtmlOfText(std::u16string_view text);

}  // namespace platform::mapi
