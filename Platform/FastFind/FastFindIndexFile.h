// The index file of the full-text index engine stand-in: its name and place, how a connection
// to it is opened (rollback journal, busy waiting), its tables, and how a file is recognised as
// one. Shared by the writer, the deletion and the search.
#pragma once

#include <filesystem>
#include <string_view>

#include "Platform/FastFind/SqliteHandles.h"

namespace fastfind {

inline constexpr const char* kIndexFileName = "FastFind.idx";
// The tokenizer of the full-text table and its options, as the table's schema names them
// (FastFindIndexFile.cpp): the query translation asks the same tokenizer for query words.
inline constexpr const char* kTokenizerName = "unicode61";
inline constexpr const char* kTokenizerArguments[] = {"remove_diacritics", "2"};
inline constexpr int kTokenizerArgumentCount = 2;
// How long a call waits for another writer before it gives up.
inline constexpr int kBusyTimeoutMs = 60000;

// The index file of the folder given as 8-bit text; empty for a null folder.
std::filesystem::path IndexFilePath(const char* folder);

// How an index file keeps its documents. Both are searched alike (the key table joined to the
// full-text table by document number); they differ in where a document's text is kept.
enum class Layout {
  // The first files: the full-text table stores the text itself (FTS5 content table) and
  // removes a document on a plain DELETE.
  StoredText,
  // Files made now: the full-text table keeps only the index (contentless, no column sizes),
  // and the key table keeps the text compressed (FastFindPackedText.h) to remove its words.
  PackedText,
};

// Opens the index file: to write (created when absent, tables made, emptied when fresh is
// true) or to read (it must exist and be an index). Null on failure. layout, when given, gets
// the file's layout: a new or emptied file gets PackedText, an older one keeps its own.
SqliteHandle OpenForWriting(const std::filesystem::path& file, bool fresh,
                            Layout* layout = nullptr);
SqliteHandle OpenForReading(const std::filesystem::path& file);

// True when the file is a SQLite file marked as this engine's index.
bool IsIndexFile(const std::filesystem::path& file);

// Runs SQL without results; false on failure.
bool Exec(sqlite3* db, const char* sql);
// Prepares a statement; null on failure.
StatementHandle Prepare(sqlite3* db, std::string_view sql);

}  // namespace fastfind
