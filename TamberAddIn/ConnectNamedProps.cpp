// The add-in's named properties and the PGP status of a message. Named-property ids are per
// store, so the tags are looked up for each store the run opens (CConnect::GetMsgStore).
#include <initializer_list>
#include <vector>

#include "TamberAddIn/Connect.h"
#include "TamberAddIn/MapiCallHelpers.h"
#include "TamberAddIn/TamberNamedProps.h"

namespace {

using LOGGER::SEVERITY_FAILURE;
using LOGGER::SEVERITY_TRACE;

// GetIDsFromNames with MAPI_CREATE for string names of one property set. S_OK only when every
// name was mapped; MAPI_W_ERRORS_RETURNED (a name left unmapped) and failures are logged, and
// the caller then writes nothing.
HRESULT LookUpNames(IMAPIProp* pObject, const GUID& propertySet,
                    std::initializer_list<const char16_t*> names, CMapiBuffer<SPropTagArray>& tags,
                    LOGGER::CBWFuncLog& log) {
  if (!pObject) {
    BWLOG_CONDITION(log, u"NULL == pMessage", SEVERITY_FAILURE);
    return E_INVALIDARG;
  }
  // MAPINAMEID holds non-const pointers, so the set and the names are copied into locals that live
  // until the call returns.
  GUID set = propertySet;
  std::vector<std::u16string> texts;
  // Every name is stored before the loop below takes an address: a later emplace_back could move
  // the strings and leave lpwstrName dangling.
  for (const char16_t* name : names) texts.emplace_back(name);
  std::vector<MAPINAMEID> entries(texts.size());
  std::vector<LPMAPINAMEID> pointers;
  for (size_t i = 0; i < texts.size(); ++i) {
    entries[i].lpguid = &set;
    entries[i].ulKind = MNID_STRING;
    entries[i].Kind.lpwstrName = texts[i].data();
    pointers.push_back(&entries[i]);
  }
  // The ids come back in the order of the names, and the callers pick them by position.
  HRESULT hr = pObject->GetIDsFromNames(static_cast<ULONG>(pointers.size()), pointers.data(),
                                        MAPI_CREATE, tags.Out());
  if (FAILED(hr)) {
    LogMapiFailure(log, u"pMessage->GetIDsFromNames failed", u"GetIDsFromNames returned 0x%08lx",
                   hr);
    log.LogReturnText(u"");
    return hr;
  }
  // This is a warning code, so FAILED does not catch it and it needs its own test.
  if (hr == MAPI_W_ERRORS_RETURNED) {
    BWLOG_CONDITION(log, u"pMessage->GetIDsFromNames failed -- MAPI_W_ERRORS_RETURNED",
                    SEVERITY_FAILURE);
    log.LogFormat(u"GetIDsFromNames returned 0x%08lx", static_cast<ULONG>(hr));
    return hr;
  }
  if (!tags.get() || tags->cValues != pointers.size()) return MAPI_E_CALL_FAILED;
  return S_OK;
}

}  // namespace

// Fills both outputs or neither. On failure they keep what they held, so the caller must set them
// to 0 first, as GetMsgStore does. Either pointer may be null.
void CConnect::GetTamberPropTags(IMAPIProp* pObject, ULONG* pulGuidTag, ULONG* pulInfoTag) {
  LOGGER::CBWFuncLog log(u"CConnect::GetTamberPropTags");
  CMapiBuffer<SPropTagArray> tags;
  if (LookUpNames(pObject, PS_TAMBER_PROPS, {kTamberPropGuidName, kTamberPropInfoName}, tags,
                  log) != S_OK)
    return;
  const ULONG* found = tags->aulPropTag;
  if (PROP_TYPE(found[0]) == PT_ERROR || PROP_TYPE(found[1]) == PT_ERROR) return;
  // The ids arrive without a type. CHANGE_PROP_TYPE keeps the upper 16 bits and sets the lower
  // ones: 0x80010000 becomes 0x8001001F, a PT_UNICODE tag.
  if (pulGuidTag) *pulGuidTag = CHANGE_PROP_TYPE(found[0], PT_UNICODE);
  if (pulInfoTag) *pulInfoTag = CHANGE_PROP_TYPE(found[1], PT_UNICODE);
  log.LogReturnText(u"");
}

