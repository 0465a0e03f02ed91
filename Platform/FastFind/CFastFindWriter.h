// One writer of a full-text index (the handle of BW_CreateFastFindIndexWriter): a connection to
// the index file with its statements. Each added document is committed on its own, so a writer
// holds no lock between calls and other writers (a deletion, another process) wait only while
// one document is written. One thread at a time.
#pragma once

#include <filesystem>
#include <memory>

#include "Platform/FastFind/FastFindIndexFile.h"
#include "Platform/FastFind/SqliteHandles.h"

namespace fastfind {

class CFastFindWriter {
 public:
  // Null when the index file cannot be opened or made; fresh empties it.
  static std::unique_ptr<CFastFindWriter> Open(const std::filesystem::path& file, bool fresh);

  // Adds one document from the parallel arrays (ending at the null name); see FastFind.h.
  // Returns a BW_FF_ result.
  int Add(const char16_t* const* names, const char16_t* const* values, const int* flags);
  // Merges the index into one segment. A BW_FF_ result.
  int Optimize();

 private:
  CFastFindWriter(SqliteHandle db, Layout layout);

  SqliteHandle m_db;
  Layout m_layout;
  StatementHandle m_insertDoc;
  StatementHandle m_insertText;
};

}  // namespace fastfind
