// Rows are handed out as MAPI allocations the caller frees with FreeProws. The view is recomputed
// from the snapshot on Restrict and reordered on SortTable; both reset the cursor to the
// beginning, as MAPI does.
#include "Platform/Mapi/RowTable.h"

#include <algorithm>

#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/Restriction.h"

namespace platform::mapi {

HRESULT BuildPropValues(const PropertyMap& props, const std::vector<ULONG>& tags, ULONG flags,
                        ULONG* count, LPSPropValue* values) {
  if (!count || !values) return MAPI_E_INVALID_PARAMETER;
  *count = 0;
  *values = nullptr;
  void* block = nullptr;
  HRESULT hr = MAPIAllocateBuffer(
      static_cast<ULONG>(std::max<std::size_t>(tags.size(), 1) * sizeof(SPropValue)), &block);
  if (FAILED(hr)) return hr;
  auto* out = static_cast<LPSPropValue>(block);
  bool errors = false;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    ULONG tag = tags[i];
    auto found = props.find(PROP_ID(tag));
    std::optional<PropertyValue> value;
    if (found != props.end()) {
      ULONG wanted = PROP_TYPE(tag);
      if (wanted == PT_UNSPECIFIED) {
        ULONG have = PROP_TYPE(found->second.tag);
        wanted = have;
        if ((flags & MAPI_UNICODE) && (have & ~MV_FLAG) == PT_STRING8) {
          wanted = (have & MV_FLAG) | PT_UNICODE;
        }
      }
      value = ConvertValue(found->second, wanted);
    }
    if (value) {
      hr = ToSPropValue(*value, out[i], block);
      if (FAILED(hr)) {
        MAPIFreeBuffer(block);
        return hr;
      }
    } else {
      out[i].ulPropTag = CHANGE_PROP_TYPE(tag, PT_ERROR);
      out[i].Value.err = MAPI_E_NOT_FOUND;
      errors = true;
    }
  }
  *count = static_cast<ULONG>(tags.size());
  *values = out;
  return errors ? MAPI_W_ERRORS_RETURNED : S_OK;
}

RowTable::RowTable(std::vector<PropertyMap> rows, std::vector<ULONG> defaultColumns)
    : m_all(std::move(rows)), m_columns(std::move(defaultColumns)) {
  for (std::size_t i = 0; i < m_all.size(); ++i) m_view.push_back(i);
}

RowTable::RowTable(std::vector<PropertyMap> rows) : RowTable(std::move(rows), {}) {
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
  *count = static_cast<ULONG>(m_view.size());
  return S_OK;
}

HRESULT RowTable::SeekRow(BOOKMARK origin, LONG rowCount, LONG* rowsSought) {
  long long base;
  if (origin == BOOKMARK_BEGINNING)
    base = 0;
  else if (origin == BOOKMARK_CURRENT)
    base = static_cast<long long>(m_position);
  else if (origin == BOOKMARK_END)
    base = static_cast<long long>(m_view.size());
  else
    return MAPI_E_INVALID_PARAMETER;
  long long target =
      std::clamp<long long>(base + rowCount, 0, static_cast<long long>(m_view.size()));
  if (rowsSought) *rowsSought = static_cast<LONG>(target - base);
  m_position = static_cast<std::size_t>(target);
  return S_OK;
}

HRESULT RowTable::SeekRowApprox(ULONG numerator, ULONG denominator) {
  if (denominator == 0) return MAPI_E_INVALID_PARAMETER;
  m_position = std::min<std::size_t>(
      m_view.size(), static_cast<std::size_t>(static_cast<unsigned long long>(m_view.size()) *
                                              numerator / denominator));
  return S_OK;
}

HRESULT RowTable::QueryPosition(ULONG* row, ULONG* numerator, ULONG* denominator) {
  if (row) *row = static_cast<ULONG>(m_position);
  if (numerator) *numerator = static_cast<ULONG>(m_position);
  if (denominator) *denominator = static_cast<ULONG>(std::max<std::size_t>(m_view.size(), 1));
  return S_OK;
}

HRESULT RowTable::FindRow(SRestriction* restriction, BOOKMARK origin, ULONG) {
  if (!restriction) return MAPI_E_INVALID_PARAMETER;
  if (HRESULT hr = CheckRestriction(*restriction); FAILED(hr)) return hr;
  std::size_t start = origin == BOOKMARK_BEGINNING ? 0
                      : origin == BOOKMARK_CURRENT ? m_position
                      : origin == BOOKMARK_END     ? m_view.size()
                                                   : m_view.size() + 1;
  if (start > m_view.size()) return MAPI_E_INVALID_PARAMETER;
  for (std::size_t i = start; i < m_view.size(); ++i) {
    if (MatchesRestriction(*restriction, m_all[m_view[i]])) {
      m_position = i;
      return S_OK;
    }
  }
  return MAPI_E_NOT_FOUND;
}

HRESULT RowTable::Restrict(SRestriction* restriction, ULONG) {
  if (restriction) {
    if (HRESULT hr = CheckRestriction(*restriction); FAILED(hr)) return hr;
  }
  m_view.clear();
  for (std::size_t i = 0; i < m_all.size(); ++i) {
    if (!restriction || MatchesRestriction(*restriction, m_all[i])) m_view.push_back(i);
  }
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
  SortView();
  m_position = 0;
  return S_OK;
}

void RowTable::SortView() {
  if (m_sort.empty()) return;
  auto less = [this](std::size_t a, std::size_t b) {
    for (const SSortOrder& key : m_sort) {
      int order = CompareColumn(key.ulPropTag, m_all[a], m_all[b]);
      if (key.ulOrder == TABLE_SORT_DESCEND) order = -order;
      if (order != 0) return order < 0;
    }
    return false;
  };
  std::stable_sort(m_view.begin(), m_view.end(), less);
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
    hr = BuildPropValues(m_all[m_view[m_position + i]], m_columns, MAPI_UNICODE, &row.cValues,
                         &row.lpProps);
    if (FAILED(hr)) {
      for (ULONG j = 0; j < set->cRows; ++j) MAPIFreeBuffer(set->aRow[j].lpProps);
      MAPIFreeBuffer(set);
      return hr;
    }
    set->cRows = static_cast<ULONG>(i + 1);
  }
  if (!(flags & TBL_NOADVANCE)) m_position += count;
  *rows = set;
  return S_OK;
}

HRESULT RowTable::Abort() { return S_OK; }
HRESULT RowTable::ExpandRow(ULONG, LPBYTE, ULONG, ULONG, LPSRowSet*, ULONG*) {
  return MAPI_E_NO_SUPPORT;
}
HRESULT RowTable::CollapseRow(ULONG, LPBYTE, ULONG, ULONG*) { return MAPI_E_NO_SUPPORT; }
HRESULT RowTable::WaitForCompletion(ULONG, ULONG, ULONG* status) {
  if (status) *status = TBLSTAT_COMPLETE;
  return S_OK;
}
HRESULT RowTable::GetCollapseState(ULONG, ULONG, LPBYTE, ULONG*, LPBYTE*) {
  return MAPI_E_NO_SUPPORT;
}
HRESULT RowTable::SetCollapseState(ULONG, ULONG, LPBYTE, BOOKMARK*) { return MAPI_E_NO_SUPPORT; }

}  // namespace platform::mapi
