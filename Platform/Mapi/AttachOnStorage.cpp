// An attachment's SaveChanges replaces (or adds) its entry in the message's working content.
#include "Platform/Mapi/AttachOnStorage.h"

#include <algorithm>

#include "Platform/Mapi/MapiCopy.h"

namespace platform::mapi {

// Serves one attachment of a message, keeping its properties and any embedded message in a working
// copy that reaches the message only through SaveChanges. Reads go through m_content, which points
// either at that copy (m_data) or at the message's own entry. An embedded message opened for
// change is saved in two steps: its own save puts the content into m_data, and a later SaveChanges
// here carries it on to the message.
AttachOnStorage::AttachOnStorage(ComPtr<MessageOnStorage> message, AttachmentData data,
                                 bool writable)
    : PropObject<IAttach>(nullptr, writable),
      m_message(std::move(message)),
      m_data(std::move(data)),
      m_content(&m_data) {
  // Attachments name their properties in the message's mapping.
  m_names = m_message->SharedNames();
}

// m_data stays empty here. That is harmless because writing is off: SaveChanges and a modifying
// open of the embedded message are refused before they touch it.
AttachOnStorage::AttachOnStorage(ComPtr<MessageOnStorage> message, AttachmentData& entry)
    : PropObject<IAttach>(nullptr, false), m_message(std::move(message)), m_content(&entry) {
  m_names = m_message->SharedNames();
}

HRESULT AttachOnStorage::SaveChanges(ULONG flags) {
  if (!m_writable) return MAPI_E_NO_ACCESS;
  auto& attachments = m_message->data().attachments;
  auto found = std::find_if(attachments.begin(), attachments.end(),
                            [&](const AttachmentData& a) { return a.number == m_data.number; });
  const bool keepOpen = (flags & (KEEP_OPEN_READONLY | KEEP_OPEN_READWRITE)) != 0;
  // The attachment number is the key: a match is overwritten and otherwise an entry is appended,
  // so repeated saves with a keep-open flag leave one entry.
  AttachmentData& entry = found != attachments.end() ? *found : attachments.emplace_back();
  if (keepOpen) {
    entry = m_data;
  } else {
    // A large attachment is not held twice on its way into the message.
    const ULONG number = m_data.number;
    entry = std::move(m_data);
    m_data = AttachmentData{};
    m_data.number = number;
    m_writable = false;
  }
  return S_OK;
}

HRESULT AttachOnStorage::OpenProperty(ULONG tag, LPCIID iid, ULONG, ULONG flags,
                                      LPUNKNOWN* object) {
  if (!object || !iid) return MAPI_E_INVALID_PARAMETER;
  *object = nullptr;
  if (*iid == IID_IStream) return OpenPropertyStream(tag, flags, object);
  if (PROP_ID(tag) != PROP_ID(PR_ATTACH_DATA_OBJ) || *iid != IID_IMessage) {
    return MAPI_E_INTERFACE_NOT_SUPPORTED;
  }
  bool create = (flags & MAPI_CREATE) != 0;
  bool modify = create || (flags & MAPI_MODIFY);
  if (modify && !m_writable) return MAPI_E_NO_ACCESS;
  if (!m_content->embedded && !create) return MAPI_E_NOT_FOUND;
  // MAPI_CREATE starts from an empty message even when one is already embedded; the old one stays
  // in m_data until the new one is saved.
  MessageData content = (m_content->embedded && !create) ? *m_content->embedded : MessageData{};
  // The saver holds a counted reference, so the attachment outlives its caller's release while the
  // embedded message can still save into it.
  ComPtr<AttachOnStorage> self = ComPtr<AttachOnStorage>::Share(this);
  auto saver = [self](const MessageData& saved, const NamedPropertyMap&, ULONG) {
    self->m_data.embedded = std::make_unique<MessageData>(saved);
    self->m_data.props[PROP_ID(PR_ATTACH_METHOD)] =
        MakeLong(PR_ATTACH_METHOD, static_cast<LONG>(ATTACH_EMBEDDED_MSG));
    return S_OK;
  };
  auto* embedded = new MessageOnStorage(std::move(content), m_names, modify, std::move(saver));
  embedded->SetInheritedCodePage(CodePageOf(m_content->props, InheritedCodePage()));
  *object = static_cast<IMessage*>(embedded);
  return S_OK;
}

HRESULT AttachOnStorage::CopyTo(ULONG, LPCIID, LPSPropTagArray excludedProps, ULONG_PTR,
                                LPMAPIPROGRESS, LPCIID iid, LPVOID target, ULONG,
                                LPSPropProblemArray* problems) {
  if (problems) *problems = nullptr;
  if (!target) return MAPI_E_INVALID_PARAMETER;
  if (iid && *iid != IID_IAttachment) return MAPI_E_INTERFACE_NOT_SUPPORTED;
  return CopyPropsBetween(this, excludedProps, static_cast<IAttach*>(target));
}

}  // namespace platform::mapi
