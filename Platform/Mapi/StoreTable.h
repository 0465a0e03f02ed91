// Stands in for the contents, hierarchy and message-store tables of a store and for the
// attachment tables of its messages (IMAPITable): a RowTable whose QueryRows may answer
// MAPI_E_BUSY when a fault is armed at its point (MapiFaults.h); WaitForCompletion then returns
// at once and the next QueryRows reads the rows.
#pragma once

#include "Platform/Mapi/MapiFaults.h"
#include "Platform/Mapi/RowTable.h"

namespace platform::mapi {

class StoreTable final : public RowTable {
 public:
  StoreTable(std::vector<PropertyMap> rows, std::vector<ULONG> defaultColumns,
             FaultPoint faultPoint = FaultPoint::TableQueryRows)
      : RowTable(std::move(rows), std::move(defaultColumns)), m_faultPoint(faultPoint) {}
  // The default columns are the union of the rows' tags.
  StoreTable(std::vector<PropertyMap> rows, FaultPoint faultPoint)
      : RowTable(std::move(rows)), m_faultPoint(faultPoint) {}
  // Rows read from `source` when the table needs them (a folder's messages).
  StoreTable(std::unique_ptr<RowSource> source, std::vector<ULONG> defaultColumns)
      : RowTable(std::move(source), std::move(defaultColumns)),
        m_faultPoint(FaultPoint::TableQueryRows) {}

  HRESULT QueryRows(LONG rowCount, ULONG flags, LPSRowSet* rows) override;

 private:
  FaultPoint m_faultPoint;
};

}  // namespace platform::mapi
