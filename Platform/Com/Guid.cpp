// How GUIDs are parsed, formatted and laid out as bytes.
#include "Platform/Com/Guid.h"

#include <sys/random.h>

#include <cerrno>

namespace platform {
namespace {

// Converts GUIDs between the struct, the dashed hexadecimal text and a 16-byte form whose first
// three fields are little-endian. The functions in the platform namespace do the conversions; the
// global ones wrap them with the null checks, buffer checks and result codes that COM callers
// expect. A new GUID starts as random bytes, gets its version and variant bits there, and is then
// read through the byte form.
std::optional<std::uint64_t> ParseHex(std::u16string_view digits) {
  std::uint64_t value = 0;
  for (char16_t c : digits) {
    int v;
    if (c >= u'0' && c <= u'9') {
      v = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
      v = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
      v = c - u'A' + 10;
    } else {
      return std::nullopt;
    }
    // "1F" gives 1, then 1 * 16 + 15 = 31. The longest group passed in has 12 digits, 48 bits, so
    // the value cannot overflow.
    value = value * 16 + static_cast<std::uint64_t>(v);
  }
  return value;
}

}  // namespace

std::optional<GUID> ParseGuid(std::u16string_view text) {
  // 38 is the 36 characters of the bare form plus two braces; after the cut both forms go through
  // the same checks.
  if (text.size() == 38) {
    if (text.front() != u'{' || text.back() != u'}') return std::nullopt;
    text = text.substr(1, 36);
  }
  // The length is tested first, which keeps the fixed dash positions and the substr calls below in
  // range.
  if (text.size() != 36 || text[8] != u'-' || text[13] != u'-' || text[18] != u'-' ||
      text[23] != u'-') {
    return std::nullopt;
  }
  auto d1 = ParseHex(text.substr(0, 8));
  auto d2 = ParseHex(text.substr(9, 4));
  auto d3 = ParseHex(text.substr(14, 4));
  auto d4a = ParseHex(text.substr(19, 4));
  auto d4b = ParseHex(text.substr(24, 12));
  if (!d1 || !d2 || !d3 || !d4a || !d4b) return std::nullopt;
  GUID guid{};
  guid.Data1 = static_cast<std::uint32_t>(*d1);
  guid.Data2 = static_cast<std::uint16_t>(*d2);
  guid.Data3 = static_cast<std::uint16_t>(*d3);
  // The fourth group holds two bytes, high one first: "C000" gives 0xC0, then 0x00.
  guid.Data4[0] = static_cast<std::uint8_t>(*d4a >> 8);
  guid.Data4[1] = static_cast<std::uint8_t>(*d4a);
  for (int i = 0; i < 6; ++i) {
    // Takes the last group from its top byte down: for "000000000046" the shifts run from 40 to 0,
    // and the last one stores 0x46.
    guid.Data4[2 + i] = static_cast<std::uint8_t>(*d4b >> (8 * (5 - i)));
  }
  return guid;
}

std::u16string FormatGuid(const GUID& guid) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string text = u"{";
  auto put = [&](std::uint64_t value, int digits) {
    // Emits the highest digit first and keeps leading zeros: 0x0B with two digits gives "0B".
    for (int i = digits - 1; i >= 0; --i) text += kHex[(value >> (4 * i)) & 0xF];
  };
  put(guid.Data1, 8);
  text += u'-';
  put(guid.Data2, 4);
  text += u'-';
  put(guid.Data3, 4);
  text += u'-';
  put(guid.Data4[0], 2);
  put(guid.Data4[1], 2);
  text += u'-';
  for (int i = 2; i < 8; ++i) put(guid.Data4[i], 2);
  text += u'}';
  return text;
}

std::array<std::uint8_t, 16> GuidToBytes(const GUID& guid) {
  std::array<std::uint8_t, 16> bytes{};
  // Lowest byte first: 0x00020D0B is stored as 0B 0D 02 00. Data4 is already a byte array and
  // keeps its order.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(guid.Data1 >> (8 * i));
  for (int i = 0; i < 2; ++i) bytes[4 + i] = static_cast<std::uint8_t>(guid.Data2 >> (8 * i));
  for (int i = 0; i < 2; ++i) bytes[6 + i] = static_cast<std::uint8_t>(guid.Data3 >> (8 * i));
  for (int i = 0; i < 8; ++i) bytes[8 + i] = guid.Data4[i];
  return bytes;
}

GUID GuidFromBytes(std::span<const std::uint8_t, 16> bytes) {
  GUID guid{};
  // Runs from the last byte down, so that bytes[0] ends up as the lowest byte of Data1.
  for (int i = 3; i >= 0; --i) guid.Data1 = (guid.Data1 << 8) | bytes[i];
  guid.Data2 = static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8));
  guid.Data3 = static_cast<std::uint16_t>(bytes[6] | (bytes[7] << 8));
  for (int i = 0; i < 8; ++i) guid.Data4[i] = bytes[8 + i];
  return guid;
}

}  // namespace platform

int StringFromGUID2(REFGUID guid, char16_t* text, int size) {
  if (text == nullptr || size < 39) return 0;
  std::u16string formatted = platform::FormatGuid(guid);
  formatted.copy(text, formatted.size());
  text[formatted.size()] = u'\0';
  return static_cast<int>(formatted.size() + 1);
}

HRESULT CLSIDFromString(const char16_t* text, CLSID* clsid) {
  if (text == nullptr || clsid == nullptr) return E_INVALIDARG;
  std::u16string_view view(text);
  // Narrower than ParseGuid, which would also take the 36 characters without braces.
  if (view.size() != 38) return E_INVALIDARG;
  auto guid = platform::ParseGuid(view);
  if (!guid) return E_INVALIDARG;
  *clsid = *guid;
  return S_OK;
}

HRESULT IIDFromString(const char16_t* text, IID* iid) { return CLSIDFromString(text, iid); }

HRESULT CoCreateGuid(GUID* pguid) {
  if (pguid == nullptr) return E_POINTER;
  std::array<std::uint8_t, 16> bytes{};
  size_t filled = 0;
  while (filled < bytes.size()) {
    // May deliver fewer bytes than asked for, so the loop continues behind those already filled;
    // an interrupted call is simply repeated.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return E_FAIL;
    }
    filled += static_cast<size_t>(got);
  }
  // Byte 7 is the high byte of Data3, so its upper half is the first digit of the third text
  // group: 0xAB becomes 0x4B.
  bytes[7] = static_cast<std::uint8_t>((bytes[7] & 0x0F) | 0x40);  // version 4 (Data3 is LE)
  // Sets the top two bits to 10, so the fourth text group begins with 8, 9, A or B.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 1
  *pguid = platform::GuidFromBytes(std::span<const std::uint8_t, 16>(bytes));
  return S_OK;
}
