// The named properties of a message file: the mapping between names (a property set and a number
// or a text) and the ids 0x8000 and up that the file's properties use, stored in the
// "__nameid_version1.0" storage. Embedded messages share the mapping of their top-level message.
// Not thread-safe. Does not write the hash-bucket streams (0x1000 and up): readers look names up
// through the entry stream.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Com/Storage.h"
#include "Platform/Mapi/MapiDefs.h"

namespace platform::mapi {

struct PropertyName {
  GUID propertySet = GUID_NULL;
  ULONG kind = MNID_ID;  // MNID_ID or MNID_STRING
  LONG id = 0;
  std::u16string name;

  bool operator==(const PropertyName&) const = default;
};

inline constexpr ULONG kFirstNamedId = 0x8000;
inline constexpr char16_t kNameIdStorage[] = u"__nameid_version1.0";

class NamedPropertyMap {
 public:
  // The id of `name`, nullopt when it has none.
  std::optional<ULONG> Find(const PropertyName& name) const;
  // The id of `name`, added when missing; nullopt when all ids are taken.
  std::optional<ULONG> FindOrAdd(const PropertyName& name);
  // The name of id `id`, null when it has none.
  const PropertyName* NameOf(ULONG id) const;
  bool empty() const { return m_names.empty(); }

  // Reads the mapping from the message's root storage; a missing "__nameid_version1.0" is an
  // empty mapping. MAPI_E_CORRUPT_DATA when an entry points outside its streams.
  HRESULT Load(IStorage* root);
  // Replaces "__nameid_version1.0" in the message's root storage.
  HRESULT Save(IStorage* root) const;

 private:
  std::vector<PropertyName> m_names;  // index i has id 0x8000 + i
};

}  // namespace platform::mapi
