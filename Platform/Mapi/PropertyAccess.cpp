// Results are single MAPI allocations (with "more" blocks) that the caller frees.
#include "Platform/Mapi/PropertyAccess.h"

#include <cstring>

#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MessageCodePage.h"
#include "Platform/Mapi/RowTable.h"

namespace platform::mapi {
namespace {

// Carries out property calls on a plain map and a name mapping, handing results back in MAPI
// memory. Reads turn the request into a tag list or copy the tags out; writes go value by value,
// note each refusal with its index, and then mark the map's strings with its code page again. The
// name functions translate between names and ids and give a warning code when some entries have no
// answer. Property ids key the map, so a property has one type at a time.
bool IsComputedId(ULONG id) { return id == PROP_ID(PR_ATTACH_NUM); }

HRESULT NewTagArray(std::size_t count, LPSPropTagArray* tags) {
  void* block = nullptr;
  HRESULT hr =
      MAPIAllocateBuffer(static_cast<ULONG>(CbNewSPropTagArray(static_cast<ULONG>(count))), &block);
  if (FAILED(hr)) return hr;
  *tags = static_cast<LPSPropTagArray>(block);
  (*tags)->cValues = static_cast<ULONG>(count);
  return S_OK;
}

// A caller that passes null for `problems` does not learn of refused values. With nothing refused
// the caller gets a null array, not an empty one.
HRESULT NewProblems(const std::vector<SPropProblem>& found, LPSPropProblemArray* problems) {
  if (!problems) return S_OK;
  *problems = nullptr;
  if (found.empty()) return S_OK;
  void* block = nullptr;
  HRESULT hr = MAPIAllocateBuffer(
      static_cast<ULONG>(sizeof(SPropProblemArray) + found.size() * sizeof(SPropProblem)), &block);
  if (FAILED(hr)) return hr;
  auto* array = static_cast<LPSPropProblemArray>(block);
  array->cProblem = static_cast<ULONG>(found.size());
  std::copy(found.begin(), found.end(), array->aProblem);
  *problems = array;
  return S_OK;
}

}  // namespace

// Null `tags` asks for every property in the map, each with its stored type unless MAPI_UNICODE
// changes it. An explicit list is passed on as it is, types included.
HRESULT GetPropsOf(const PropertyMap& props, LPSPropTagArray tags, ULONG flags, ULONG* count,
                   LPSPropValue* values) {
  std::vector<ULONG> wanted;
  if (tags) {
    wanted.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
  } else {
    for (const auto& [id, value] : props) {
      ULONG type = PROP_TYPE(value.tag);
      // The multi-value flag is masked for the test and put back after it, so arrays of strings
      // are covered too: PT_MV_STRING8 (0x101E) is asked for as PT_MV_UNICODE (0x101F).
      if ((flags & MAPI_UNICODE) && (type & ~MV_FLAG) == PT_STRING8) {
        type = (type & MV_FLAG) | PT_UNICODE;
      }
      wanted.push_back(CHANGE_PROP_TYPE(value.tag, type));
    }
  }
  return BuildPropValues(props, wanted, flags, count, values);
}

// The tags show the stored types; 8-bit strings are not listed as Unicode here.
HRESULT GetPropListOf(const PropertyMap& props, LPSPropTagArray* tags) {
  if (!tags) return MAPI_E_INVALID_PARAMETER;
  HRESULT hr = NewTagArray(props.size(), tags);
  if (FAILED(hr)) return hr;
  std::size_t i = 0;
  for (const auto& [id, value] : props) (*tags)->aulPropTag[i++] = value.tag;
  return S_OK;
}

// Returns S_OK even when values were refused, so callers have to look at the problem array.
HRESULT SetPropsOn(PropertyMap& props, ULONG count, LPSPropValue values,
                   LPSPropProblemArray* problems, UINT inheritedCodePage) {
  if (!values && count > 0) return MAPI_E_INVALID_PARAMETER;
  std::vector<SPropProblem> found;
  for (ULONG i = 0; i < count; ++i) {
    ULONG tag = values[i].ulPropTag;
    if (IsComputedId(PROP_ID(tag))) {
      // The index is the position in the caller's array, which lets the caller match a problem to
      // its value.
      found.push_back({i, tag, MAPI_E_COMPUTED});
      continue;
    }
    PropertyValue value;
    HRESULT hr = FromSPropValue(values[i], value);
    if (FAILED(hr)) {
      found.push_back({i, tag, hr});
      continue;
    }
    // Stored under the id alone, so a value of another type replaces the old one instead of
    // standing beside it.
    props[PROP_ID(tag)] = std::move(value);
  }
  // After the loop, because the code page may itself be among the values, before or after the
  // strings it governs.
  StampOwnCodePage(props, inheritedCodePage);
  return NewProblems(found, problems);
}

HRESULT DeletePropsOn(PropertyMap& props, LPSPropTagArray tags, LPSPropProblemArray* problems,
                      UINT inheritedCodePage) {
  if (!tags) return MAPI_E_INVALID_PARAMETER;
  std::vector<SPropProblem> found;
  for (ULONG i = 0; i < tags->cValues; ++i) {
    // Deleting a missing property is a problem entry, and the remaining tags are still worked
    // through.
    if (props.erase(PROP_ID(tags->aulPropTag[i])) == 0) {
      found.push_back({i, tags->aulPropTag[i], MAPI_E_NOT_FOUND});
    }
  }
  StampOwnCodePage(props, inheritedCodePage);
  return NewProblems(found, problems);
}

// The answer has one tag per requested name, in the same order. An id 0x8003 comes back as
// 0x80030000, type unspecified, since a name says nothing of its type; a name without an id gives
// 0x0000000A, type PT_ERROR with id 0.
HRESULT GetIDsFromNamesIn(NamedPropertyMap& names, ULONG count, LPMAPINAMEID* requested,
                          ULONG flags, LPSPropTagArray* tags) {
  if (!tags || (count > 0 && !requested)) return MAPI_E_INVALID_PARAMETER;
  if (count == 0) return MAPI_E_NO_SUPPORT;  // listing every name is not offered
  HRESULT hr = NewTagArray(count, tags);
  if (FAILED(hr)) return hr;
  bool errors = false;
  for (ULONG i = 0; i < count; ++i) {
    const MAPINAMEID* name = requested[i];
    std::optional<ULONG> id;
    // The kind decides which union member may be read: the text pointer is tested only for names
    // that are not numeric.
    if (name && name->lpguid && (name->ulKind == MNID_ID || name->Kind.lpwstrName)) {
      PropertyName wanted{*name->lpguid, name->ulKind, 0, {}};
      if (name->ulKind == MNID_ID)
        wanted.id = name->Kind.lID;
      else
        wanted.name = name->Kind.lpwstrName;
      // Only MAPI_CREATE may change the mapping; a plain lookup leaves unknown names without an
      // id.
      id = (flags & MAPI_CREATE) ? names.FindOrAdd(wanted) : names.Find(wanted);
    }
    (*tags)->aulPropTag[i] = id ? PROP_TAG(PT_UNSPECIFIED, *id) : PROP_TAG(PT_ERROR, 0);
    errors |= !id;
  }
  return errors ? MAPI_W_ERRORS_RETURNED : S_OK;
}

// The property set and flags are ignored: every tag is looked up by its id alone. Names, GUIDs and
// texts are all chained to the pointer array, so one MAPIFreeBuffer on it frees the lot.
HRESULT GetNamesFromIDsIn(const NamedPropertyMap& names, LPSPropTagArray* tags, LPGUID, ULONG,
                          ULONG* count, LPMAPINAMEID** result) {
  if (!tags || !*tags || !count || !result) return MAPI_E_NO_SUPPORT;
  ULONG total = (*tags)->cValues;
  void* block = nullptr;
  // At least one slot, so an empty tag list does not ask for a block of zero bytes.
  HRESULT hr = MAPIAllocateBuffer(std::max<ULONG>(total, 1) * sizeof(LPMAPINAMEID), &block);
  if (FAILED(hr)) return hr;
  auto* out = static_cast<LPMAPINAMEID*>(block);
  bool errors = false;
  for (ULONG i = 0; i < total; ++i) {
    // An id without a name keeps this null, so the array stays parallel to the tags.
    out[i] = nullptr;
    const PropertyName* name = names.NameOf(PROP_ID((*tags)->aulPropTag[i]));
    if (!name) {
      errors = true;
      continue;
    }
    void* entry = nullptr;
    void* guid = nullptr;
    if (FAILED(hr = MAPIAllocateMore(sizeof(MAPINAMEID), block, &entry)) ||
        FAILED(hr = MAPIAllocateMore(sizeof(GUID), block, &guid))) {
      MAPIFreeBuffer(block);
      return hr;
    }
    auto* id = static_cast<LPMAPINAMEID>(entry);
    std::memcpy(guid, &name->propertySet, sizeof(GUID));
    id->lpguid = static_cast<LPGUID>(guid);
    id->ulKind = name->kind;
    if (name->kind == MNID_ID) {
      id->Kind.lID = name->id;
    } else {
      void* text = nullptr;
      // Two bytes per UTF-16 unit and one unit more for the terminator: a two-letter name takes 6
      // bytes.
      hr = MAPIAllocateMore(static_cast<ULONG>((name->name.size() + 1) * 2), block, &text);
      if (FAILED(hr)) {
        MAPIFreeBuffer(block);
        return hr;
      }
      std::memcpy(text, name->name.c_str(), (name->name.size() + 1) * 2);
      id->Kind.lpwstrName = static_cast<LPWSTR>(text);
    }
    out[i] = id;
  }
  *count = total;
  *result = out;
  return errors ? MAPI_W_ERRORS_RETURNED : S_OK;
}

}  // namespace platform::mapi
