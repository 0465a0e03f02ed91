// One MAPI property value as the message stand-ins keep it: its tag and its bytes in the
// little-endian form of the message file (fixed values in their natural size, strings without a
// terminator, PT_UNICODE as UTF-16LE), and the items of a multi-valued property. Converts to and
// from SPropValue, and between the 8-bit and UTF-16 string types as MAPI does for GetProps: in the
// code page of the object the value belongs to, which the value carries (MessageCodePage.h).
// PT_OBJECT values are not kept here: objects live beside the properties (attachments' data).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Mapi/MapiDefs.h"

namespace platform::mapi {

using Bytes = std::vector<std::uint8_t>;

struct PropertyValue {
  ULONG tag = PR_NULL;
  Bytes bytes;               // single value
  std::vector<Bytes> items;  // multi-valued
  // The code page of the owning object's 8-bit strings, used when a string value is converted
  // between PT_STRING8 and PT_UNICODE; 0 when not known (Windows-1252). Where the value is read
  // from says what it is; it is not part of the value, so equality ignores it.
  UINT codePage = 0;

  bool operator==(const PropertyValue& other) const {
    return tag == other.tag && bytes == other.bytes && items == other.items;
  }
};

// The size of a fixed-size type's value (PT_CLSID: 16), 0 for a variable-size type.
std::size_t FixedSize(ULONG type);
// True for the single and multi-valued types kept as values (everything but PT_OBJECT,
// PT_UNSPECIFIED and PT_NULL, and types MAPI does not define).
bool IsValueType(ULONG type);

// Fills `target` from `value`; every pointer it holds is allocated with MAPIAllocateMore on
// `parent`. MAPI_E_NOT_ENOUGH_MEMORY when short.
HRESULT ToSPropValue(const PropertyValue& value, SPropValue& target, void* parent);
// MAPI_E_INVALID_TYPE for a type that is not a value type, MAPI_E_INVALID_PARAMETER for null
// pointers with a non-zero count.
HRESULT FromSPropValue(const SPropValue& source, PropertyValue& value);

// `value` as `type`: the same value for the same type; PT_STRING8 and PT_UNICODE (and their
// multi-valued forms) converted into each other in the value's code page; nullopt otherwise. The
// result keeps the code page.
std::optional<PropertyValue> ConvertValue(const PropertyValue& value, ULONG type);

// Builders and readers for the common types.
PropertyValue MakeLong(ULONG tag, LONG value);
PropertyValue MakeBool(ULONG tag, bool value);
PropertyValue MakeUnicode(ULONG tag, std::u16string_view text);
PropertyValue MakeBinary(ULONG tag, Bytes bytes);
std::u16string UnicodeOf(const PropertyValue& value);
LONG LongOf(const PropertyValue& value);

}  // namespace platform::mapi
