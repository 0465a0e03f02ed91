// Rows are handed out as MAPI allocations the caller frees with FreeProws. The view is recomputed
// from the snapshot on Restrict and reordered on SortTable; both reset the cursor to the
// beginning, as MAPI does.
#include "Platform/Mapi/RowTable.h"

#include <algorithm>

#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/Restriction.h"

namespace platform::mapi {

// Turns property maps into MAPI value arrays and serves them as a table with columns, a
// restriction, a sort order and a cursor. The view lists row indexes; BuildView fills it, SortView
// reorders it, and the cursor is a position in it, not a row index. Rows in memory are used in
// place, while a source's rows are read on first use and only the needed values are packed, one
// entry per view position. The view and those packed values must therefore change together.
// QueryRows brings the packed values up to date and then passes each row through BuildPropValues.
HRESULT BuildPropValues(const PropertyMap& props, const std::vector<ULONG>& tags, ULONG flags,
                        ULONG* count, LPSPropValue* values) {
  if (!count || !values) return MAPI_E_INVALID_PARAMETER;
  *count = 0;
  *values = nullptr;
  void* block = nullptr;
  // At least one element is allocated, so an empty tag list still yields a buffer the caller can
  // free.
  HRESULT hr = MAPIAllocateBuffer(
      static_cast<ULONG>(std::max<std::size_t>(tags.size(), 1) * sizeof(SPropValue)), &block);
  if (FAILED(hr)) return hr;
  auto* out = static_cast<LPSPropValue>(block);
  bool errors = false;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    ULONG tag = tags[i];
    auto found = props.find(PROP_ID(tag));
    // A value of the wanted type is read where it is; only a conversion makes a new one.
    const PropertyValue* value = nullptr;
    // Declared outside the branch because `value` may point into it until ToSPropValue has copied
    // it out.
    std::optional<PropertyValue> converted;
    if (found != props.end()) {
      ULONG have = PROP_TYPE(found->second.tag);
      ULONG wanted = PROP_TYPE(tag);
      // PT_UNSPECIFIED asks for the stored type, except that with MAPI_UNICODE 8-bit text becomes
      // UTF-16. Keeping MV_FLAG makes a multi-valued PT_STRING8 a multi-valued PT_UNICODE.
      if (wanted == PT_UNSPECIFIED) {
        wanted = have;
        if ((flags & MAPI_UNICODE) && (have & ~MV_FLAG) == PT_STRING8) {
          wanted = (have & MV_FLAG) | PT_UNICODE;
        }
      }
      if (wanted == have) {
        value = &found->second;
      } else if ((converted = ConvertValue(found->second, wanted))) {
        value = &*converted;
      }
    }
    if (value) {
      // Whatever the value points to is allocated on `block`, so one MAPIFreeBuffer releases the
      // whole array, here on failure and later for the caller.
      hr = ToSPropValue(*value, out[i], block);
      if (FAILED(hr)) {
        MAPIFreeBuffer(block);
        return hr;
      }
    } else {
      // Each tag keeps its slot even when it has no value, so results line up with `tags` by
      // index.
      out[i].ulPropTag = CHANGE_PROP_TYPE(tag, PT_ERROR);
      out[i].Value.err = MAPI_E_NOT_FOUND;
      errors = true;
    }
  }
  *count = static_cast<ULONG>(tags.size());
  *values = out;
  return errors ? MAPI_W_ERRORS_RETURNED : S_OK;
}

// The view starts as the identity over all rows, so tables in memory never need the delayed build.
RowTable::RowTable(std::vector<PropertyMap> rows, std::vector<ULONG> defaultColumns)
    : m_all(std::move(rows)), m_viewBuilt(true), m_columns(std::move(defaultColumns)) {
  for (std::size_t i = 0; i < m_all.size(); ++i) m_view.push_back(i);
}

// Reads nothing yet. m_viewBuilt stays false, and the methods that need the view build it first.
RowTable::RowTable(std::unique_ptr<RowSource> source, std::vector<ULONG> defaultColumns)
    : m_source(std::move(source)), m_columns(std::move(defaultColumns)) {}