ULONG CConnect::GetTamberRestoredItemsFolderPropTag(IMAPIProp* pObject) {
  LOGGER::CBWFuncLog log(u"CConnect::GetTamberRestoredItemsFolderPropTag");
  CMapiBuffer<SPropTagArray> tags;
  if (LookUpNames(pObject, PS_TAMBER_PROPS, {kTamberRestoredItemsName}, tags, log) != S_OK ||
      PROP_TYPE(tags->aulPropTag[0]) == PT_ERROR)
    return 0;
  return CHANGE_PROP_TYPE(tags->aulPropTag[0], PT_BINARY);
}

// Judges each tag on its own, unlike GetTamberPropTags, so one output may be filled while the
// other keeps its value.
void CConnect::GetPGPPropTags(IMAPIProp* pObject, ULONG* pulPGPTag, ULONG* pulPGPDecryptedTag) {
  LOGGER::CBWFuncLog log(u"CConnect::GetPGPPropTags");
  CMapiBuffer<SPropTagArray> tags;
  if (LookUpNames(pObject, PS_INTERNET_HEADERS, {kPGPUniversalName, kPGPUniversalDecryptedName},
                  tags, log) != S_OK)
    return;
  ULONG* outs[] = {pulPGPTag, pulPGPDecryptedTag};
  const char16_t* errorTexts[] = {u"if( PT_ERROR == PROP_TYPE( pPropTags->aulPropTag[0] ) )",
                                  u"if( PT_ERROR == PROP_TYPE( pPropTags->aulPropTag[1] ) )"};
  for (int i = 0; i < 2; ++i) {
    if (PROP_TYPE(tags->aulPropTag[i]) == PT_ERROR) {
      BWLOG_CONDITION(log, errorTexts[i], SEVERITY_FAILURE);
    } else if (outs[i]) {
      *outs[i] = CHANGE_PROP_TYPE(tags->aulPropTag[i], PT_UNICODE);
    }
  }
}

// Works with the tags GetMsgStore cached for the current store, so the message must come from that
// store. The presence of the first property means encrypted, whatever its value; the second one
// turns that into decrypted when its text is "TRUE" in any letter case.
int CConnect::GetMessagePGPStatus(IMessage* pMessage) {
  LOGGER::CBWFuncLog log(u"CConnect::GetMessagePGPStatus");
  if (0 == m_ulPGPProp || 0 == m_ulPGPDecryptedProp) {
    BWLOG_CONDITION(log, u"if( 0 == m_ulPGPProp || 0 == m_ulPGPDecryptedProp )", SEVERITY_FAILURE);
    return PGP_NONE;
  }
  if (!pMessage) return PGP_NONE;
  SizedPropTagArray<2> tags;
  tags.aulPropTag = {m_ulPGPProp, m_ulPGPDecryptedProp};
  ULONG count = 0;
  CMapiBuffer<SPropValue> values;
  HRESULT hr = pMessage->GetProps(tags.get(), 0, &count, values.Out());
  // A property the message lacks is no failure: GetProps still returns two values, with PT_ERROR
  // as the type in the slot of the missing one.
  if (FAILED(hr) || count != 2) {
    LogMapiFailure(log, u"pMessage->GetProps failed", u"GetProps returned 0x%08lx", hr);
    return PGP_NONE;
  }
  int status = PGP_NONE;
  if (PROP_TYPE(values[0].ulPropTag) != PT_ERROR) {
    const SPropValue& decrypted = values[1];
    // The type is tested before lpszW is read, because for a missing property the same union holds
    // an error code.
    bool isTrue = PROP_TYPE(decrypted.ulPropTag) == PT_UNICODE && decrypted.Value.lpszW &&
                  CString(decrypted.Value.lpszW).CompareNoCase(u"TRUE") == 0;
    status = isTrue ? PGP_DECRYPTED : PGP_ENCRYPTED;
  }
  log.LogFormat(u"<Return> %d", status);
  return status;
}
