// Copies go property list, then values, then names; an object value (an embedded message) is
// copied by opening it on both sides.
#include "Platform/Mapi/MapiCopy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/MessageOnStorage.h"
#include "Platform/Mapi/StreamLengthQuery.h"

namespace platform::mapi {
namespace {

struct MapiFree {
  void operator()(void* block) const { MAPIFreeBuffer(block); }
};
template <class T>
using MapiHolder = std::unique_ptr<T, MapiFree>;

bool IsExcluded(LPSPropTagArray excluded, ULONG tag) {
  if (!excluded) return false;
  return std::any_of(excluded->aulPropTag, excluded->aulPropTag + excluded->cValues,
                     [tag](ULONG ex) { return PROP_ID(ex) == PROP_ID(tag); });
}

// A string value read through GetProps ends at its first NUL, as MAPI's does; the property's
// stream holds every byte. A string whose stream is longer than its value (text after a NUL) is
// copied through the streams, so a copy keeps every byte of it.
struct StringToCopy {
  ULONG sourceTag;
  std::size_t index;       // in the values read from the source
  std::size_t valueBytes;  // what the value read gave, up to its NUL
};

std::vector<StringToCopy> StringsOf(const SPropValue* values, ULONG count) {
  std::vector<StringToCopy> strings;
  for (ULONG i = 0; i < count; ++i) {
    const SPropValue& value = values[i];
    if (PROP_TYPE(value.ulPropTag) == PT_UNICODE && value.Value.lpszW) {
      strings.push_back({value.ulPropTag, i,
                         std::char_traits<char16_t>::length(value.Value.lpszW) * sizeof(char16_t)});
    } else if (PROP_TYPE(value.ulPropTag) == PT_STRING8 && value.Value.lpszA) {
      strings.push_back({value.ulPropTag, i, std::strlen(value.Value.lpszA)});
    }
  }
  return strings;
}

// `lengths`, when the source offers them, tells a string that its value holds whole without
// opening its stream; the others are opened and measured.
HRESULT CopyLongerStream(IMAPIProp* source, StreamLengthQuery* lengths, const StringToCopy& string,
                         ULONG targetTag, IMAPIProp* target) {
  if (lengths) {
    const std::optional<std::size_t> length = lengths->PropertyStreamLength(string.sourceTag);
    if (!length || *length <= string.valueBytes) return S_OK;
  }
  ComPtr<IUnknown> fromUnknown;
  if (FAILED(source->OpenProperty(string.sourceTag, &IID_IStream, 0, 0, fromUnknown.Out())))
    return S_OK;  // no stream: the value was all there is
  auto* from = static_cast<IStream*>(fromUnknown.get());
  STATSTG stat{};
  HRESULT hr = from->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr) || stat.cbSize.QuadPart <= string.valueBytes) return hr;
  ComPtr<IUnknown> toUnknown;
  hr = target->OpenProperty(targetTag, &IID_IStream, 0, MAPI_CREATE | MAPI_MODIFY, toUnknown.Out());
  if (FAILED(hr)) return hr;
  auto* to = static_cast<IStream*>(toUnknown.get());
  ULARGE_INTEGER written{};
  hr = from->CopyTo(to, stat.cbSize, nullptr, &written);
  if (SUCCEEDED(hr) && written.QuadPart != stat.cbSize.QuadPart) hr = MAPI_E_CALL_FAILED;
  if (SUCCEEDED(hr)) hr = to->Commit(STGC_DEFAULT);
  return hr;
}

