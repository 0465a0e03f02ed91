// The in-memory model behind the structured-storage stand-in: a tree of storages (with class id
// and state bits) and streams (byte vectors). Compound files load into it and save from it
// (CompoundFile.h); IStorage and IStream objects work on it (Storage.h, MemoryStream.h).
// Not thread-safe: a tree belongs to one root storage, used by one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Com/Guid.h"

namespace platform::ole {

using StreamBytes = std::vector<std::uint8_t>;

// Element names compare as compound files compare them: without regard to case (simple
// one-to-one upper-casing, no expansions).
struct ElementNameLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const;
};

struct StorageNode;

// Exactly one of the two is set.
struct StorageElement {
  std::shared_ptr<StorageNode> storage;
  std::shared_ptr<StreamBytes> stream;
};

struct StorageNode {
  CLSID clsid = GUID_NULL;
  DWORD stateBits = 0;
  std::map<std::u16string, StorageElement, ElementNameLess> children;
};

// A deep copy: no stream or storage is shared with the original.
std::shared_ptr<StorageNode> CloneTree(const StorageNode& node);

// Compound files allow names of 1 to 31 units without '/', '\\', ':' or '!'.
bool IsValidElementName(std::u16string_view name);

}  // namespace platform::ole
