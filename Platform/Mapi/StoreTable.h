// Stands in for the contents, hierarchy and message-store tables of a store (IMAPITable): a
// snapshot of rows taken when the table is opened, with columns, a restriction (Restriction.h),
// sorting on any number of columns, a cursor moved by QueryRows and SeekRow, and FindRow.
// QueryRows may answer MAPI_E_BUSY when a fault is armed (MapiFaults.h); WaitForCompletion then
// returns at once and the next QueryRows reads the rows. Rows do not change after opening (no
// table notifications); categories, bookmarks beyond the three fixed ones and Advise are not
// provided. One thread at a time, as MAPI tables are used.
#pragma once

#include <vector>

#include "Platform/Mapi/MapiStoreInterfaces.h"
#include "Platform/Mapi/MessageData.h"

namespace platform::mapi {

class StoreTable final : public ComObject<IMAPITable> {
 public:
  StoreTable(std::vector<PropertyMap> rows, std::vector<ULONG> defaultColumns);

  HRESULT GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) override;
  HRESULT Advise(ULONG eventMask, IMAPIAdviseSink* sink, ULONG_PTR* connection) override;
  HRESULT Unadvise(ULONG_PTR connection) override;
  HRESULT GetStatus(ULONG* status, ULONG* type) override;
  HRESULT SetColumns(LPSPropTagArray columns, ULONG flags) override;
  HRESULT QueryColumns(ULONG flags, LPSPropTagArray* columns) override;
  HRESULT GetRowCount(ULONG flags, ULONG* count) override;
  HRESULT SeekRow(BOOKMARK origin, LONG rowCount, LONG* rowsSought) override;
  HRESULT SeekRowApprox(ULONG numerator, ULONG denominator) override;
  HRESULT QueryPosition(ULONG* row, ULONG* numerator, ULONG* denominator) override;
  HRESULT FindRow(SRestriction* restriction, BOOKMARK origin, ULONG flags) override;
  HRESULT Restrict(SRestriction* restriction, ULONG flags) override;
  HRESULT CreateBookmark(BOOKMARK* position) override;
  HRESULT FreeBookmark(BOOKMARK position) override;
  HRESULT SortTable(SSortOrderSet* sortOrder, ULONG flags) override;
  HRESULT QuerySortOrder(SSortOrderSet** sortOrder) override;
  HRESULT QueryRows(LONG rowCount, ULONG flags, LPSRowSet* rows) override;
  HRESULT Abort() override;
  HRESULT ExpandRow(ULONG instanceKeySize, LPBYTE instanceKey, ULONG rowCount, ULONG flags,
                    LPSRowSet* rows, ULONG* moreRows) override;
  HRESULT CollapseRow(ULONG instanceKeySize, LPBYTE instanceKey, ULONG flags,
                      ULONG* rowCount) override;
  HRESULT WaitForCompletion(ULONG flags, ULONG timeout, ULONG* status) override;
  HRESULT GetCollapseState(ULONG flags, ULONG instanceKeySize, LPBYTE instanceKey, ULONG* stateSize,
                           LPBYTE* state) override;
  HRESULT SetCollapseState(ULONG flags, ULONG stateSize, LPBYTE state, BOOKMARK* location) override;

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IMAPITable; }

 private:
  std::vector<PropertyMap> m_all;
  std::vector<std::size_t> m_view;  // indexes into m_all: restricted and sorted
  std::vector<ULONG> m_columns;
  std::vector<SSortOrder> m_sort;
  std::size_t m_position = 0;
};

}  // namespace platform::mapi
