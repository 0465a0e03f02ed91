// The "__nameid_version1.0" storage holds three streams: the property sets (16 bytes each), the
// entries (8 bytes each: a number or a string offset, then index, set and kind) and the names
// (a 32-bit byte count, UTF-16LE text, padding to 4 bytes).
#include "Platform/Mapi/NamedPropertyMap.h"

#include <cstring>

#include "Platform/Mapi/StorageIo.h"

namespace platform::mapi {
namespace {

constexpr char16_t kGuidStream[] = u"__substg1.0_00020102";
constexpr char16_t kEntryStream[] = u"__substg1.0_00030102";
constexpr char16_t kStringStream[] = u"__substg1.0_00040102";
// Set indexes 1 and 2 are the two well-known sets; the GUID stream's sets follow from 3.
constexpr ULONG kPsMapiIndex = 1;
constexpr ULONG kPsPublicStringsIndex = 2;
constexpr ULONG kFirstStreamSetIndex = 3;
// Named ids run from 0x8000 to 0xFFFE in MAPI, which is 0x7FFF of them. The limit also keeps an
// index within the 16 bits an entry has for it.
constexpr ULONG kMaxNames = 0x7FFF;

// Copies the bytes because an offset into a stream need not be aligned. The caller must have
// checked that four bytes exist at the offset.
std::uint32_t ReadU32(const Bytes& bytes, std::size_t offset) {
  std::uint32_t value;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

void AppendU32(Bytes& bytes, std::uint32_t value) {
  auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
  bytes.insert(bytes.end(), raw, raw + 4);
}

}  // namespace

// A name's position is its id: the third name has kFirstNamedId + 2. Only the field that the kind
// uses is compared, and strings must match exactly, including case.
std::optional<ULONG> NamedPropertyMap::Find(const PropertyName& name) const {
  for (std::size_t i = 0; i < m_names.size(); ++i) {
    const PropertyName& known = m_names[i];
    if (known.propertySet == name.propertySet && known.kind == name.kind &&
        (name.kind == MNID_ID ? known.id == name.id : known.name == name.name)) {
      return kFirstNamedId + static_cast<ULONG>(i);
    }
  }
  return std::nullopt;
}

// New names go at the end, so ids already handed out keep their meaning. A full map gives no id.
std::optional<ULONG> NamedPropertyMap::FindOrAdd(const PropertyName& name) {
  if (auto id = Find(name)) return id;
  if (m_names.size() >= kMaxNames) return std::nullopt;
  // The field the kind does not use is reset, so no stray value stays in the map.
  PropertyName added = name;
  if (added.kind == MNID_ID)
    added.name.clear();
  else
    added.id = 0;
  m_names.push_back(std::move(added));
  return kFirstNamedId + static_cast<ULONG>(m_names.size() - 1);
}

// The lower bound is tested first because the unsigned subtraction would wrap. The pointer leads
// into the vector, so adding a name or loading may invalidate it.
const PropertyName* NamedPropertyMap::NameOf(ULONG id) const {
  if (id < kFirstNamedId || id - kFirstNamedId >= m_names.size()) return nullptr;
  return &m_names[id - kFirstNamedId];
}

// Clears the map at once but fills it only after every entry has passed its checks, so a failed
// load leaves it empty rather than half read.
HRESULT NamedPropertyMap::Load(IStorage* root) {
  m_names.clear();
  ComPtr<IStorage> storage;
  HRESULT hr = root->OpenStorage(kNameIdStorage, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
                                 0, storage.Out());
  // A file without this storage simply has no named properties.
  if (hr == STG_E_FILENOTFOUND) return S_OK;
  if (FAILED(hr)) return hr;
  Bytes guids, entries, strings;
  for (auto [name, bytes] : {std::pair{kGuidStream, &guids}, std::pair{kEntryStream, &entries},
                             std::pair{kStringStream, &strings}}) {
    hr = ReadWholeStream(storage.get(), name, *bytes);
    if (hr == MAPI_E_NOT_FOUND) continue;  // an absent stream is an empty one
    if (FAILED(hr)) return hr;
  }
  // Bytes after the last whole entry are ignored: 20 bytes give 2 entries.
  std::size_t count = entries.size() / 8;
  if (count > kMaxNames) return MAPI_E_CORRUPT_DATA;
  std::vector<PropertyName> names(count);
  std::vector<bool> seen(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t first = ReadU32(entries, i * 8);
    std::uint32_t second = ReadU32(entries, i * 8 + 4);
    // The high half is the index; below it come the set and, in the lowest bit, the kind. For
    // example 0x00020007 is index 2, set 3, a string name.
    ULONG index = second >> 16;
    ULONG set = (second & 0xFFFF) >> 1;
    PropertyName name;
    name.kind = (second & 1) ? MNID_STRING : MNID_ID;
    if (set == kPsMapiIndex) {
      name.propertySet = PS_MAPI;
    } else if (set == kPsPublicStringsIndex) {
      name.propertySet = PS_PUBLIC_STRINGS;
    } else if (set >= kFirstStreamSetIndex &&
               (set - kFirstStreamSetIndex + 1) * 16 <= guids.size()) {
      // Set 3 is bytes 0 to 15 of the GUID stream and set 4 is bytes 16 to 31, so the test above
      // requires 32 bytes for set 4.
      name.propertySet = GuidFromBytes(
          std::span<const std::uint8_t, 16>(guids.data() + (set - kFirstStreamSetIndex) * 16, 16));
    } else {
      return MAPI_E_CORRUPT_DATA;
    }
    if (name.kind == MNID_ID) {
      name.id = static_cast<LONG>(first);
    } else {
      // The offset is compared with the size before subtracting, since the unsigned difference
      // would otherwise wrap and let a bad offset through.
      if (first > strings.size() || strings.size() - first < 4) return MAPI_E_CORRUPT_DATA;
      std::uint32_t length = ReadU32(strings, first);
      // The length counts bytes, so it must be even for UTF-16. In a 12-byte stream a name at
      // offset 0 can have at most 8 bytes after its count.
      if (length % 2 != 0 || length > strings.size() - first - 4) return MAPI_E_CORRUPT_DATA;
      name.name.resize(length / 2);
      std::memcpy(name.name.data(), strings.data() + first + 4, length);
    }
    // The index says which id the entry maps; each id must be named once.
    if (index >= count || seen[index]) return MAPI_E_CORRUPT_DATA;
    seen[index] = true;
    names[index] = std::move(name);
  }
  // Each of the count entries took a different index below count, so no slot is left unfilled.
  m_names = std::move(names);
  return S_OK;
}

HRESULT NamedPropertyMap::Save(IStorage* root) const {
  ComPtr<IStorage> storage;
  HRESULT hr = root->CreateStorage(
      kNameIdStorage, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, storage.Out());
  if (FAILED(hr)) return hr;
  Bytes guids, entries, strings;
  std::vector<GUID> sets;
  for (std::size_t i = 0; i < m_names.size(); ++i) {
    const PropertyName& name = m_names[i];
    ULONG set;
    if (name.propertySet == PS_MAPI) {
      set = kPsMapiIndex;
    } else if (name.propertySet == PS_PUBLIC_STRINGS) {
      set = kPsPublicStringsIndex;
    } else {
      std::size_t at = 0;
      while (at < sets.size() && !(sets[at] == name.propertySet)) ++at;
      // A set's GUID is written only at its first use; later names of that set share its index.
      if (at == sets.size()) {
        sets.push_back(name.propertySet);
        auto bytes = GuidToBytes(name.propertySet);
        guids.insert(guids.end(), bytes.begin(), bytes.end());
      }
      set = kFirstStreamSetIndex + static_cast<ULONG>(at);
    }
    if (name.kind == MNID_ID) {
      AppendU32(entries, static_cast<std::uint32_t>(name.id));
    } else {
      // The entry takes the offset before the text is appended, so it points at the byte count.
      AppendU32(entries, static_cast<std::uint32_t>(strings.size()));
      // The count leaves out the padding: a 3-character name stores 6, takes 10 bytes and is
      // padded to 12, where the next name starts.
      AppendU32(strings, static_cast<std::uint32_t>(name.name.size() * 2));
      auto* raw = reinterpret_cast<const std::uint8_t*>(name.name.data());
      strings.insert(strings.end(), raw, raw + name.name.size() * 2);
      while (strings.size() % 4 != 0) strings.push_back(0);
    }
    // The reverse of the split in Load: name 5, a number in set 1, becomes 0x00050002.
    AppendU32(entries, (static_cast<std::uint32_t>(i) << 16) | (set << 1) |
                           (name.kind == MNID_STRING ? 1u : 0u));
  }
  hr = WriteWholeStream(storage.get(), kGuidStream, guids);
  if (SUCCEEDED(hr)) hr = WriteWholeStream(storage.get(), kEntryStream, entries);
  if (SUCCEEDED(hr)) hr = WriteWholeStream(storage.get(), kStringStream, strings);
  return hr;
}

}  // namespace platform::mapi
