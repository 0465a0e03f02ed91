// Everything but the computed properties, the name look-ups and SaveChanges is the message on
// storage's own behaviour; this object adds the store around it.
#include "Platform/Mapi/StoreMessage.h"

#include <algorithm>

#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiCopy.h"
#include "Platform/Mapi/MapiFaults.h"
#include "Platform/Mapi/PropertyAccess.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::mapi {
namespace {

constexpr ULONG kComputedIds[] = {
    PROP_ID(PR_ENTRYID),        PROP_ID(PR_INSTANCE_KEY),  PROP_ID(PR_RECORD_KEY),
    PROP_ID(PR_PARENT_ENTRYID), PROP_ID(PR_STORE_ENTRYID), PROP_ID(PR_STORE_RECORD_KEY),
    PROP_ID(PR_OBJECT_TYPE),    PROP_ID(PR_ACCESS),        PROP_ID(PR_MESSAGE_SIZE),
    PROP_ID(PR_DISPLAY_TO_W),   PROP_ID(PR_DISPLAY_CC_W),  PROP_ID(PR_DISPLAY_BCC_W)};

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

StoreMessage::StoreMessage(std::shared_ptr<MailStore> store, const GUID& message,
                           const GUID& folder, MessageData data, bool writable)
    : m_store(std::move(store)), m_message(message), m_folder(folder) {
  std::weak_ptr<MailStore> weak = m_store;
  GUID messageId = message, folderId = folder;
  MessageOnStorage::Saver saver = [weak, messageId, folderId](const MessageData& content,
                                                              const NamedPropertyMap&) {
    auto owner = weak.lock();
    if (!owner) return MAPI_E_OBJECT_DELETED;
    return owner->SaveMessage(messageId, folderId, content);
  };
  m_inner = ComPtr<MessageOnStorage>(
      new MessageOnStorage(std::move(data), m_store->SharedNames(), writable, std::move(saver)));
}

HRESULT StoreMessage::Open(std::shared_ptr<MailStore> store, const GUID& message,
                           const GUID& folder, bool writable, IMessage** result) {
  if (!result) return MAPI_E_INVALID_PARAMETER;
  *result = nullptr;
  MessageData data;
  HRESULT hr = store->LoadMessage(message, folder, data);
  if (FAILED(hr)) return hr;
  *result = new StoreMessage(std::move(store), message, folder, std::move(data), writable);
  return S_OK;
}

HRESULT StoreMessage::Create(std::shared_ptr<MailStore> store, const GUID& folder,
                             IMessage** result) {
  if (!result) return MAPI_E_INVALID_PARAMETER;
  MessageData data;
  data.props[PROP_ID(PR_MESSAGE_CLASS_W)] = MakeUnicode(PR_MESSAGE_CLASS_W, u"IPM.Note");
  data.props[PROP_ID(PR_MESSAGE_FLAGS)] = MakeLong(PR_MESSAGE_FLAGS, MSGFLAG_UNSENT);
  *result = new StoreMessage(std::move(store), NewGuid(), folder, std::move(data), true);
  return S_OK;
}

PropertyMap StoreMessage::MergedProps(bool withBestBody) {
  PropertyMap merged = m_inner->data().props;
  for (auto& [id, value] : m_store->ComputedMessageProps(m_message, m_folder, m_inner->data()))
    merged[id] = std::move(value);
  if (withBestBody && !merged.count(PROP_ID(PR_HTML)) &&
      !merged.count(PROP_ID(PR_RTF_COMPRESSED))) {
    auto body = merged.find(PROP_ID(PR_BODY_W));
    if (body != merged.end()) {
      auto text = ConvertValue(body->second, PT_UNICODE);
      std::string html = HtmlOfText(text ? UnicodeOf(*text) : std::u16string());
      merged[PROP_ID(PR_HTML)] = MakeBinary(PR_HTML, Bytes(html.begin(), html.end()));
    }
  }
  return merged;
}

HRESULT StoreMessage::GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) {
  return m_inner->GetLastError(result, flags, error);
}

HRESULT StoreMessage::SaveChanges(ULONG flags) {
  if (auto fault = MapiFaults::Take(FaultPoint::SaveChanges)) return *fault;
  return m_inner->SaveChanges(flags);
}

HRESULT StoreMessage::GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count,
                               LPSPropValue* values) {
  bool askedForHtml =
      tags && std::any_of(tags->aulPropTag, tags->aulPropTag + tags->cValues,
                          [](ULONG tag) { return PROP_ID(tag) == PROP_ID(PR_HTML); });
  HRESULT hr = GetPropsOf(MergedProps(askedForHtml), tags, flags, count, values);
  if (SUCCEEDED(hr) && *count > 0) {
    if (MapiFaults::Take(FaultPoint::GetProps)) {
      SPropValue& last = (*values)[*count - 1];
      last.ulPropTag = CHANGE_PROP_TYPE(last.ulPropTag, PT_ERROR);
      last.Value.err = MAPI_E_NOT_FOUND;
      hr = MAPI_W_ERRORS_RETURNED;
    }
  }
  return hr;
}

