// Stands in for the maker's full-text index engine (BWFastFind), over SQLite FTS5. Plain C
// functions: the names the system gives the engine's ordinals (105, the search, has none of its
// own; it is BW_FastFindSearch here). Folder and file paths are 8-bit text, UTF-8 here, and may
// use '\' as the system builds them. Results: 1 (BW_FF_OK) success, 0 (BW_FF_FAILED) a failure
// of the index file, -2 (BW_FF_INVALID_ARG) an argument the call cannot use.
//
// The index of an archive is one SQLite file, "FastFind.idx", directly in the archive folder,
// with a rollback journal (its "-journal" file comes and goes beside it). Writers commit each
// call on its own and wait while another process or thread writes, so a batch writer and a
// deletion meet safely. What it does not do: ranking, stemming, prefix or proximity search,
// field-qualified search; fields are matched as one text.
//
// Field flags of BW_FastFindAddBufferToIndexer: bit 0x2 makes the field's text searchable
// (the system passes 3 for SUBJECT and ALL); fields with 1 alone are not searched. The field
// "DB.ROW" is the document's key: hits report it, deletion selects by it. Bit 0x4 on the key
// field makes the key name one document: the added document replaces every earlier one of that
// key, in the same step (a row number used again never keeps the entry of an earlier row).
#pragma once

extern "C" {

enum { BW_FF_OK = 1, BW_FF_FAILED = 0, BW_FF_INVALID_ARG = -2 };
enum { BW_FF_FIELD_STORED = 0x1, BW_FF_FIELD_SEARCHABLE = 0x2, BW_FF_FIELD_UNIQUE_KEY = 0x4 };
// Answers of a search callback.
enum { BW_FF_CALLBACK_ERROR = 0, BW_FF_CALLBACK_CONTINUE = 1, BW_FF_CALLBACK_STOP = 2 };

// Called once per hit on the searching thread: nHit is the hit's number from 1, nDocument the
// index's own number of the document, nReserved 0; pszHit the hit's DB.ROW value, valid during
// the call. Answer 1 to go on, 2 to stop, 0 (an error) also stops the search.
typedef int (*BW_FASTFIND_CALLBACK)(int nHit, int nDocument, int nReserved, const char16_t* pszHit,
                                    void* pUserData);

// 100: opens a writer on the index in pszIndexFolder (created when absent); bCreate non-zero
// empties the index first. *ppWriter gets the handle on success, null otherwise.
int BW_CreateFastFindIndexWriter(void** ppWriter, const char* pszIndexFolder, int nReserved,
                                 int bCreate);
// 101: closes and frees a writer; a null handle is ignored.
int BW_FastFindCloseIndexWriter(void* pWriter);
// 103: adds one document from three parallel arrays ending at the null name: field names, their
// values and their flags. The document needs a non-empty "DB.ROW" value.
int BW_FastFindAddBufferToIndexer(void* pWriter, const char16_t* const* ppszFieldNames,
                                  const char16_t* const* ppszFieldValues, const int* pnFieldFlags);
// 104: removes every document whose field pszFieldName ("DB.ROW", the only key) equals pszValue
// exactly. 1 also when none did.
int BW_FastFindDeleteDocuments(const char* pszIndexFolder, const char16_t* pszFieldName,
                               const char16_t* pszValue);
// 105: searches the index with the system's query syntax (words, AND, OR, "+" as AND, "\-" for a
// literal dash; words side by side are ANDed) and calls pfnCallback once per hit, in the order
// documents were added, until the hits run out or it stops the search. 1 when the search ran to
// its end or was stopped by answer 2; a query with no words finds nothing. A query of more than
// 256 words (as the index splits text into words) is refused with -2 and finds nothing.
int BW_FastFindSearch(const char* pszIndexFolder, const char16_t* pszQuery,
                      BW_FASTFIND_CALLBACK pfnCallback, void* pUserData);
// A batch of documents on one writer: added documents become durable together when the commit
// answers 1; a roll-back, a failed commit or closing the writer drops them all. A document that
// fails inside the batch leaves the batch's other documents in place, unless the index file
// dropped the whole batch (a full disk): then every later addition of the batch fails too and
// the commit answers 0, so that nothing of the batch becomes durable.
int BW_FastFindBeginBatch(void* pWriter);
int BW_FastFindCommitBatch(void* pWriter);
int BW_FastFindRollbackBatch(void* pWriter);
// 106: merges the index's segments.
int BW_FastFindOptimizeIndexer(void* pWriter);
// 111: non-zero when the file is an index file of this engine (its journal is not).
int BW_FastFindIsIndexFile(const char* pszFilePath);

}  // extern "C"
