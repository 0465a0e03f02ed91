// The property calls are the store objects' (StorePropObject) over the message's working content;
// the rest is the message on storage's own behaviour.
#include "Platform/Mapi/StoreMessage.h"

#include <algorithm>

#include "Platform/Com/Guid.h"
#include "Platform/Mapi/InternetMessageTags.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiFaults.h"
#include "Platform/Mapi/StoreEntryId.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::mapi {
namespace {

constexpr ULONG kComputedIds[] = {
    PROP_ID(PR_ENTRYID),        PROP_ID(PR_INSTANCE_KEY),  PROP_ID(PR_RECORD_KEY),
    PROP_ID(PR_PARENT_ENTRYID), PROP_ID(PR_STORE_ENTRYID), PROP_ID(PR_STORE_RECORD_KEY),
    PROP_ID(PR_OBJECT_TYPE),    PROP_ID(PR_ACCESS),        PROP_ID(PR_MESSAGE_SIZE),
    PROP_ID(PR_DISPLAY_TO_W),   PROP_ID(PR_DISPLAY_CC_W),  PROP_ID(PR_DISPLAY_BCC_W)};

// SaveChanges hands the content to the store, if it is still there. With MAPI_DEFERRED_ERRORS
// the store may answer before the file is on the disk: the folder's or the store's SaveChanges
// puts it there.
MessageOnStorage::Saver SaverOf(const std::shared_ptr<MailStore>& store, const GUID& message,
                                const GUID& folder) {
  std::weak_ptr<MailStore> weak = store;
  return [weak, message, folder](const MessageData& content, const NamedPropertyMap&,
                                 ULONG flags) {
    auto owner = weak.lock();
    if (!owner) return MAPI_E_OBJECT_DELETED;
    const auto sync = (flags & MAPI_DEFERRED_ERRORS) ? MailStore::SaveSync::Deferred
                                                     : MailStore::SaveSync::Now;
    return owner->SaveMessage(message, folder, content, sync);
  };
}

}  // namespace

std::string HtmlOfText(std::u16string_view text) {
  std::string html = "<html><body><pre>";
  for (char c : Utf16ToUtf8(text)) {
    switch (c) {
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '&':
        html += "&amp;";
        break;
      case '"':
        html += "&quot;";
        break;
      default:
        html += c;
    }
  }
  return html + "</pre></body></html>";
}

bool IsStoreComputedId(ULONG id) {
  return std::find(std::begin(kComputedIds), std::end(kComputedIds), id) != std::end(kComputedIds);
}

StoreMessage::StoreMessage(const std::shared_ptr<MailStore>& store, const GUID& message,
                           const GUID& folder, MessageData data, bool writable)
    : StorePropObject<IMessage, MessageOnStorage>(store, writable, std::move(data),
                                                  store->SharedNames(), writable,
                                                  SaverOf(store, message, folder)),
      m_message(message),
      m_folder(folder) {}

HRESULT StoreMessage::Open(std::shared_ptr<MailStore> store, const GUID& message,
                           const GUID& folder, bool writable, IMessage** result) {
  if (!result) return MAPI_E_INVALID_PARAMETER;
  *result = nullptr;
  MessageData data;
  HRESULT hr = store->LoadMessage(message, folder, data);
  if (FAILED(hr)) return hr;
  *result = new StoreMessage(store, message, folder, std::move(data), writable);
  return S_OK;
}

HRESULT StoreMessage::Create(std::shared_ptr<MailStore> store, const GUID& folder,
                             IMessage** result) {
  if (!result) return MAPI_E_INVALID_PARAMETER;
  MessageData data;
  data.props[PROP_ID(PR_MESSAGE_CLASS_W)] = MakeUnicode(PR_MESSAGE_CLASS_W, u"IPM.Note");
  data.props[PROP_ID(PR_MESSAGE_FLAGS)] = MakeLong(PR_MESSAGE_FLAGS, MSGFLAG_UNSENT);
  // A stored property, not a computed one: a move or a copy keeps it, as a client's store does.
  const auto key = GuidToBytes(NewGuid());
  data.props[PROP_ID(PR_SEARCH_KEY)] = MakeBinary(PR_SEARCH_KEY, Bytes(key.begin(), key.end()));
  *result = new StoreMessage(store, NewGuid(), folder, std::move(data), true);
  return S_OK;
}

PropertyMap StoreMessage::CurrentProps(LPSPropTagArray tags) {
  const PropertyMap& own = data().props;
  PropertyMap computed = m_store->ComputedMessageProps(m_message, m_folder, data());
  PropertyMap merged;
  if (!tags) {
    merged = own;
    for (auto& [id, value] : computed) merged[id] = std::move(value);
    return merged;
  }
  // Only the values asked for are copied: a message's body and HTML are large, and most calls
  // ask for one or two small values.
  auto current = [&](ULONG id) -> const PropertyValue* {
    if (auto found = computed.find(id); found != computed.end()) return &found->second;
    if (auto found = own.find(id); found != own.end()) return &found->second;
    return nullptr;
  };
  bool askedForHtml = false;
  for (ULONG i = 0; i < tags->cValues; ++i) {
    const ULONG id = PROP_ID(tags->aulPropTag[i]);
    askedForHtml |= id == PROP_ID(PR_HTML);
    if (const PropertyValue* value = current(id)) merged.try_emplace(id, *value);
  }
  if (askedForHtml && !current(PROP_ID(PR_HTML)) && !current(PROP_ID(PR_RTF_COMPRESSED))) {
    if (const PropertyValue* body = current(PROP_ID(PR_BODY_W))) {
      auto text = ConvertValue(*body, PT_UNICODE);
      std::string html = HtmlOfText(text ? UnicodeOf(*text) : std::u16string());
      merged[PROP_ID(PR_HTML)] = MakeBinary(PR_HTML, Bytes(html.begin(), html.end()));
    }
  }
  return merged;
}

HRESULT StoreMessage::GetPropList(ULONG, LPSPropTagArray* tags) {
  // The list needs the tags alone: no value of the file is copied for it.
  PropertyMap listed;
  for (const auto& [id, value] : data().props) listed[id].tag = value.tag;
  for (const auto& [id, value] : m_store->ComputedMessageProps(m_message, m_folder, data()))
    listed[id].tag = value.tag;
  return GetPropListOf(listed, tags);
}

HRESULT StoreMessage::UpdateProps(const std::function<void(PropertyMap&)>& change) {
  change(Props());
  return S_OK;
}

HRESULT StoreMessage::SaveChanges(ULONG flags) {
  if (auto fault = MapiFaults::SaveRefusal(m_message)) return *fault;
  if (auto fault = MapiFaults::Take(FaultPoint::SaveChanges)) return *fault;
  return MessageOnStorage::SaveChanges(flags);
}

}  // namespace platform::mapi
