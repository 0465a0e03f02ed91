// Values keep the file's byte form, so loading and saving copy bytes and only SPropValue
// conversion knows the C layout.
#include "Platform/Mapi/PropertyValue.h"

#include <cstring>

#include "Platform/Mapi/CodePageText.h"
#include "Platform/Mapi/MapiAllocator.h"

namespace platform::mapi {
namespace {

// Property values are translated between the stored form, plain bytes or a list of byte items, and
// MAPI's SPropValue. Going out, variable-size data is copied into blocks chained to a parent
// allocation; coming in, everything is copied out of the caller's memory and string terminators
// are left behind. FixedSize and IsValueType decide which types are accepted and how many bytes
// they take. Text conversion and the small Make and Of helpers work on the stored form alone. This
// helper refuses sizes near the 32-bit limit before the cast could cut them.
HRESULT AllocMore(std::size_t size, void* parent, void** block) {
  if (size > 0xFFFFFFF0u) return MAPI_E_NOT_ENOUGH_MEMORY;
  return MAPIAllocateMore(static_cast<ULONG>(size), parent, block);
}

// A copy of `bytes` followed by `terminator` zero bytes.
HRESULT CopyOut(const Bytes& bytes, std::size_t terminator, void* parent, void** block) {
  HRESULT hr = AllocMore(bytes.size() + terminator, parent, block);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (SUCCEEDED(hr) && !bytes.empty()) std::memcpy(*block, bytes.data(), bytes.size());
  return hr;
}

Bytes BytesOf(const void* data, std::size_t size) {
  auto* begin = static_cast<const std::uint8_t*>(data);
  return Bytes(begin, begin + size);
}

Bytes Utf16Bytes(std::u16string_view text) { return BytesOf(text.data(), text.size() * 2); }

// A trailing odd byte is dropped: 5 bytes give 2 characters.
std::u16string TextOfUtf16Bytes(const Bytes& bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
  return text;
}

// An unknown code page is Windows-1252, the last default of a message store.
UINT CodePageOrDefault(UINT codePage) { return codePage ? codePage : 1252; }

// The stored bytes do not tell their code page, so it must be passed in; 0 takes the default.
Bytes String8ToUnicode(const Bytes& bytes, UINT codePage) {
  return Utf16Bytes(DecodeCodePage(bytes, CodePageOrDefault(codePage)));
}
Bytes UnicodeToString8(const Bytes& bytes, UINT codePage) {
  std::string text = EncodeCodePage(TextOfUtf16Bytes(bytes), CodePageOrDefault(codePage));
  return Bytes(text.begin(), text.end());
}

// A copy of a single binary (as it is), 8-bit string (one zero byte after) or UTF-16 string
// (whole characters, two zero bytes after) value.
HRESULT CopyOutVariable(ULONG type, const Bytes& bytes, void* parent, void** block) {
  if (type == PT_UNICODE) {
    // Clearing the lowest bit of the size cuts half a character off the end: 5 bytes become 4.
    Bytes even(bytes.begin(), bytes.begin() + (bytes.size() & ~std::size_t{1}));
    return CopyOut(even, 2, parent, block);
  }
  return CopyOut(bytes, type == PT_STRING8 ? 1 : 0, parent, block);
}

// Fills a multi-valued array of `size`-byte items. Every such array is a count followed by a
// pointer to the items, so MVl serves for all of them.
HRESULT FixedArrayOut(const std::vector<Bytes>& items, std::size_t size, void* parent, _PV& pv) {
  void* block = nullptr;
  HRESULT hr = AllocMore(items.size() * size, parent, &block);
  if (FAILED(hr)) return hr;
  auto* out = static_cast<std::uint8_t*>(block);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Items sit at multiples of `size`, the third 8-byte item at offset 16. The copy is limited to
    // `size`, so an overlong item cannot run into its neighbour.
    std::memcpy(out + i * size, items[i].data(), std::min(items[i].size(), size));
  }
  pv.MVl.cValues = static_cast<ULONG>(items.size());
  pv.MVl.lpl = static_cast<LONG*>(block);
  return S_OK;
}

}  // namespace

