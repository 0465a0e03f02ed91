// One writer of a full-text index (the handle of BW_CreateFastFindIndexWriter): a connection to
// the index file with its statements. Outside a batch each added document is committed on its
// own, so a writer holds no lock between calls and other writers (a deletion, another process)
// wait only while one document is written. Inside a batch (BeginBatch ... CommitBatch) the
// documents are made durable together by one commit, and a document that fails leaves the
// others of the batch in place; when the index file drops the whole batch (a full disk), the
// rest of the batch fails and its commit reports it. Other writers wait for the batch. One
// thread at a time.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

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
  // One transaction for the documents added until CommitBatch (durable only once it answered
  // BW_FF_OK) or RollbackBatch. A batch already open is refused (BW_FF_INVALID_ARG), as are a
  // commit or roll-back without one. A failed commit rolls the batch back.
  int BeginBatch();
  int CommitBatch();
  int RollbackBatch();
  ~CFastFindWriter();

 private:
  CFastFindWriter(SqliteHandle db, Layout layout);
  // Removes the documents already indexed under |key|, inside the caller's transaction.
  bool RemoveEarlierDocuments(std::u16string_view key);

  SqliteHandle m_db;
  Layout m_layout;
  StatementHandle m_insertDoc;
  StatementHandle m_insertText;
  StatementHandle m_findKey;
  bool m_inBatch = false;
  bool m_batchLost = false;  // SQLite ended the batch's transaction by itself
};

}  // namespace fastfind
