// Reads and writes compound files ([MS-CFB]), to and from the in-memory storage tree. libgsf
// parses the sectors of a file read; this layer checks what it is handed (stream sizes against
// the file, nesting depth) and reports damage as an HRESULT instead of trusting it. Files are
// written by CompoundFileWriter.h.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Platform/Com/HResult.h"
#include "Platform/Ole/CompoundFileWriter.h"
#include "Platform/Ole/StorageTree.h"

namespace platform::ole {

// True when the bytes start with the compound-file signature.
bool HasCompoundFileSignature(std::span<const std::uint8_t> bytes);

// Fills `root` from the file. STG_E_FILEALREADYEXISTS for bytes that are not a compound file (as
// Windows answers), STG_E_DOCFILECORRUPT for a damaged one; `root` is left empty on failure.
HRESULT LoadCompoundFile(std::span<const std::uint8_t> bytes, StorageNode& root);

// Writes the tree as a compound file with 512-byte sectors (version 3).
HRESULT SaveCompoundFile(const StorageNode& root, std::vector<std::uint8_t>& bytes);
// The same, handing the file's bytes to `output` as they are written, so that a large stream goes
// from the tree to its destination without the whole file being held in between.
HRESULT SaveCompoundFile(const StorageNode& root, CompoundFileOutput& output);

}  // namespace platform::ole