// For an array type this is the size of one item, so PT_MV_LONG gives 4 like PT_LONG. Strings,
// binaries and unknown types give 0, which callers use as the test for "not fixed-size".
std::size_t FixedSize(ULONG type) {
  switch (type & ~MV_FLAG) {
    case PT_I2:
    case PT_BOOLEAN:
      return 2;
    case PT_LONG:
    case PT_R4:
    case PT_ERROR:
      return 4;
    case PT_DOUBLE:
    case PT_CURRENCY:
    case PT_APPTIME:
    case PT_I8:
    case PT_SYSTIME:
      return 8;
    case PT_CLSID:
      return 16;
    default:
      return 0;
  }
}

bool IsValueType(ULONG type) {
  ULONG base = type & ~MV_FLAG;
  if (type & MV_FLAG) {
    // FixedSize ignores the array flag and would accept these two, so arrays of them have to be
    // refused before it is asked.
    if (base == PT_ERROR || base == PT_BOOLEAN) return false;
  } else if (base == PT_ERROR || base == PT_BOOLEAN) {
    return true;
  }
  return FixedSize(base) > 0 || base == PT_STRING8 || base == PT_UNICODE || base == PT_BINARY;
}

// Blocks are chained to `parent`, also those made before a failure, so the caller cleans up by
// freeing `parent`. Only numbers, times and booleans are held in `target` itself.
HRESULT ToSPropValue(const PropertyValue& value, SPropValue& target, void* parent) {
  target = SPropValue{};
  target.ulPropTag = value.tag;
  ULONG type = PROP_TYPE(value.tag);
  void* block = nullptr;
  HRESULT hr = S_OK;
  auto& pv = target.Value;
  switch (type) {
    case PT_I2:
    case PT_BOOLEAN:
    case PT_LONG:
    case PT_R4:
    case PT_ERROR:
    case PT_DOUBLE:
    case PT_CURRENCY:
    case PT_APPTIME:
    case PT_I8:
    case PT_SYSTIME:
      // The members of the value union all begin at its start, so one copy serves every type here.
      // The limit keeps an overlong stored value from overwriting what follows.
      std::memcpy(&pv, value.bytes.data(), std::min(value.bytes.size(), FixedSize(type)));
      if (type == PT_BOOLEAN) pv.b = pv.b ? 1 : 0;
      return S_OK;
    case PT_CLSID:
      // Readers will take 16 bytes through the GUID pointer, so any other length is refused.
      if (value.bytes.size() != 16) return MAPI_E_CORRUPT_DATA;
      hr = CopyOut(value.bytes, 0, parent, &block);
      pv.lpguid = static_cast<LPGUID>(block);
      return hr;
    case PT_STRING8:
      hr = CopyOutVariable(type, value.bytes, parent, &block);
      pv.lpszA = static_cast<LPSTR>(block);
      return hr;
    case PT_UNICODE:
      hr = CopyOutVariable(type, value.bytes, parent, &block);
      pv.lpszW = static_cast<LPWSTR>(block);
      return hr;
    case PT_BINARY:
      hr = CopyOutVariable(type, value.bytes, parent, &block);
      // The count is the exact stored length, as a binary has no terminator.
      pv.bin.cb = static_cast<ULONG>(value.bytes.size());
      pv.bin.lpb = static_cast<LPBYTE>(block);
      return hr;
    case PT_MV_BINARY:
    case PT_MV_STRING8:
    case PT_MV_UNICODE: {
      // A binary item needs a length and a pointer, while a string item is just a pointer.
      std::size_t slot = type == PT_MV_BINARY ? sizeof(SBinary) : sizeof(void*);
      hr = AllocMore(value.items.size() * slot, parent, &block);
      if (FAILED(hr)) return hr;
      for (std::size_t i = 0; i < value.items.size(); ++i) {
        void* item = nullptr;
        const Bytes& bytes = value.items[i];
        // Without the array flag the type names the single item, PT_MV_UNICODE (0x101F) becoming
        // PT_UNICODE (0x001F), and the item is copied by the same rules as a single value.
        hr = CopyOutVariable(type & ~MV_FLAG, bytes, parent, &item);
        if (FAILED(hr)) return hr;
        if (type == PT_MV_BINARY) {
          static_cast<SBinary*>(block)[i] = {static_cast<ULONG>(bytes.size()),
                                             static_cast<LPBYTE>(item)};
        } else {
          static_cast<void**>(block)[i] = item;  // LPSTR or LPWSTR
        }
      }
      // cValues comes first in every multi-valued array, so one assignment serves all three.
      pv.MVbin.cValues = static_cast<ULONG>(value.items.size());
      pv.MVbin.lpbin = static_cast<SBinary*>(block);
      return S_OK;
    }
    default:
      // Every other multi-valued type is a plain array of fixed-size items.
      if ((type & MV_FLAG) && IsValueType(type) && FixedSize(type) > 0)
        return FixedArrayOut(value.items, FixedSize(type), parent, pv);
      // Objects and arrays of booleans or errors end here, among others.
      return MAPI_E_INVALID_TYPE;
  }
}

