// Ids are plain bytes so that they survive being turned into hex text and back by callers.
#include "Platform/Mapi/StoreEntryId.h"

#include <cstring>
#include <mutex>
#include <random>

namespace platform::mapi {

// The offsets are 0 for flags, 4 for the store, 20 for the kind and 24 for the object, ending at
// 40. The flag bytes keep the zero fill, so the result is the long-term form.
Bytes StoreEntryId::Encode() const {
  Bytes bytes(kStoreEntryIdSize, 0);
  auto storeBytes = GuidToBytes(store);
  std::memcpy(bytes.data() + 4, storeBytes.data(), 16);
  ULONG kindValue = static_cast<ULONG>(kind);
  std::memcpy(bytes.data() + 20, &kindValue, 4);
  auto objectBytes = GuidToBytes(object);
  std::memcpy(bytes.data() + 24, objectBytes.data(), 16);
  return bytes;
}

// The short-term flag is accepted but not kept, so both forms of an id decode to equal values, and
// encoding the result again gives the long-term form.
std::optional<StoreEntryId> StoreEntryId::Decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kStoreEntryIdSize) return std::nullopt;
  if ((bytes[0] != 0 && bytes[0] != MAPI_SHORTTERM) || bytes[1] || bytes[2] || bytes[3])
    return std::nullopt;
  ULONG kindValue;
  std::memcpy(&kindValue, bytes.data() + 20, 4);
  // Checked before the cast so that `kind` holds a named enumerator. The value is unsigned, so the
  // upper bound is enough: 3 passes, 4 is refused.
  if (kindValue > static_cast<ULONG>(EntryKind::Message)) return std::nullopt;
  StoreEntryId id;
  id.store = GuidFromBytes(bytes.subspan<4, 16>());
  id.kind = static_cast<EntryKind>(kindValue);
  id.object = GuidFromBytes(bytes.subspan<24, 16>());
  return id;
}

// An empty id stays empty, as there is no flag byte to set.
Bytes ShortTermEntryId(std::span<const std::uint8_t> entryId) {
  Bytes bytes(entryId.begin(), entryId.end());
  if (!bytes.empty()) bytes[0] = MAPI_SHORTTERM;
  return bytes;
}

// The engine is seeded once, on the first call, and shared by all threads; the lock covers both
// draws because each one changes its state.
GUID NewGuid() {
  static std::mutex lock;
  static std::mt19937_64 engine{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }()};
  std::array<std::uint8_t, 16> bytes;
  {
    std::lock_guard guard(lock);
    std::uint64_t a = engine(), b = engine();
    std::memcpy(bytes.data(), &a, 8);
    std::memcpy(bytes.data() + 8, &b, 8);
  }
  // Byte 7 is the high byte of Data3, so its upper half carries the version: 0xAB becomes 0x4B.
  // Byte 8 carries the variant in its top two bits: 0xC5 becomes 0x85.
  bytes[7] = static_cast<std::uint8_t>((bytes[7] & 0x0F) | 0x40);  // version 4 (Data3 is LE)
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return GuidFromBytes(std::span<const std::uint8_t, 16>(bytes));
}

std::u16string HexText(std::span<const std::uint8_t> bytes) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0xF]);
  }
  return text;
}

namespace {
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}
}  // namespace

// Empty text gives an empty byte string, not nullopt, so callers that need content must check for
// it.
std::optional<Bytes> ParseHexText(std::u16string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  Bytes bytes(text.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "3f" the digits are 3 and 15, giving 3 * 16 + 15 = 63.
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return bytes;
}

std::string GuidFileStem(const GUID& guid) {
  auto bytes = GuidToBytes(guid);
  std::u16string hex = HexText(bytes);
  // Narrowing each character loses nothing, since HexText emits only ASCII digits and letters.
  return std::string(hex.begin(), hex.end());
}

std::optional<GUID> GuidFromFileStem(std::string_view stem) {
  // 32 digits parse to exactly 16 bytes, which the fixed-size span below relies on. Lower case is
  // accepted too, although GuidFileStem writes upper case.
  if (stem.size() != 32) return std::nullopt;
  auto bytes = ParseHexText(std::u16string(stem.begin(), stem.end()));
  if (!bytes) return std::nullopt;
  return GuidFromBytes(std::span<const std::uint8_t, 16>(bytes->data(), 16));
}

}  // namespace platform::mapi
