/*
 * Turns plain C calls into work on C++ objects: arguments are checked, a folder's text becomes the
 * index file's path or a handle becomes a CFastFindWriter again, and the call is passed on.
 * Adding, batching and optimizing need a handle from BW_CreateFastFindIndexWriter, which
 * BW_FastFindCloseIndexWriter frees. Deletion and search take a folder instead and open their own
 * connection for each call.
 */
#include "Platform/FastFind/FastFind.h"

#include <exception>
#include <memory>
#include <string_view>

#include "Platform/FastFind/CFastFindWriter.h"
#include "Platform/FastFind/FastFindDeletion.h"
#include "Platform/FastFind/FastFindIndexFile.h"
#include "Platform/FastFind/FastFindSearch.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/TextConversion.h"

using fastfind::CFastFindWriter;

namespace {

// One call on a writer handle that takes no further arguments.
template <int (CFastFindWriter::*Call)()>
int OnWriter(void* pWriter) try {
  // The member is a template argument, so one null check and one handler serve begin, commit,
  // roll-back and optimize; its own result passes through unchanged.
  if (!pWriter) return BW_FF_INVALID_ARG;
  return (static_cast<CFastFindWriter*>(pWriter)->*Call)();
} catch (const std::exception&) {
  return BW_FF_FAILED;
}

}  // namespace

// No exception leaves these functions: they are a C interface, and a failure is a result.
extern "C" {

int BW_CreateFastFindIndexWriter(void** ppWriter, const char* pszIndexFolder, int /*nReserved*/,
                                 int bCreate) try {
  // Checked alone first, since the next line writes through it; from there on each failure leaves
  // the caller a null handle.
  if (!ppWriter) return BW_FF_INVALID_ARG;
  *ppWriter = nullptr;
  if (!pszIndexFolder || !*pszIndexFolder) return BW_FF_INVALID_ARG;
  // The unique_ptr owns the writer until release() hands it to the caller.
  std::unique_ptr<CFastFindWriter> writer =
      CFastFindWriter::Open(fastfind::IndexFilePath(pszIndexFolder), bCreate != 0);
  if (!writer) return BW_FF_FAILED;
  *ppWriter = writer.release();
  return BW_FF_OK;
} catch (const std::exception&) {
  return BW_FF_FAILED;
}

int BW_FastFindCloseIndexWriter(void* pWriter) {
  // Deleting null does nothing, so a null handle answers 1 here, where the other writer calls
  // answer -2.
  delete static_cast<CFastFindWriter*>(pWriter);
  return BW_FF_OK;
}

int BW_FastFindAddBufferToIndexer(void* pWriter, const char16_t* const* ppszFieldNames,
                                  const char16_t* const* ppszFieldValues,
                                  const int* pnFieldFlags) try {
  if (!pWriter) return BW_FF_INVALID_ARG;
  return static_cast<CFastFindWriter*>(pWriter)->Add(ppszFieldNames, ppszFieldValues, pnFieldFlags);
} catch (const std::exception&) {
  return BW_FF_FAILED;
}

int BW_FastFindBeginBatch(void* pWriter) {
  return OnWriter<&CFastFindWriter::BeginBatch>(pWriter);
}

int BW_FastFindCommitBatch(void* pWriter) {
  return OnWriter<&CFastFindWriter::CommitBatch>(pWriter);
}

int BW_FastFindRollbackBatch(void* pWriter) {
  return OnWriter<&CFastFindWriter::RollbackBatch>(pWriter);
}

int BW_FastFindDeleteDocuments(const char* pszIndexFolder, const char16_t* pszFieldName,
                               const char16_t* pszValue) try {
  // The null tests must precede the comparison, which reads the name. The match is exact: "db.row"
  // gets -2.
  if (!pszIndexFolder || !*pszIndexFolder || !pszFieldName || !pszValue ||
      std::u16string_view(pszFieldName) != u"DB.ROW")
    return BW_FF_INVALID_ARG;
  return fastfind::DeleteDocuments(fastfind::IndexFilePath(pszIndexFolder), pszValue);
} catch (const std::exception&) {
  return BW_FF_FAILED;
}

int BW_FastFindSearch(const char* pszIndexFolder, const char16_t* pszQuery,
                      BW_FASTFIND_CALLBACK pfnCallback, void* pUserData) try {
  // An empty query passes, unlike an empty folder; Search then reports no hits.
  if (!pszIndexFolder || !*pszIndexFolder || !pszQuery || !pfnCallback) return BW_FF_INVALID_ARG;
  return fastfind::Search(fastfind::IndexFilePath(pszIndexFolder), pszQuery, pfnCallback,
                          pUserData);
} catch (const std::exception&) {
  return BW_FF_FAILED;
}

int BW_FastFindOptimizeIndexer(void* pWriter) {
  return OnWriter<&CFastFindWriter::Optimize>(pWriter);
}

int BW_FastFindIsIndexFile(const char* pszFilePath) try {
  // Failures answer 0, not a BW_FF_ code: -2 is non-zero and would read as yes.
  if (!pszFilePath || !*pszFilePath) return 0;
  return fastfind::IsIndexFile(platform::ToFsPath(platform::Utf8ToUtf16(pszFilePath))) ? 1 : 0;
} catch (const std::exception&) {
  return 0;
}

}  // extern "C"