HRESULT CopyAttachments(IMessage* source, IMessage* target) {
  ComPtr<IMAPITable> table;
  HRESULT hr = source->GetAttachmentTable(MAPI_UNICODE, table.Out());
  if (FAILED(hr)) return hr;
  ULONG column[2] = {1, PR_ATTACH_NUM};
  hr = table->SetColumns(reinterpret_cast<LPSPropTagArray>(column), 0);
  LPSRowSet rawRows = nullptr;
  if (SUCCEEDED(hr)) hr = table->QueryRows(0x7FFFFFFF, 0, &rawRows);
  if (FAILED(hr)) return hr;
  std::unique_ptr<SRowSet, void (*)(LPSRowSet)> rows(rawRows, [](LPSRowSet r) { FreeProws(r); });
  table.Reset();  // its rows may hold every attachment's data; the numbers are all that is needed
  // Our own messages lend their attachments for reading instead of copying each one first; the
  // source's attachments do not change while they are copied (unless it is its own target).
  auto* own = source != target ? dynamic_cast<MessageOnStorage*>(source) : nullptr;
  for (ULONG i = 0; i < rows->cRows; ++i) {
    const SRow& row = rows->aRow[i];
    if (row.cValues < 1 || row.lpProps[0].ulPropTag != PR_ATTACH_NUM) continue;
    ComPtr<IAttach> from, to;
    ULONG number = 0;
    hr = own ? own->OpenAttachInPlace(row.lpProps[0].Value.ul, from.Out())
             : source->OpenAttach(row.lpProps[0].Value.ul, nullptr, 0, from.Out());
    if (SUCCEEDED(hr)) hr = target->CreateAttach(nullptr, 0, &number, to.Out());
    if (SUCCEEDED(hr)) hr = CopyPropsBetween(from.get(), nullptr, to.get());
    if (FAILED(hr)) return hr;
    ComPtr<IUnknown> embeddedUnknown;
    if (SUCCEEDED(
            from->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, embeddedUnknown.Out()))) {
      auto* embedded = static_cast<IMessage*>(embeddedUnknown.get());
      ComPtr<IUnknown> copyUnknown;
      hr = to->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, MAPI_CREATE | MAPI_MODIFY,
                            copyUnknown.Out());
      auto* copy = static_cast<IMessage*>(copyUnknown.get());
      if (SUCCEEDED(hr)) hr = CopyMessageTo(embedded, nullptr, copy);
      if (SUCCEEDED(hr)) hr = copy->SaveChanges(KEEP_OPEN_READWRITE);
      if (FAILED(hr)) return hr;
    }
    // Released next, so its content moves into the target rather than being copied there.
    hr = to->SaveChanges(0);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CopyRecipients(IMessage* source, IMessage* target) {
  ComPtr<IMAPITable> table;
  HRESULT hr = source->GetRecipientTable(MAPI_UNICODE, table.Out());
  LPSRowSet rawRows = nullptr;
  if (SUCCEEDED(hr)) hr = table->QueryRows(0x7FFFFFFF, 0, &rawRows);
  if (FAILED(hr)) return hr;
  std::unique_ptr<SRowSet, void (*)(LPSRowSet)> rows(rawRows, [](LPSRowSet r) { FreeProws(r); });
  if (rows->cRows == 0) return S_OK;
  void* block = nullptr;
  hr = MAPIAllocateBuffer(static_cast<ULONG>(CbNewADRLIST(rows->cRows)), &block);
  if (FAILED(hr)) return hr;
  MapiHolder<ADRLIST> list(static_cast<LPADRLIST>(block));
  list->cEntries = rows->cRows;
  for (ULONG i = 0; i < rows->cRows; ++i) {
    list->aEntries[i] = ADRENTRY{0, rows->aRow[i].cValues, rows->aRow[i].lpProps};
  }
  return target->ModifyRecipients(MODRECIP_ADD, list.get());
}

}  // namespace