// The result shares no memory with `source`. Its code page is not set here; SetPropsOn marks the
// values after storing them. On failure `value` may be partly filled and must not be used.
HRESULT FromSPropValue(const SPropValue& source, PropertyValue& value) {
  value = PropertyValue{};
  value.tag = source.ulPropTag;
  ULONG type = PROP_TYPE(source.ulPropTag);
  const auto& pv = source.Value;
  // Must precede the reads below, since the type alone says which union member is valid.
  if (!IsValueType(type)) return MAPI_E_INVALID_TYPE;
  if (!(type & MV_FLAG)) {
    switch (type) {
      case PT_CLSID:
        if (!pv.lpguid) return MAPI_E_INVALID_PARAMETER;
        value.bytes = BytesOf(pv.lpguid, 16);
        return S_OK;
      case PT_STRING8:
        if (!pv.lpszA) return MAPI_E_INVALID_PARAMETER;
        // The length comes from the terminator, so text after an embedded zero is not kept.
        value.bytes = BytesOf(pv.lpszA, std::strlen(pv.lpszA));
        return S_OK;
      case PT_UNICODE:
        if (!pv.lpszW) return MAPI_E_INVALID_PARAMETER;
        value.bytes = Utf16Bytes(pv.lpszW);
        return S_OK;
      case PT_BINARY:
        // A null pointer is accepted with a count of 0 and gives an empty value.
        if (!pv.bin.lpb && pv.bin.cb > 0) return MAPI_E_INVALID_PARAMETER;
        value.bytes = BytesOf(pv.bin.lpb, pv.bin.cb);
        return S_OK;
      case PT_BOOLEAN:
        // Any nonzero input is stored as 1, in the two bytes that FixedSize gives for a boolean.
        value.bytes = {static_cast<std::uint8_t>(pv.b ? 1 : 0), 0};
        return S_OK;
      default:
        value.bytes = BytesOf(&pv, FixedSize(type));
        return S_OK;
    }
  }
  ULONG count = pv.MVbin.cValues;
  // Every array type has its count and item pointer in the same places, so this check through
  // MVbin covers them all.
  if (count > 0 && !pv.MVbin.lpbin) return MAPI_E_INVALID_PARAMETER;
  std::size_t size = FixedSize(type);
  switch (type) {
    case PT_MV_BINARY:
      for (ULONG i = 0; i < count; ++i) {
        const SBinary& item = pv.MVbin.lpbin[i];
        if (!item.lpb && item.cb > 0) return MAPI_E_INVALID_PARAMETER;
        value.items.push_back(BytesOf(item.lpb, item.cb));
      }
      return S_OK;
    case PT_MV_STRING8:
      for (ULONG i = 0; i < count; ++i) {
        // One null string refuses the whole array, not just that item.
        if (!pv.MVszA.lppszA[i]) return MAPI_E_INVALID_PARAMETER;
        value.items.push_back(BytesOf(pv.MVszA.lppszA[i], std::strlen(pv.MVszA.lppszA[i])));
      }
      return S_OK;
    case PT_MV_UNICODE:
      for (ULONG i = 0; i < count; ++i) {
        if (!pv.MVszW.lppszW[i]) return MAPI_E_INVALID_PARAMETER;
        value.items.push_back(Utf16Bytes(pv.MVszW.lppszW[i]));
      }
      return S_OK;
    default:
      // Every other multi-valued array is a plain array of `size`-byte items.
      {
        // Item i begins i * `size` bytes in: for 16-byte GUIDs, item 2 is read from offset 32.
        auto* base = static_cast<const std::uint8_t*>(static_cast<const void*>(pv.MVl.lpl));
        for (ULONG i = 0; i < count; ++i) value.items.push_back(BytesOf(base + i * size, size));
      }
      return S_OK;
  }
}