namespace {

// Compares ids and ignores types, because Project keeps values in their stored type. Asking for
// the same property as PT_UNICODE instead of PT_STRING8 therefore needs no new read.
bool Covers(const std::vector<ULONG>& have, const std::vector<ULONG>& need) {
  for (ULONG tag : need) {
    if (std::none_of(have.begin(), have.end(),
                     [tag](ULONG kept) { return PROP_ID(kept) == PROP_ID(tag); }))
      return false;
  }
  return true;
}

PropertyMap Project(const PropertyMap& row, const std::vector<ULONG>& tags) {
  PropertyMap kept;
  for (ULONG tag : tags) {
    auto found = row.find(PROP_ID(tag));
    if (found != row.end()) kept.emplace(*found);
  }
  return kept;
}

}  // namespace

// For a source, the result points into `scratch` and holds only until the next call with the same
// scratch.
const PropertyMap* RowTable::RowAt(std::size_t index, PropertyMap& scratch) {
  if (!m_source) return &m_all[index];
  scratch.clear();
  return m_source->Read(index, scratch) ? &scratch : nullptr;
}

std::vector<ULONG> RowTable::NeededTags() const {
  std::vector<ULONG> tags = m_columns;
  for (const SSortOrder& key : m_sort) tags.push_back(key.ulPropTag);
  return tags;
}

void RowTable::BuildView(const SRestriction* restriction) {
  m_view.clear();
  m_kept.clear();
  // Set before the loop because Project uses it for each row, and KeepNeededValues later compares
  // against it.
  m_keptTags = NeededTags();
  const std::size_t count = m_source ? m_source->Count() : m_all.size();
  PropertyMap scratch;
  for (std::size_t i = 0; i < count; ++i) {
    const PropertyMap* row = RowAt(i, scratch);
    // The restriction is tested on the whole row, before Project drops values, so it may name
    // properties that are neither columns nor sort keys.
    if (!row || (restriction && !MatchesRestriction(*restriction, *row))) continue;
    m_view.push_back(i);
    // Appended together with the index above, so entry n of m_kept always belongs to m_view[n].
    if (m_source) m_kept.Append(Project(*row, m_keptTags));
  }
  m_viewBuilt = true;
}

// Only values are refreshed: the rows in the view and their order stay, and the restriction is not
// applied again. It does nothing while the kept tags still cover the columns and sort keys, so
// calling it before each use is cheap.
void RowTable::KeepNeededValues() {
  if (!m_source || Covers(m_keptTags, NeededTags())) return;
  m_keptTags = NeededTags();
  PackedRows kept;
  PropertyMap scratch;
  for (std::size_t position = 0; position < m_view.size(); ++position) {
    // A row that cannot be read any more keeps what was read of it before.
    const PropertyMap* row = RowAt(m_view[position], scratch);
    kept.Append(row ? Project(*row, m_keptTags) : m_kept.At(position));
  }
  // Replaced only after the loop, since the old entries are still needed for rows that can no
  // longer be read.
  m_kept = std::move(kept);
}

// For a source, the reference is to `scratch`, so two rows held at once need two scratch maps.
const PropertyMap& RowTable::ViewRow(std::size_t position, PropertyMap& scratch) const {
  if (!m_source) return m_all[m_view[position]];
  scratch = m_kept.At(position);
  return scratch;
}

RowTable::RowTable(std::vector<PropertyMap> rows) : RowTable(std::move(rows), {}) {
  // Walks m_all because `rows` was moved from by the delegated constructor. Tags are compared
  // whole, so one id stored with two types in different rows gives two columns.
  for (const auto& row : m_all) {
    for (const auto& [id, value] : row) {
      if (std::find(m_columns.begin(), m_columns.end(), value.tag) == m_columns.end()) {
        m_columns.push_back(value.tag);
      }
    }
  }
}

