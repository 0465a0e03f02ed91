// Entry ids of the folder-based store: 40 bytes, stable for the life of the object they name.
//   4 flag bytes (0), the store's GUID (16, the provider part), the kind (32-bit little-endian),
//   the object's GUID (16).
// A store has two forms, as in MAPI: the profile's (kind Profile, the stores table's PR_ENTRYID)
// and the store's own (kind Store, PR_STORE_ENTRYID); both open the store. A message moved to
// another folder gets a new id, as it does in a real store. Also the "%02X" text form.
// Like MAPI's, an id has a short-term form (MAPI_SHORTTERM in the first flag byte) that names the
// same object: it opens it and CompareEntryIDs finds it equal, but its bytes differ.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "Platform/Mapi/PropertyValue.h"

namespace platform::mapi {

enum class EntryKind : ULONG { Profile = 0, Store = 1, Folder = 2, Message = 3 };

struct StoreEntryId {
  GUID store = GUID_NULL;
  EntryKind kind = EntryKind::Store;
  GUID object = GUID_NULL;

  Bytes Encode() const;
  // nullopt for bytes that are not an id of this store stand-in.
  static std::optional<StoreEntryId> Decode(std::span<const std::uint8_t> bytes);
  bool operator==(const StoreEntryId&) const = default;
};

inline constexpr std::size_t kStoreEntryIdSize = 40;
// The first flag byte of a short-term entry id.
inline constexpr std::uint8_t MAPI_SHORTTERM = 0x80;

// The short-term form of `entryId` (a copy with MAPI_SHORTTERM set).
Bytes ShortTermEntryId(std::span<const std::uint8_t> entryId);

// A new random GUID (version 4).
GUID NewGuid();
// Upper-case hex, two digits per byte, no separators.
std::u16string HexText(std::span<const std::uint8_t> bytes);
// The bytes of a hex text (either case); nullopt for an odd length or a stray character.
std::optional<Bytes> ParseHexText(std::u16string_view text);
// The 32 hex digits of a GUID's byte form, the name the store gives message files.
std::string GuidFileStem(const GUID& guid);
std::optional<GUID> GuidFromFileStem(std::string_view stem);

}  // namespace platform::mapi