HRESULT StoreMessage::GetPropList(ULONG, LPSPropTagArray* tags) {
  return GetPropListOf(MergedProps(false), tags);
}

HRESULT StoreMessage::OpenProperty(ULONG tag, LPCIID iid, ULONG interfaceOptions, ULONG flags,
                                   LPUNKNOWN* object) {
  return m_inner->OpenProperty(tag, iid, interfaceOptions, flags, object);
}

HRESULT StoreMessage::SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) {
  HRESULT hr = m_inner->SetProps(count, values, problems);
  if (SUCCEEDED(hr))
    std::erase_if(m_inner->data().props,
                  [](const auto& entry) { return IsStoreComputedId(entry.first); });
  return hr;
}

HRESULT StoreMessage::DeleteProps(LPSPropTagArray tags, LPSPropProblemArray* problems) {
  return m_inner->DeleteProps(tags, problems);
}

HRESULT StoreMessage::CopyTo(ULONG, LPCIID, LPSPropTagArray excludedProps, ULONG_PTR,
                             LPMAPIPROGRESS, LPCIID iid, LPVOID target, ULONG flags,
                             LPSPropProblemArray* problems) {
  if (problems) *problems = nullptr;
  if (!target) return MAPI_E_INVALID_PARAMETER;
  if (flags & MAPI_MOVE) return MAPI_E_NO_SUPPORT;
  if (iid && *iid != IID_IMessage) return MAPI_E_INTERFACE_NOT_SUPPORTED;
  return CopyMessageTo(this, excludedProps, static_cast<IMessage*>(target));
}

HRESULT StoreMessage::CopyProps(LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                                LPSPropProblemArray*) {
  return MAPI_E_NO_SUPPORT;
}

HRESULT StoreMessage::GetNamesFromIDs(LPSPropTagArray* tags, LPGUID propertySet, ULONG flags,
                                      ULONG* count, LPMAPINAMEID** names) {
  return m_store->WithNames([&](NamedPropertyMap& map) {
    return GetNamesFromIDsIn(map, tags, propertySet, flags, count, names);
  });
}

HRESULT StoreMessage::GetIDsFromNames(ULONG count, LPMAPINAMEID* names, ULONG flags,
                                      LPSPropTagArray* tags) {
  HRESULT hr = m_store->WithNames(
      [&](NamedPropertyMap& map) { return GetIDsFromNamesIn(map, count, names, flags, tags); });
  if (SUCCEEDED(hr) && tags && *tags && (*tags)->cValues > 0 &&
      MapiFaults::Take(FaultPoint::GetIDsFromNames)) {
    ULONG& last = (*tags)->aulPropTag[(*tags)->cValues - 1];
    last = CHANGE_PROP_TYPE(last, PT_ERROR);
    hr = MAPI_W_ERRORS_RETURNED;
  }
  return hr;
}

HRESULT StoreMessage::GetAttachmentTable(ULONG flags, LPMAPITABLE* table) {
  return m_inner->GetAttachmentTable(flags, table);
}
HRESULT StoreMessage::OpenAttach(ULONG number, LPCIID iid, ULONG flags, LPATTACH* attachment) {
  return m_inner->OpenAttach(number, iid, flags, attachment);
}
HRESULT StoreMessage::CreateAttach(LPCIID iid, ULONG flags, ULONG* number, LPATTACH* attachment) {
  return m_inner->CreateAttach(iid, flags, number, attachment);
}
HRESULT StoreMessage::DeleteAttach(ULONG number, ULONG_PTR uiParam, LPMAPIPROGRESS progress,
                                   ULONG flags) {
  return m_inner->DeleteAttach(number, uiParam, progress, flags);
}
HRESULT StoreMessage::GetRecipientTable(ULONG flags, LPMAPITABLE* table) {
  return m_inner->GetRecipientTable(flags, table);
}
HRESULT StoreMessage::ModifyRecipients(ULONG flags, LPADRLIST recipients) {
  return m_inner->ModifyRecipients(flags, recipients);
}
HRESULT StoreMessage::SubmitMessage(ULONG flags) { return m_inner->SubmitMessage(flags); }
HRESULT StoreMessage::SetReadFlag(ULONG flags) { return m_inner->SetReadFlag(flags); }

}  // namespace platform::mapi
