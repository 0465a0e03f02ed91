// Stands in for a MAPI table (IMAPITable) over a snapshot of rows taken when the table is opened:
// the recipient and attachment tables of a message, and (through StoreTable) the contents,
// hierarchy and message-store tables of a store. Columns can be set; a restriction
// (Restriction.h) narrows the rows and a sort order on any number of columns orders them; a
// cursor is moved by QueryRows (TBL_NOADVANCE leaves it), SeekRow and FindRow. Rows do not change
// after opening (no table notifications); categories, bookmarks beyond the three fixed ones and
// Advise are not provided (MAPI_E_NO_SUPPORT). One thread at a time, as MAPI tables are used.
#pragma once

#include <vector>

#include "Platform/Mapi/MapiInterfaces.h"
#include "Platform/Mapi/MapiRestriction.h"
#include "Platform/Mapi/MessageData.h"

namespace platform::mapi {

class RowTable : public ComObject<IMAPITable> {
 public:
  // The default columns are the union of the rows' tags, in order of first appearance.
  explicit RowTable(std::vector<PropertyMap> rows);
  RowTable(std::vector<PropertyMap> rows, std::vector<ULONG> defaultColumns);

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
  // Orders m_view by m_sort (stable, so equal rows keep the snapshot's order).
  void SortView();

  std::vector<PropertyMap> m_all;
  std::vector<std::size_t> m_view;  // indexes into m_all: restricted and sorted
  std::vector<ULONG> m_columns;
  std::vector<SSortOrder> m_sort;
  std::size_t m_position = 0;
};

// Fills `values` (allocated with MAPIAllocateBuffer, freed by the caller) with one value per
// requested tag: the value converted as GetProps converts, or PT_ERROR with MAPI_E_NOT_FOUND.
// MAPI_W_ERRORS_RETURNED when any tag came back as an error.
HRESULT BuildPropValues(const PropertyMap& props, const std::vector<ULONG>& tags, ULONG flags,
                        ULONG* count, LPSPropValue* values);

}  // namespace platform::mapi