HRESULT CopyPropsBetween(IMAPIProp* source, LPSPropTagArray excluded, IMAPIProp* target) {
  if (!source || !target) return MAPI_E_INVALID_PARAMETER;
  LPSPropTagArray rawList = nullptr;
  HRESULT hr = source->GetPropList(MAPI_UNICODE, &rawList);
  if (FAILED(hr)) return hr;
  MapiHolder<SPropTagArray> list(rawList);
  std::vector<ULONG> tags;
  for (ULONG i = 0; i < list->cValues; ++i) {
    ULONG tag = list->aulPropTag[i];
    if (PROP_TYPE(tag) == PT_OBJECT || IsExcluded(excluded, tag)) continue;
    if (PROP_ID(tag) == PROP_ID(PR_ATTACH_NUM) || PROP_ID(tag) == PROP_ID(PR_ROWID)) continue;
    tags.push_back(tag);
  }
  if (tags.empty()) return S_OK;
  void* block = nullptr;
  hr = MAPIAllocateBuffer(static_cast<ULONG>(CbNewSPropTagArray(static_cast<ULONG>(tags.size()))),
                          &block);
  if (FAILED(hr)) return hr;
  MapiHolder<SPropTagArray> wanted(static_cast<LPSPropTagArray>(block));
  wanted->cValues = static_cast<ULONG>(tags.size());
  std::copy(tags.begin(), tags.end(), wanted->aulPropTag);
  ULONG count = 0;
  LPSPropValue rawValues = nullptr;
  hr = source->GetProps(wanted.get(), 0, &count, &rawValues);
  if (FAILED(hr)) return hr;
  MapiHolder<SPropValue> values(rawValues);
  const std::vector<StringToCopy> strings = StringsOf(values.get(), count);

  // Named properties take the target's ids for the same names.
  std::vector<ULONG> namedAt;
  for (ULONG i = 0; i < count; ++i) {
    if (PROP_ID(values.get()[i].ulPropTag) >= 0x8000) namedAt.push_back(i);
  }
  if (!namedAt.empty()) {
    hr = MAPIAllocateBuffer(
        static_cast<ULONG>(CbNewSPropTagArray(static_cast<ULONG>(namedAt.size()))), &block);
    if (FAILED(hr)) return hr;
    MapiHolder<SPropTagArray> namedTags(static_cast<LPSPropTagArray>(block));
    namedTags->cValues = static_cast<ULONG>(namedAt.size());
    for (std::size_t i = 0; i < namedAt.size(); ++i) {
      namedTags->aulPropTag[i] = values.get()[namedAt[i]].ulPropTag;
    }
    LPSPropTagArray namedList = namedTags.get();
    ULONG nameCount = 0;
    LPMAPINAMEID* rawNames = nullptr;
    hr = source->GetNamesFromIDs(&namedList, nullptr, 0, &nameCount, &rawNames);
    if (FAILED(hr)) return hr;
    MapiHolder<LPMAPINAMEID> names(rawNames);
    LPSPropTagArray rawIds = nullptr;
    hr = target->GetIDsFromNames(nameCount, names.get(), MAPI_CREATE, &rawIds);
    if (FAILED(hr)) return hr;
    MapiHolder<SPropTagArray> ids(rawIds);
    for (std::size_t i = 0; i < namedAt.size() && i < ids->cValues; ++i) {
      SPropValue& value = values.get()[namedAt[i]];
      // A name without an id in the target cannot be carried; it is dropped, not mis-tagged.
      value.ulPropTag = PROP_TYPE(ids->aulPropTag[i]) == PT_ERROR
                            ? CHANGE_PROP_TYPE(value.ulPropTag, PT_ERROR)
                            : PROP_TAG(PROP_TYPE(value.ulPropTag), PROP_ID(ids->aulPropTag[i]));
    }
  }
  std::vector<SPropValue> settable;
  for (ULONG i = 0; i < count; ++i) {
    if (PROP_TYPE(values.get()[i].ulPropTag) != PT_ERROR) settable.push_back(values.get()[i]);
  }
  hr = target->SetProps(static_cast<ULONG>(settable.size()), settable.data(), nullptr);
  auto* lengths = dynamic_cast<StreamLengthQuery*>(source);
  for (const StringToCopy& string : strings) {
    if (FAILED(hr)) break;
    const ULONG targetTag = values.get()[string.index].ulPropTag;
    if (PROP_TYPE(targetTag) != PT_ERROR)
      hr = CopyLongerStream(source, lengths, string, targetTag, target);
  }
  return hr;
}

HRESULT CopyMessageTo(IMessage* source, LPSPropTagArray excluded, IMessage* target) {
  HRESULT hr = CopyPropsBetween(source, excluded, target);
  if (SUCCEEDED(hr) && !IsExcluded(excluded, PR_MESSAGE_RECIPIENTS)) {
    hr = CopyRecipients(source, target);
  }
  if (SUCCEEDED(hr) && !IsExcluded(excluded, PR_MESSAGE_ATTACHMENTS)) {
    hr = CopyAttachments(source, target);
  }
  return hr;
}

}  // namespace platform::mapi
