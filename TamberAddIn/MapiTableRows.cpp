#include "TamberAddIn/MapiTableRows.h"

#include <cstring>
#include <vector>

#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiStoreInterfaces.h"
#include "Platform/Mapi/MapiUtil.h"

namespace {

// Joins the row sets into one. The rows' value arrays move into the new set; only the old sets'
// own blocks are freed.
HRESULT JoinRowSets(std::vector<LPSRowSet>& parts, ULONG total, LPSRowSet* rows) {
  void* block = nullptr;
  HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(CbNewSRowSet(total)), &block);
  if (FAILED(hr)) return hr;
  auto* joined = static_cast<LPSRowSet>(block);
  joined->cRows = 0;
  for (LPSRowSet part : parts) {
    if (part->cRows)
      std::memcpy(&joined->aRow[joined->cRows], part->aRow, part->cRows * sizeof(SRow));
    joined->cRows += part->cRows;
    part->cRows = 0;
  }
  *rows = joined;
  return S_OK;
}

// Reads the table from its cursor to its end, handing each non-empty part to |take| (which
// owns it from then on); |ask| says how many rows to ask for after |total| were read.
HRESULT ReadInParts(IMAPITable* table, const std::function<ULONG(ULONG)>& ask,
                    const std::function<void(LPSRowSet)>& take, LOGGER::CBWFuncLog& log,
                    const std::function<bool()>& stopRequested) {
  ULONG total = 0;
  int busyAnswers = 0;
  for (;;) {
    LPSRowSet part = nullptr;
    HRESULT hr = table->QueryRows(static_cast<LONG>(ask(total)), 0, &part);
    if (MAPI_E_BUSY == hr) {
      BWLOG_CONDITION(log, u"if( MAPI_E_BUSY == hr )", LOGGER::SEVERITY_RECOVERABLE);
      if (++busyAnswers > kMaxBusyRetries || (stopRequested && stopRequested()))
        return busyAnswers > kMaxBusyRetries ? hr : MAPI_E_USER_CANCEL;
      table->WaitForCompletion(0, kBusyWaitMilliseconds, nullptr);
      continue;
    }
    if (FAILED(hr) || !part) return FAILED(hr) ? hr : MAPI_E_CALL_FAILED;
    if (part->cRows == 0) {
      FreeProws(part);
      return S_OK;
    }
    total += part->cRows;
    take(part);
  }
}

}  // namespace

HRESULT QueryAllBinaries(IMAPITable* table, ULONG tag, CEntryIdList& ids, LOGGER::CBWFuncLog& log,
                         const std::function<bool()>& stopRequested) {
  constexpr ULONG kPartRows = 256;
  return ReadInParts(
      table, [](ULONG) { return kPartRows; },
      [&](LPSRowSet part) {
        for (ULONG i = 0; i < part->cRows; ++i) {
          const SRow& row = part->aRow[i];
          for (ULONG p = 0; p < row.cValues; ++p) {
            if (row.lpProps[p].ulPropTag != tag) continue;
            const SBinary& bin = row.lpProps[p].Value.bin;
            ids.Append({bin.lpb, bin.cb});
            break;
          }
        }
        FreeProws(part);
      },
      log, stopRequested);
}

HRESULT QueryAllRows(IMAPITable* table, ULONG expected, LPSRowSet* rows, LOGGER::CBWFuncLog& log,
                     const std::function<bool()>& stopRequested) {
  *rows = nullptr;
  std::vector<LPSRowSet> parts;
  auto freeParts = [&parts] {
    for (LPSRowSet part : parts) FreeProws(part);
    parts.clear();
  };
  ULONG total = 0;
  // Ask for what the count promised; past it, ask on until the table has nothing more.
  HRESULT hr = ReadInParts(
      table, [expected](ULONG read) { return expected > read ? expected - read : 64; },
      [&](LPSRowSet part) {
        total += part->cRows;
        parts.push_back(part);
      },
      log, stopRequested);
  if (FAILED(hr)) {
    freeParts();
    return hr;
  }
  if (parts.size() == 1) {
    *rows = parts.front();
    return S_OK;
  }
  hr = JoinRowSets(parts, total, rows);
  freeParts();
  return hr;
}
