// Writes a storage tree as a compound file ([MS-CFB] version 3, 512-byte sectors) in one pass
// over the tree: the layout is worked out first (streams under 4,096 bytes in the mini stream,
// the rest in sectors of their own, then the mini FAT, the directory, the FAT and, for files past
// about 7 MB, the DIFAT), then the bytes go out once, in file order. A large stream goes to the
// output straight from the tree, so the file is never held whole beside the tree unless the
// output keeps it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Platform/Com/HResult.h"
#include "Platform/Ole/StorageTree.h"

namespace platform::ole {

// Where the file's bytes go: the size first, then every byte once, in order. A failure of either
// call ends the writing with that result.
class CompoundFileOutput {
 public:
  virtual ~CompoundFileOutput() = default;
  virtual HRESULT Begin(std::uint64_t size) = 0;
  virtual HRESULT Write(std::span<const std::uint8_t> bytes) = 0;
};

// STG_E_CANTSAVE past the format's 32-bit sizes, STG_E_INVALIDNAME for a name a compound file
// cannot hold; both before the output is begun.
HRESULT WriteCompoundFile(const StorageNode& root, CompoundFileOutput& output);
// The file's bytes in `bytes`.
HRESULT WriteCompoundFile(const StorageNode& root, std::vector<std::uint8_t>& bytes);

}  // namespace platform::ole