// Changes only between 8-bit and Unicode text, single or array; the same type gives a plain copy
// and any other pair nullopt. With code page 1252 the byte E9 becomes E9 00.
std::optional<PropertyValue> ConvertValue(const PropertyValue& value, ULONG type) {
  ULONG have = PROP_TYPE(value.tag);
  if (have == type) return value;
  PropertyValue converted;
  converted.tag = CHANGE_PROP_TYPE(value.tag, type);
  // Kept on the Unicode result too, so converting back uses the same code page.
  converted.codePage = value.codePage;
  const UINT codePage = value.codePage;
  if (have == PT_STRING8 && type == PT_UNICODE) {
    converted.bytes = String8ToUnicode(value.bytes, codePage);
  } else if (have == PT_UNICODE && type == PT_STRING8) {
    converted.bytes = UnicodeToString8(value.bytes, codePage);
  } else if (have == PT_MV_STRING8 && type == PT_MV_UNICODE) {
    for (const auto& item : value.items)
      converted.items.push_back(String8ToUnicode(item, codePage));
  } else if (have == PT_MV_UNICODE && type == PT_MV_STRING8) {
    for (const auto& item : value.items)
      converted.items.push_back(UnicodeToString8(item, codePage));
  } else {
    return std::nullopt;
  }
  return converted;
}

// The Make helpers do not compare `tag` with the data; the caller has to pass a tag of the
// matching type.
PropertyValue MakeLong(ULONG tag, LONG value) {
  return PropertyValue{tag, BytesOf(&value, sizeof value), {}};
}
PropertyValue MakeBool(ULONG tag, bool value) {
  return PropertyValue{tag, {static_cast<std::uint8_t>(value ? 1 : 0), 0}, {}};
}
// The length is taken from the view, so embedded zeros are kept and no terminator is stored.
PropertyValue MakeUnicode(ULONG tag, std::u16string_view text) {
  return PropertyValue{tag, Utf16Bytes(text), {}};
}
// Taken by value and moved, so a caller that hands over a temporary pays for no copy.
PropertyValue MakeBinary(ULONG tag, Bytes bytes) {
  return PropertyValue{tag, std::move(bytes), {}};
}

// Whatever is not PT_STRING8 is read as UTF-16, so this is meant for single string values only.
std::u16string UnicodeOf(const PropertyValue& value) {
  if (PROP_TYPE(value.tag) == PT_STRING8) {
    return DecodeCodePage(value.bytes, CodePageOrDefault(value.codePage));
  }
  return TextOfUtf16Bytes(value.bytes);
}

// Missing high bytes count as zero and bytes past the fourth are ignored. An empty value gives 0,
// and the two bytes 05 00 give 5; a 16-bit value is not sign-extended, so FF FF gives 65535.
LONG LongOf(const PropertyValue& value) {
  LONG result = 0;
  std::memcpy(&result, value.bytes.data(), std::min(value.bytes.size(), sizeof result));
  return result;
}

}  // namespace platform::mapi
