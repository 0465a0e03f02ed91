/*
 * Wraps one writer handle of the FastFind engine and turns its calls into logged result codes.
 * Init opens the handle, and the adding, batch and optimising methods all work on it, answering
 * kNoWriter while it is null. For a durable group of documents the order is Init, BeginBatch,
 * AddBuffer for each document, then CommitBatch or RollbackBatch. The handle is given up by the
 * next Init with a folder or by the destructor, both through CloseWriter.
 */
#include "Common/Index/CIndex.h"

#include "Platform/FastFind/FastFind.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/TextConversion.h"

namespace {
constexpr int kSuccess = 1;  // TAMBER_SUCCESS
}

CIndex::CIndex() : m_pIndexWriter(nullptr) {}

CIndex::~CIndex() { CloseWriter(); }

// Can be called repeatedly: a null handle returns at once, and the handle is nulled after the
// close, so the engine is never asked to close the same writer twice.
void CIndex::CloseWriter() {
  if (!m_pIndexWriter) return;
  try {
    BW_FastFindCloseIndexWriter(m_pIndexWriter);
  } catch (...) {
    // The engine's trouble must not escape a destructor; the handle is given up either way.
  }
  m_pIndexWriter = nullptr;
}

int CIndex::Init(LPCSTR pszIndexFolder, BOOL bCreate) {
  LOGGER::CBWFuncLog log(u"CIndex::Init");
  // Tested before anything is changed, so a null folder leaves the current writer and the stored
  // folder as they are.
  if (nullptr == pszIndexFolder) {
    log.WriteLog(u"if( NULL == pszIndexFolder )", LOGGER::SEVERITY_FAILURE, __FILE__, __LINE__);
    log.LogReturn(-1);
    return -1;
  }
  m_strIndexFolder = platform::Utf8ToUtf16(pszIndexFolder);
  // A second writer on the same object would leak the first and keep its connection open.
  CloseWriter();
  const int result = BW_CreateFastFindIndexWriter(&m_pIndexWriter, pszIndexFolder, 0, bCreate);
  if (kSuccess != result) {
    log.WriteLog(u"BW_CreateFastFindIndexWriter failed", LOGGER::SEVERITY_FAILURE, __FILE__,
                 __LINE__);
    // The engine may have written to the handle before failing; nulling it makes the later calls
    // answer kNoWriter.
    m_pIndexWriter = nullptr;
  }
  log.LogReturn(result);
  return result;
}

int CIndex::AddBuffer(LPCWSTR pszDBRow, LPCWSTR pszFrom, LPCWSTR pszTo, LPCWSTR pszMsgDate,
                      LPCWSTR pszSubject, LPCWSTR pszAll) {
  LOGGER::CBWFuncLog log(u"CIndex::AddBuffer");
  if (nullptr == m_pIndexWriter) {
    log.WriteLog(u"if( NULL == m_pIndexWriter )", LOGGER::SEVERITY_FAILURE, __FILE__, __LINE__);
    log.LogReturn(kNoWriter);
    return kNoWriter;
  }
  // The three arrays run in parallel: position i of names, values and flags describes one field.
  // No count is passed, so a null entry closes the lists; a new field needs an entry in all three,
  // before that last one.
  const char16_t* names[7] = {u"DB.ROW", u"FROM", u"TO", u"MSGDATE", u"SUBJECT", u"ALL", nullptr};
  const char16_t* values[7] = {pszDBRow, pszFrom, pszTo, pszMsgDate, pszSubject, pszAll, nullptr};
  // DB.ROW names one row: an entry left from an earlier row of the same number goes.
  const int flags[7] = {BW_FF_FIELD_STORED | BW_FF_FIELD_UNIQUE_KEY, 1, 1, 1, 3, 3, 0};
  const int result = BW_FastFindAddBufferToIndexer(m_pIndexWriter, names, values, flags);
  if (kSuccess != result)
    log.WriteLog(u"BW_FastFindAddBufferToIndexer failed", LOGGER::SEVERITY_FAILURE, __FILE__,
                 __LINE__);
  log.LogReturn(result);
  return result;
}

// Shared by the three batch methods, whose engine functions have the same signature: the handle
// in, a result out. The scope text makes the log show the calling method's name.
int CIndex::CallEngine(const char16_t* scope, const char16_t* failure, int (*call)(void*)) {
  LOGGER::CBWFuncLog log(scope);
  if (nullptr == m_pIndexWriter) {
    log.WriteLog(u"if( NULL == m_pIndexWriter )", LOGGER::SEVERITY_FAILURE, __FILE__, __LINE__);
    log.LogReturn(kNoWriter);
    return kNoWriter;
  }
  const int result = call(m_pIndexWriter);
  if (kSuccess != result) log.WriteLog(failure, LOGGER::SEVERITY_FAILURE, __FILE__, __LINE__);
  log.LogReturn(result);
  return result;
}

int CIndex::BeginBatch() {
  return CallEngine(u"CIndex::BeginBatch", u"BW_FastFindBeginBatch failed", BW_FastFindBeginBatch);
}

int CIndex::CommitBatch() {
  return CallEngine(u"CIndex::CommitBatch", u"BW_FastFindCommitBatch failed",
                    BW_FastFindCommitBatch);
}

int CIndex::RollbackBatch() {
  return CallEngine(u"CIndex::RollbackBatch", u"BW_FastFindRollbackBatch failed",
                    BW_FastFindRollbackBatch);
}

// Does not go through CallEngine because it also catches what the engine throws.
int CIndex::Optimize() {
  LOGGER::CBWFuncLog log(u"CIndex::Optimize");
  if (nullptr == m_pIndexWriter) {
    log.WriteLog(u"if( NULL == m_pIndexWriter )", LOGGER::SEVERITY_FAILURE, __FILE__, __LINE__);
    log.LogReturn(kNoWriter);
    return kNoWriter;
  }
  int result = 0;
  try {
    result = BW_FastFindOptimizeIndexer(m_pIndexWriter);
    if (kSuccess != result)
      log.WriteLog(u"BW_FastFindOptimizeIndexer failed", LOGGER::SEVERITY_FAILURE, __FILE__,
                   __LINE__);
  } catch (...) {
    log.WriteLog(u"catch... BW_FastFindOptimizeIndexer( )", LOGGER::SEVERITY_RECOVERABLE, __FILE__,
                 __LINE__);
    // Reported as 0, which differs from both success (1) and kNoWriter (-1).
    result = 0;
  }
  log.LogReturn(result);
  return result;
}

CString CIndex::GetIndexFolder() const { return m_strIndexFolder; }
