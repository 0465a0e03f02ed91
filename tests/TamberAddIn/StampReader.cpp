/*
 * Looks up a property by name in one fixed property set and returns its text, with an empty string
 * for a failed lookup, a missing value or a value of another type.
 */
#include "tests/TamberAddIn/StampReader.h"

#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiUtil.h"

namespace tamber::test {

namespace {
constexpr GUID kTamberSet = {
    0x6CE91986, 0xB3C4, 0x2E2C, {0xD5, 0x1E, 0x04, 0x4D, 0x4B, 0x0E, 0xF4, 0x86}};
}  // namespace

std::u16string NamedText(IMAPIProp* object, const char16_t* name) {
  // A writable copy, because lpwstrName is not a pointer to const.
  std::u16string text = name;
  MAPINAMEID id{const_cast<GUID*>(&kTamberSet), MNID_STRING, {}};
  id.Kind.lpwstrName = text.data();
  LPMAPINAMEID ids[] = {&id};
  LPSPropTagArray tags = nullptr;
  if (FAILED(object->GetIDsFromNames(1, ids, MAPI_CREATE, &tags)) || !tags) return {};
  // GetIDsFromNames returns the tag without a usable type, so it must be set before the value is
  // read.
  const ULONG tag = CHANGE_PROP_TYPE(tags->aulPropTag[0], PT_UNICODE);
  MAPIFreeBuffer(tags);
  LPSPropValue value = nullptr;
  std::u16string result;
  if (SUCCEEDED(HrGetOneProp(object, tag, &value)) && PROP_TYPE(value->ulPropTag) == PT_UNICODE)
    result = value->Value.lpszW;
  MAPIFreeBuffer(value);
  return result;
}

}  // namespace tamber::test