HRESULT RowTable::GetLastError(HRESULT, ULONG, LPMAPIERROR* error) {
  if (error) *error = nullptr;
  return S_OK;
}
HRESULT RowTable::Advise(ULONG, IMAPIAdviseSink*, ULONG_PTR*) { return MAPI_E_NO_SUPPORT; }
HRESULT RowTable::Unadvise(ULONG_PTR) { return MAPI_E_NO_SUPPORT; }
HRESULT RowTable::GetStatus(ULONG* status, ULONG* type) {
  if (status) *status = TBLSTAT_COMPLETE;
  if (type) *type = TBLTYPE_SNAPSHOT;
  return S_OK;
}

HRESULT RowTable::SetColumns(LPSPropTagArray columns, ULONG) {
  if (!columns) return MAPI_E_INVALID_PARAMETER;
  // No rows are read here. If a source's kept values lack a new column, the next QueryRows or
  // SortTable fetches it.
  m_columns.assign(columns->aulPropTag, columns->aulPropTag + columns->cValues);
  return S_OK;
}

HRESULT RowTable::QueryColumns(ULONG, LPSPropTagArray* columns) {
  if (!columns) return MAPI_E_INVALID_PARAMETER;
  void* block = nullptr;
  HRESULT hr = MAPIAllocateBuffer(
      static_cast<ULONG>(CbNewSPropTagArray(static_cast<ULONG>(m_columns.size()))), &block);
  if (FAILED(hr)) return hr;
  auto* tags = static_cast<LPSPropTagArray>(block);
  tags->cValues = static_cast<ULONG>(m_columns.size());
  std::copy(m_columns.begin(), m_columns.end(), tags->aulPropTag);
  *columns = tags;
  return S_OK;
}

HRESULT RowTable::GetRowCount(ULONG, ULONG* count) {
  if (!count) return MAPI_E_INVALID_PARAMETER;
  // On a source this first use reads every row, and rows that cannot be read are not counted.
  if (!m_viewBuilt) BuildView(nullptr);
  *count = static_cast<ULONG>(m_view.size());
  return S_OK;
}

HRESULT RowTable::SeekRow(BOOKMARK origin, LONG rowCount, LONG* rowsSought) {
  if (!m_viewBuilt) BuildView(nullptr);
  long long base;
  if (origin == BOOKMARK_BEGINNING)
    base = 0;
  else if (origin == BOOKMARK_CURRENT)
    base = static_cast<long long>(m_position);
  else if (origin == BOOKMARK_END)
    base = static_cast<long long>(m_view.size());
  else
    return MAPI_E_INVALID_PARAMETER;
  // The move stops at either end and reports the distance really covered: with 10 rows and the
  // cursor at 7, asking for +5 gives target 10 and 3 rows sought, and -9 gives target 0 and -7.
  long long target =
      std::clamp<long long>(base + rowCount, 0, static_cast<long long>(m_view.size()));
  if (rowsSought) *rowsSought = static_cast<LONG>(target - base);
  m_position = static_cast<std::size_t>(target);
  return S_OK;
}

HRESULT RowTable::SeekRowApprox(ULONG numerator, ULONG denominator) {
  if (denominator == 0) return MAPI_E_INVALID_PARAMETER;
  if (!m_viewBuilt) BuildView(nullptr);
  // Multiplies in 64 bits before dividing: 1/3 of 10 rows lands on position 3. A fraction above
  // one stops at the end.
  m_position = std::min<std::size_t>(
      m_view.size(), static_cast<std::size_t>(static_cast<unsigned long long>(m_view.size()) *
                                              numerator / denominator));
  return S_OK;
}

HRESULT RowTable::QueryPosition(ULONG* row, ULONG* numerator, ULONG* denominator) {
  if (!m_viewBuilt) BuildView(nullptr);
  if (row) *row = static_cast<ULONG>(m_position);
  if (numerator) *numerator = static_cast<ULONG>(m_position);
  // Never 0, so an empty table reports 0/1 and the pair can be passed back to SeekRowApprox, which
  // refuses a zero denominator.
  if (denominator) *denominator = static_cast<ULONG>(std::max<std::size_t>(m_view.size(), 1));
  return S_OK;
}

