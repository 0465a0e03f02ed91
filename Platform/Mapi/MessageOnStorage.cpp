// A message works on its own copy of the content; only SaveChanges hands it to the saver.
#include "Platform/Mapi/MessageOnStorage.h"

#include <algorithm>

#include "Platform/Mapi/AttachOnStorage.h"
#include "Platform/Mapi/MapiCopy.h"
#include "Platform/Mapi/MsgFileFormat.h"
#include "Platform/Mapi/RowTable.h"
#include "Platform/Mapi/StoreTable.h"

namespace platform::mapi {
namespace {

// A row per item: the item's properties and its number under `numberTag`.
template <class Item>
std::vector<PropertyMap> RowsOf(const std::vector<Item>& items, ULONG Item::*number,
                                ULONG numberTag) {
  // The rows are copies, so a table built from them is a snapshot: later changes to the message do
  // not show in it.
  std::vector<PropertyMap> rows;
  for (const Item& item : items) {
    PropertyMap row = item.props;
    // Written after the copy, so the item's own number replaces a stored property with the same
    // id.
    row[PROP_ID(numberTag)] = MakeLong(numberTag, static_cast<LONG>(item.*number));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

// The saver decides where the content goes, which lets the same class serve any kind of storage.
MessageOnStorage::MessageOnStorage(MessageData data, std::shared_ptr<NamedPropertyMap> names,
                                   bool writable, Saver saver)
    : PropObject<IMessage>(std::move(names), writable),
      m_data(std::move(data)),
      m_saver(std::move(saver)) {}

// The message pointer stays null unless everything loads; a failure in reading the content or the
// names creates no object.
HRESULT MessageOnStorage::Open(IStorage* storage, bool writable, IMessage** message) {
  if (!storage || !message) return MAPI_E_INVALID_PARAMETER;
  *message = nullptr;
  auto names = std::make_shared<NamedPropertyMap>();
  MessageData data;
  // A storage without a property stream is a new message.
  ComPtr<IStream> probe;
  if (SUCCEEDED(storage->OpenStream(u"__properties_version1.0", nullptr,
                                    STGM_READ | STGM_SHARE_EXCLUSIVE, 0, probe.Out()))) {
    // The probe holds the stream exclusively, so it must be let go before ReadMessage opens the
    // same stream.
    probe.Reset();
    HRESULT hr = ReadMessage(storage, MessageLevel::TopLevel, data);
    if (SUCCEEDED(hr)) hr = names->Load(storage);
    if (FAILED(hr)) return hr;
  }
  // The saver keeps its own reference, so the caller may release the storage while the message is
  // still open.
  ComPtr<IStorage> held = ComPtr<IStorage>::Share(storage);
  Saver saver = [held](const MessageData& content, const NamedPropertyMap& map, ULONG) {
    // Content, then names, then commit: each step runs only if the one before succeeded, so a
    // failed write is never committed.
    HRESULT hr = WriteMessage(held.get(), MessageLevel::TopLevel, content);
    if (SUCCEEDED(hr)) hr = map.Save(held.get());
    if (SUCCEEDED(hr)) hr = held->Commit(STGC_DEFAULT);
    return hr;
  };
  *message = new MessageOnStorage(std::move(data), std::move(names), writable, std::move(saver));
  return S_OK;
}

HRESULT MessageOnStorage::SaveChanges(ULONG flags) {
  if (!m_writable) return MAPI_E_NO_ACCESS;
  // PR_HASATTACH and the flag follow the attachments, as the mail client keeps them.
  bool hasAttach = !m_data.attachments.empty();
  // Set on the message's own copy before the saver runs, so the value stays even when saving
  // fails.
  m_data.props[PROP_ID(PR_HASATTACH)] = MakeBool(PR_HASATTACH, hasAttach);
  return m_saver(m_data, *m_names, flags);
}

// Only streams and the two tables can be opened here. The tables are passed through the IUnknown
// slot, and the caller casts the pointer back to the interface it asked for.
HRESULT MessageOnStorage::OpenProperty(ULONG tag, LPCIID iid, ULONG, ULONG flags,
                                       LPUNKNOWN* object) {
  if (!object || !iid) return MAPI_E_INVALID_PARAMETER;
  *object = nullptr;
  if (*iid == IID_IStream) return OpenPropertyStream(tag, flags, object);
  if (*iid == IID_IMAPITable && tag == PR_MESSAGE_ATTACHMENTS) {
    return GetAttachmentTable(0, reinterpret_cast<LPMAPITABLE*>(object));
  }
  if (*iid == IID_IMAPITable && tag == PR_MESSAGE_RECIPIENTS) {
    return GetRecipientTable(0, reinterpret_cast<LPMAPITABLE*>(object));
  }
  return MAPI_E_INTERFACE_NOT_SUPPORTED;
}

HRESULT MessageOnStorage::CopyTo(ULONG, LPCIID, LPSPropTagArray excludedProps, ULONG_PTR,
                                 LPMAPIPROGRESS, LPCIID iid, LPVOID target, ULONG flags,
                                 LPSPropProblemArray* problems) {
  if (problems) *problems = nullptr;
  if (!target) return MAPI_E_INVALID_PARAMETER;
  if (flags & MAPI_MOVE) return MAPI_E_NO_SUPPORT;
  // A null iid is taken to mean IMessage, since the target is cast to that without a further
  // check.
  if (iid && *iid != IID_IMessage) return MAPI_E_INTERFACE_NOT_SUPPORTED;
  return CopyMessageTo(this, excludedProps, static_cast<IMessage*>(target));
}

HRESULT MessageOnStorage::GetAttachmentTable(ULONG, LPMAPITABLE* table) {
  if (!table) return MAPI_E_INVALID_PARAMETER;
  // The attachment table may be armed to answer busy, as a store's tables may.
  *table = new StoreTable(RowsOf(m_data.attachments, &AttachmentData::number, PR_ATTACH_NUM),
                          FaultPoint::AttachmentTableQueryRows);
  return S_OK;
}

// The number is not an index: after attachment 0 is deleted, attachment 1 is still number 1. The
// pointer leads into the vector, so it must not be kept across an added or erased attachment.
AttachmentData* MessageOnStorage::FindAttachment(ULONG attachmentNumber) {
  auto found = std::find_if(m_data.attachments.begin(), m_data.attachments.end(),
                            [&](const AttachmentData& a) { return a.number == attachmentNumber; });
  return found == m_data.attachments.end() ? nullptr : &*found;
}

HRESULT MessageOnStorage::OpenAttach(ULONG attachmentNumber, LPCIID, ULONG flags,
                                     LPATTACH* attachment) {
  if (!attachment) return MAPI_E_INVALID_PARAMETER;
  *attachment = nullptr;
  AttachmentData* found = FindAttachment(attachmentNumber);
  if (!found) return MAPI_E_NOT_FOUND;
  // Both are needed: a read-only message gives read-only attachments even with MAPI_MODIFY, and a
  // writable one does so without it. The attachment also holds a reference to this message, which
  // keeps it alive.
  bool writable = m_writable && (flags & MAPI_MODIFY);
  *attachment = new AttachOnStorage(ComPtr<MessageOnStorage>::Share(this), *found, writable);
  return S_OK;
}

// Unlike OpenAttach, this takes no flags and leaves the writable argument out, which selects a
// different AttachOnStorage constructor.
HRESULT MessageOnStorage::OpenAttachInPlace(ULONG attachmentNumber, LPATTACH* attachment) {
  if (!attachment) return MAPI_E_INVALID_PARAMETER;
  *attachment = nullptr;
  AttachmentData* found = FindAttachment(attachmentNumber);
  if (!found) return MAPI_E_NOT_FOUND;
  *attachment = new AttachOnStorage(ComPtr<MessageOnStorage>::Share(this), *found);
  return S_OK;
}

HRESULT MessageOnStorage::CreateAttach(LPCIID, ULONG, ULONG* attachmentNumber,
                                       LPATTACH* attachment) {
  if (!attachment) return MAPI_E_INVALID_PARAMETER;
  *attachment = nullptr;
  if (!m_writable) return MAPI_E_NO_ACCESS;
  AttachmentData data;
  // Numbers are not given out twice: with 0, 1 and 2 in use, deleting 1 still makes the next one
  // 3. The new attachment is not in the message's list yet, so the table and OpenAttach do not
  // find it at this point.
  data.number = m_data.nextAttachmentId++;
  if (attachmentNumber) *attachmentNumber = data.number;
  *attachment = new AttachOnStorage(ComPtr<MessageOnStorage>::Share(this), std::move(data), true);
  return S_OK;
}

HRESULT MessageOnStorage::DeleteAttach(ULONG attachmentNumber, ULONG_PTR, LPMAPIPROGRESS, ULONG) {
  if (!m_writable) return MAPI_E_NO_ACCESS;
  // The count of erased attachments decides the answer; none erased means the number was unknown.
  auto erased = std::erase_if(
      m_data.attachments, [&](const AttachmentData& a) { return a.number == attachmentNumber; });
  return erased ? S_OK : MAPI_E_NOT_FOUND;
}

HRESULT MessageOnStorage::GetRecipientTable(ULONG, LPMAPITABLE* table) {
  if (!table) return MAPI_E_INVALID_PARAMETER;
  *table = new RowTable(RowsOf(m_data.recipients, &RecipientData::rowId, PR_ROWID));
  return S_OK;
}

HRESULT MessageOnStorage::ModifyRecipients(ULONG flags, LPADRLIST recipients) {
  if (!m_writable) return MAPI_E_NO_ACCESS;
  if (!recipients) return MAPI_E_INVALID_PARAMETER;
  // The row id counter is not reset, so the replacing recipients get new ids. With no flag set,
  // the loop below then takes its adding path.
  if (flags == 0) m_data.recipients.clear();  // no flag: the list replaces every recipient
  for (ULONG i = 0; i < recipients->cEntries; ++i) {
    const ADRENTRY& entry = recipients->aEntries[i];
    PropertyMap props;
    std::optional<ULONG> rowId;
    for (ULONG j = 0; j < entry.cValues; ++j) {
      // The row id only selects the recipient and is kept out of the properties; RowsOf puts it
      // back as a column.
      if (entry.rgPropVals[j].ulPropTag == PR_ROWID) {
        rowId = entry.rgPropVals[j].Value.ul;
        continue;
      }
      // An error value says that the property is absent, so there is nothing to store.
      if (PROP_TYPE(entry.rgPropVals[j].ulPropTag) == PT_ERROR) continue;
      PropertyValue value;
      HRESULT hr = FromSPropValue(entry.rgPropVals[j], value);
      // Entries handled before this one stay applied; the list is not taken as a whole.
      if (FAILED(hr)) return hr;
      props[PROP_ID(value.tag)] = std::move(value);
    }
    // Must follow the collecting loop, since the recipient's own properties may name its code
    // page; the message's is used when they do not.
    StampOwnCodePage(props, CodePage());
    auto existing =
        std::find_if(m_data.recipients.begin(), m_data.recipients.end(),
                     [&](const RecipientData& r) { return rowId && r.rowId == *rowId; });
    // An entry without PR_ROWID matches no recipient, so modifying or removing with one ends in
    // MAPI_E_NOT_FOUND.
    if (flags & (MODRECIP_MODIFY | MODRECIP_REMOVE)) {
      if (existing == m_data.recipients.end()) return MAPI_E_NOT_FOUND;
      // Remove wins when both flags are set. Modify replaces the whole property set, so a property
      // missing from the entry is lost.
      if (flags & MODRECIP_REMOVE)
        m_data.recipients.erase(existing);
      else
        existing->props = std::move(props);
      continue;
    }
    RecipientData added;
    // A row id in the entry is ignored when adding: with the counter at 3 the recipient gets 3 and
    // the next one 4.
    added.rowId = m_data.nextRecipientId++;
    added.props = std::move(props);
    m_data.recipients.push_back(std::move(added));
  }
  return S_OK;
}

HRESULT MessageOnStorage::SubmitMessage(ULONG) { return MAPI_E_NO_SUPPORT; }

// Changes only the copy in memory; SaveChanges has to follow to store it. Missing flags count as
// 0, and the other bits are kept: 0x11 becomes 0x10 when the read flag is cleared.
HRESULT MessageOnStorage::SetReadFlag(ULONG flags) {
  constexpr ULONG kClearReadFlag = 0x00000004;
  auto found = m_data.props.find(PROP_ID(PR_MESSAGE_FLAGS));
  LONG current = found == m_data.props.end() ? 0 : LongOf(found->second);
  current = (flags & kClearReadFlag) ? (current & ~static_cast<LONG>(MSGFLAG_READ))
                                     : (current | static_cast<LONG>(MSGFLAG_READ));
  m_data.props[PROP_ID(PR_MESSAGE_FLAGS)] = MakeLong(PR_MESSAGE_FLAGS, current);
  return S_OK;
}

}  // namespace platform::mapi
