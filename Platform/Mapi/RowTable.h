// Stands in for a MAPI table (IMAPITable) over rows held in memory (a snapshot taken when the
// table is opened: the recipient and attachment tables of a message, the hierarchy and
// message-store tables of a store) or read one by one from a RowSource (the contents table of a
// folder, whose rows are whole messages: a table of 100,000 messages holds only what its columns
// and sort keys need). Columns can be set; a restriction (Restriction.h) narrows the rows and a
// sort order on any number of columns orders them; a cursor is moved by QueryRows (TBL_NOADVANCE
// leaves it), SeekRow and FindRow. No table notifications: a source's row that changes after the
// table read it keeps the values read (for the columns and sort keys of that moment); one that
// can no longer be read is left out. Categories, bookmarks beyond the three fixed ones and Advise
// are not provided (MAPI_E_NO_SUPPORT). One thread at a time, as MAPI tables are used.
#pragma once

#include <memory>
#include <vector>

#include "Platform/Mapi/MapiInterfaces.h"
#include "Platform/Mapi/MapiRestriction.h"
#include "Platform/Mapi/MessageData.h"
#include "Platform/Mapi/PackedRows.h"

namespace platform::mapi {

// Rows read when a table needs them. Read may be slow (a file each): the table reads each row once
// per restriction, column change or sort it needs it for.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual std::size_t Count() const = 0;
  // Row `index` whole; false when it cannot be read (the table then leaves it out).
  virtual bool Read(std::size_t index, PropertyMap& row) = 0;
};

class RowTable : public ComObject<IMAPITable> {
 public:
  // The default columns are the union of the rows' tags, in order of first appearance.
  explicit RowTable(std::vector<PropertyMap> rows);
  RowTable(std::vector<PropertyMap> rows, std::vector<ULONG> defaultColumns);
  RowTable(std::unique_ptr<RowSource> source, std::vector<ULONG> defaultColumns);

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
  // Row `index` of the table: in memory, or read from the source into `scratch`; null when the
  // source cannot read it.
  const PropertyMap* RowAt(std::size_t index, PropertyMap& scratch);
  // Fills m_view with the rows that match `restriction` (all when null). For a source, keeps of
  // each row the values of the columns and sort keys.
  void BuildView(const SRestriction* restriction);
  // The tags a source's kept values must cover: the columns and the sort keys.
  std::vector<ULONG> NeededTags() const;
  // Reads the view's rows again when the kept values do not cover NeededTags.
  void KeepNeededValues();
  // The values of view position `position` for (at least) the columns and sort keys: a row in
  // memory, or a source's kept values unpacked into `scratch`.
  const PropertyMap& ViewRow(std::size_t position, PropertyMap& scratch) const;

  std::vector<PropertyMap> m_all;
  std::unique_ptr<RowSource> m_source;  // rows read when needed; m_all stays empty
  bool m_viewBuilt = false;             // a source's view is built at its first use
  std::vector<std::size_t> m_view;      // row indexes: restricted and sorted
  PackedRows m_kept;                    // a source's values per view position (m_keptTags)
  std::vector<ULONG> m_keptTags;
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