HRESULT RowTable::FindRow(SRestriction* restriction, BOOKMARK origin, ULONG) {
  if (!restriction) return MAPI_E_INVALID_PARAMETER;
  if (HRESULT hr = CheckRestriction(*restriction); FAILED(hr)) return hr;
  if (!m_viewBuilt) BuildView(nullptr);
  // An unknown bookmark becomes one past the end position, which the next test refuses.
  // BOOKMARK_END itself is valid but leaves nothing to search.
  std::size_t start = origin == BOOKMARK_BEGINNING ? 0
                      : origin == BOOKMARK_CURRENT ? m_position
                      : origin == BOOKMARK_END     ? m_view.size()
                                                   : m_view.size() + 1;
  if (start > m_view.size()) return MAPI_E_INVALID_PARAMETER;
  PropertyMap scratch;
  for (std::size_t i = start; i < m_view.size(); ++i) {
    // Uses the whole row instead of the kept values, since the restriction may name a property
    // that was not kept. For a source this means a read per row examined.
    const PropertyMap* row = RowAt(m_view[i], scratch);
    if (row && MatchesRestriction(*restriction, *row)) {
      m_position = i;
      return S_OK;
    }
  }
  // The cursor stays where it was when nothing matches.
  return MAPI_E_NOT_FOUND;
}

HRESULT RowTable::Restrict(SRestriction* restriction, ULONG) {
  if (restriction) {
    // Checked before anything changes, so a refused restriction leaves the view, the sort order
    // and the cursor alone.
    if (HRESULT hr = CheckRestriction(*restriction); FAILED(hr)) return hr;
  }
  // Starts again from all rows, so a new restriction replaces the earlier one and null lifts it.
  // The rebuilt view is in source order, which is why the stored sort has to be applied again.
  BuildView(restriction);
  SortView();
  m_position = 0;
  return S_OK;
}

HRESULT RowTable::CreateBookmark(BOOKMARK*) { return MAPI_E_NO_SUPPORT; }
HRESULT RowTable::FreeBookmark(BOOKMARK) { return MAPI_E_NO_SUPPORT; }

HRESULT RowTable::SortTable(SSortOrderSet* sortOrder, ULONG) {
  if (!sortOrder) return MAPI_E_INVALID_PARAMETER;
  if (sortOrder->cCategories != 0) return MAPI_E_TOO_COMPLEX;
  m_sort.assign(sortOrder->aSort, sortOrder->aSort + sortOrder->cSorts);
  if (!m_viewBuilt) BuildView(nullptr);
  // Must follow the assignment of m_sort and come before SortView, which for a source sees only
  // kept values and would treat a key that was not kept as missing.
  KeepNeededValues();
  SortView();
  m_position = 0;
  return S_OK;
}

void RowTable::SortView() {
  if (m_sort.empty()) return;
  // Sorts view positions instead of row indexes, because m_kept is addressed by position and needs
  // the same rearrangement.
  std::vector<std::size_t> order(m_view.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  PropertyMap scratchA, scratchB;
  auto less = [&](std::size_t a, std::size_t b) {
    const PropertyMap& rowA = ViewRow(a, scratchA);
    const PropertyMap& rowB = ViewRow(b, scratchB);
    // Later keys count only when all earlier ones tie.
    for (const SSortOrder& key : m_sort) {
      int result = CompareColumn(key.ulPropTag, rowA, rowB);
      if (key.ulOrder == TABLE_SORT_DESCEND) result = -result;
      if (result != 0) return result < 0;
    }
    return false;
  };
  std::stable_sort(order.begin(), order.end(), less);
  std::vector<std::size_t> view(order.size());
  PackedRows kept;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // With m_view {4, 7, 9} and order {2, 0, 1}, the new view is {9, 4, 7}, and the kept values
    // move the same way.
    view[i] = m_view[order[i]];
    if (m_source) kept.Append(m_kept.At(order[i]));
  }
  m_view = std::move(view);
  m_kept = std::move(kept);
}

