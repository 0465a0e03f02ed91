// Writes a storage tree as a compound file ([MS-CFB] version 3, 512-byte sectors) in one pass
// over the tree into one block: the layout is worked out first (streams under 4,096 bytes in the
// mini stream, the rest in sectors of their own, then the mini FAT, the directory, the FAT and,
// for files past about 7 MB, the DIFAT), then every byte is put in its place once.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Com/HResult.h"
#include "Platform/Ole/StorageTree.h"

namespace platform::ole {

// The file's bytes in `bytes`. STG_E_CANTSAVE past the format's 32-bit sizes,
// STG_E_INVALIDNAME for a name a compound file cannot hold.
HRESULT WriteCompoundFile(const StorageNode& root, std::vector<std::uint8_t>& bytes);

}  // namespace platform::ole
