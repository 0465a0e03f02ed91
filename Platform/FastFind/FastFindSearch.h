// The search of the full-text index engine stand-in: runs a translated query on an index file
// and hands each hit to the caller's callback, as BW_FastFindSearch promises.
#pragma once

#include <filesystem>
#include <string_view>

#include "Platform/FastFind/FastFind.h"

namespace fastfind {

// A BW_FF_ result. Hits are read in small chunks, each in its own short read transaction, and
// handed over between chunks: a slow callback never keeps writers out of the index.
int Search(const std::filesystem::path& file, std::u16string_view query,
           BW_FASTFIND_CALLBACK callback, void* userData);

}  // namespace fastfind