HRESULT RowTable::QuerySortOrder(SSortOrderSet** sortOrder) {
  if (!sortOrder) return MAPI_E_INVALID_PARAMETER;
  void* block = nullptr;
  HRESULT hr = MAPIAllocateBuffer(
      static_cast<ULONG>(CbNewSSortOrderSet(static_cast<ULONG>(m_sort.size()))), &block);
  if (FAILED(hr)) return hr;
  auto* set = static_cast<SSortOrderSet*>(block);
  set->cSorts = static_cast<ULONG>(m_sort.size());
  set->cCategories = set->cExpanded = 0;
  std::copy(m_sort.begin(), m_sort.end(), set->aSort);
  *sortOrder = set;
  return S_OK;
}

HRESULT RowTable::QueryRows(LONG rowCount, ULONG flags, LPSRowSet* rows) {
  if (!rows || rowCount < 0) return MAPI_E_INVALID_PARAMETER;
  *rows = nullptr;
  if (!m_viewBuilt) BuildView(nullptr);
  KeepNeededValues();
  // The cursor never passes the end of the view, so the subtraction cannot wrap. At the end, the
  // caller gets S_OK with an empty set.
  std::size_t count =
      std::min<std::size_t>(static_cast<std::size_t>(rowCount), m_view.size() - m_position);
  void* block = nullptr;
  HRESULT hr =
      MAPIAllocateBuffer(static_cast<ULONG>(CbNewSRowSet(static_cast<ULONG>(count))), &block);
  if (FAILED(hr)) return hr;
  auto* set = static_cast<LPSRowSet>(block);
  set->cRows = 0;
  for (std::size_t i = 0; i < count; ++i) {
    SRow& row = set->aRow[i];
    row = SRow{};
    PropertyMap scratch;
    // A column without a value gives MAPI_W_ERRORS_RETURNED, which is not a failure, so the row is
    // still delivered with a PT_ERROR entry.
    hr = BuildPropValues(ViewRow(m_position + i, scratch), m_columns, MAPI_UNICODE,
                         &row.cValues, &row.lpProps);
    if (FAILED(hr)) {
      // Frees only the finished rows that cRows counts. BuildPropValues has already released the
      // block of the row that failed.
      for (ULONG j = 0; j < set->cRows; ++j) MAPIFreeBuffer(set->aRow[j].lpProps);
      MAPIFreeBuffer(set);
      return hr;
    }
    set->cRows = static_cast<ULONG>(i + 1);
  }
  // Reached only when every row was built, so a failed call can be repeated from the same
  // position.
  if (!(flags & TBL_NOADVANCE)) m_position += count;
  *rows = set;
  return S_OK;
}

HRESULT RowTable::Abort() { return S_OK; }
HRESULT RowTable::ExpandRow(ULONG, LPBYTE, ULONG, ULONG, LPSRowSet*, ULONG*) {
  return MAPI_E_NO_SUPPORT;
}
HRESULT RowTable::CollapseRow(ULONG, LPBYTE, ULONG, ULONG*) { return MAPI_E_NO_SUPPORT; }
// No work runs in the background, so the table reports completion at once and ignores the timeout.
HRESULT RowTable::WaitForCompletion(ULONG, ULONG, ULONG* status) {
  if (status) *status = TBLSTAT_COMPLETE;
  return S_OK;
}
HRESULT RowTable::GetCollapseState(ULONG, ULONG, LPBYTE, ULONG*, LPBYTE*) {
  return MAPI_E_NO_SUPPORT;
}
HRESULT RowTable::SetCollapseState(ULONG, ULONG, LPBYTE, BOOKMARK*) { return MAPI_E_NO_SUPPORT; }

}  // namespace platform::mapi
