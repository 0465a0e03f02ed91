// The archive's full-text index writer: one writer of the index engine (FastFind.h) on the
// archive folder. The object owns the writer and closes it when it goes. Results are the
// engine's, 1 (TAMBER_SUCCESS) for success. One thread at a time.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CIndex {
 public:
  // Result of AddBuffer and Optimize when no writer is open; the engine is not called.
  static constexpr int kNoWriter = -1;

  CIndex();
  ~CIndex();  // closes the writer, swallowing anything the engine throws
  CIndex(const CIndex&) = delete;
  CIndex& operator=(const CIndex&) = delete;

  // Opens a writer on the index in pszIndexFolder (8-bit text); bCreate non-zero starts an empty
  // index. A writer already held is closed first. 1 = open; -1 = null folder (nothing changes);
  // otherwise the engine's result, with no writer held.
  int Init(LPCSTR pszIndexFolder, BOOL bCreate);
  // Adds one message's document: DB.ROW (database file name "." MessageID), FROM, TO, MSGDATE,
  // SUBJECT and ALL; it replaces any earlier document of the same DB.ROW, so that a row number
  // used again never finds the entry of another message. 1 = added; kNoWriter without a writer;
  // otherwise the engine's result.
  int AddBuffer(LPCWSTR pszDBRow, LPCWSTR pszFrom, LPCWSTR pszTo, LPCWSTR pszMsgDate,
                LPCWSTR pszSubject, LPCWSTR pszAll);
  // Groups the following AddBuffer calls into one durable step: an entry added in a batch is in
  // the index only once CommitBatch answered 1. A failed AddBuffer inside the batch leaves the
  // batch's other entries. 1, kNoWriter, or the engine's result; closing the writer rolls an
  // open batch back.
  int BeginBatch();
  int CommitBatch();
  int RollbackBatch();
  // 1 = optimised; kNoWriter without a writer; 0 when the engine throws; otherwise its result.
  int Optimize();
  // The folder of the last Init with a folder, also when its writer could not be opened.
  CString GetIndexFolder() const;

 private:
  void CloseWriter();
  // Runs one engine call on the writer with the scope's log lines.
  int CallEngine(const char16_t* scope, const char16_t* failure, int (*call)(void*));

  void* m_pIndexWriter;  // the engine's writer handle; null while none is open
  CString m_strIndexFolder;
};
