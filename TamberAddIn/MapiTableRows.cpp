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

}  // namespace

HRESULT QueryAllRows(IMAPITable* table, ULONG expected, LPSRowSet* rows, LOGGER::CBWFuncLog& log,
                     const std::function<bool()>& stopRequested) {
  *rows = nullptr;
  std::vector<LPSRowSet> parts;
  auto freeParts = [&parts] {
    for (LPSRowSet part : parts) FreeProws(part);
    parts.clear();
  };
  ULONG total = 0;
  int busyAnswers = 0;
  for (;;) {
    // Ask for what the count promised; past it, ask on until the table has nothing more.
    ULONG ask = expected > total ? expected - total : 64;
    LPSRowSet part = nullptr;
    HRESULT hr = table->QueryRows(static_cast<LONG>(ask), 0, &part);
    if (MAPI_E_BUSY == hr) {
      BWLOG_CONDITION(log, u"if( MAPI_E_BUSY == hr )", LOGGER::SEVERITY_RECOVERABLE);
      if (++busyAnswers > kMaxBusyRetries || (stopRequested && stopRequested())) {
        freeParts();
        return busyAnswers > kMaxBusyRetries ? hr : MAPI_E_USER_CANCEL;
      }
      table->WaitForCompletion(0, kBusyWaitMilliseconds, nullptr);
      continue;
    }
    if (FAILED(hr) || !part) {
      freeParts();
      return FAILED(hr) ? hr : MAPI_E_CALL_FAILED;
    }
    if (part->cRows == 0) {
      FreeProws(part);
      break;
    }
    total += part->cRows;
    parts.push_back(part);
  }
  if (parts.size() == 1) {
    *rows = parts.front();
    return S_OK;
  }
  HRESULT hr = JoinRowSets(parts, total, rows);
  freeParts();
  return hr;
}
