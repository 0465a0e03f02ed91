// The deletion of the full-text index engine stand-in: removes the documents of one key
// (DB.ROW) from an index file, as BW_FastFindDeleteDocuments promises.
#pragma once

#include <filesystem>
#include <string_view>

#include "Platform/FastFind/FastFindIndexFile.h"

namespace fastfind {

// A BW_FF_ result; 1 also when no document had the key or there is no index file.
int DeleteDocuments(const std::filesystem::path& file, std::u16string_view key);
// Removes the documents of |key| on a connection that is inside a transaction of its own
// (the caller commits or rolls back). False when the index could not be changed.
bool RemoveDocumentsOfKey(sqlite3* db, Layout layout, std::u16string_view key);

}  // namespace fastfind
