// Stands in for the contents, hierarchy and message-store tables of a store (IMAPITable): a
// RowTable whose QueryRows may answer MAPI_E_BUSY when a fault is armed (MapiFaults.h);
// WaitForCompletion then returns at once and the next QueryRows reads the rows.
#pragma once

#include "Platform/Mapi/RowTable.h"

namespace platform::mapi {

class StoreTable final : public RowTable {
 public:
  StoreTable(std::vector<PropertyMap> rows, std::vector<ULONG> defaultColumns)
      : RowTable(std::move(rows), std::move(defaultColumns)) {}

  HRESULT QueryRows(LONG rowCount, ULONG flags, LPSRowSet* rows) override;
};

}  // namespace platform::mapi
