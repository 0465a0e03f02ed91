// The view is recomputed from the snapshot on Restrict and SortTable; both reset the cursor to
// the beginning, as MAPI does.
#include "Platform/Mapi/StoreTable.h"

#include <algorithm>

#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiFaults.h"
#include "Platform/Mapi/Restriction.h"
#include "Platform/Mapi/RowTable.h"

namespace platform::mapi {

StoreTable::StoreTable(std::vector<PropertyMap> rows, std::vector<ULONG> defaultColumns)
    : m_all(std::move(rows)), m_columns(std::move(defaultColumns)) {
  for (std::size_t i = 0; i < m_all.size(); ++i) m_view.push_back(i);
}

HRESULT StoreTable::GetLastError(HRESULT, ULONG, LPMAPIERROR* error) {
  if (error) *error = nullptr;
  return S_OK;
}
HRESULT StoreTable::Advise(ULONG, IMAPIAdviseSink*, ULONG_PTR*) { return MAPI_E_NO_SUPPORT; }
HRESULT StoreTable::Unadvise(ULONG_PTR) { return MAPI_E_NO_SUPPORT; }
HRESULT StoreTable::GetStatus(ULONG* status, ULONG* type) {
  if (status) *status = TBLSTAT_COMPLETE;
  if (type) *type = TBLTYPE_SNAPSHOT;
  return S_OK;
}

HRESULT StoreTable::SetColumns(LPSPropTagArray columns, ULONG) {
  if (!columns) return MAPI_E_INVALID_PARAMETER;
  m_columns.assign(columns->aulPropTag, columns->aulPropTag + columns->cValues);
  return S_OK;
}

HRESULT StoreTable::QueryColumns(ULONG, LPSPropTagArray* columns) {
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

HRESULT StoreTable::GetRowCount(ULONG, ULONG* count) {
  if (!count) return MAPI_E_INVALID_PARAMETER;
  *count = static_cast<ULONG>(m_view.size());
  return S_OK;
}

HRESULT StoreTable::SeekRow(BOOKMARK origin, LONG rowCount, LONG* rowsSought) {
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

HRESULT StoreTable::SeekRowApprox(ULONG numerator, ULONG denominator) {
  if (denominator == 0) return MAPI_E_INVALID_PARAMETER;
  m_position = std::min<std::size_t>(
      m_view.size(), static_cast<std::size_t>(static_cast<unsigned long long>(m_view.size()) *
                                              numerator / denominator));
  return S_OK;
}

HRESULT StoreTable::QueryPosition(ULONG* row, ULONG* numerator, ULONG* denominator) {
  if (row) *row = static_cast<ULONG>(m_position);
  if (numerator) *numerator = static_cast<ULONG>(m_position);
  if (denominator) *denominator = static_cast<ULONG>(std::max<std::size_t>(m_view.size(), 1));
  return S_OK;
}

HRESULT StoreTable::FindRow(SRestriction* restriction, BOOKMARK origin, ULONG) {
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

HRESULT StoreTable::Restrict(SRestriction* restriction, ULONG) {
  if (restriction) {
    if (HRESULT hr = CheckRestriction(*restriction); FAILED(hr)) return hr;
  }
  m_view.clear();
  for (std::size_t i = 0; i < m_all.size(); ++i) {
    if (!restriction || MatchesRestriction(*restriction, m_all[i])) m_view.push_back(i);
  }
  if (!m_sort.empty()) {
    std::vector<SSortOrder> sort = m_sort;
    m_sort.clear();
    std::vector<std::uint8_t> block(CbNewSSortOrderSet(static_cast<ULONG>(sort.size())));
    auto* set = reinterpret_cast<SSortOrderSet*>(block.data());
    set->cSorts = static_cast<ULONG>(sort.size());
    set->cCategories = set->cExpanded = 0;
    std::copy(sort.begin(), sort.end(), set->aSort);
    return SortTable(set, 0);
  }
  m_position = 0;
  return S_OK;
}

HRESULT StoreTable::CreateBookmark(BOOKMARK*) { return MAPI_E_NO_SUPPORT; }
HRESULT StoreTable::FreeBookmark(BOOKMARK) { return MAPI_E_NO_SUPPORT; }

HRESULT StoreTable::SortTable(SSortOrderSet* sortOrder, ULONG) {
  if (!sortOrder) return MAPI_E_INVALID_PARAMETER;
  if (sortOrder->cCategories != 0) return MAPI_E_TOO_COMPLEX;
  m_sort.assign(sortOrder->aSort, sortOrder->aSort + sortOrder->cSorts);
  // Missing values sort first, strings without regard to case, as the restriction compares.
  auto less = [this](std::size_t a, std::size_t b) {
    for (const SSortOrder& key : m_sort) {
      auto valueA = m_all[a].find(PROP_ID(key.ulPropTag));
      auto valueB = m_all[b].find(PROP_ID(key.ulPropTag));
      bool hasA = valueA != m_all[a].end(), hasB = valueB != m_all[b].end();
      int order = 0;
      if (hasA != hasB) {
        order = hasA ? 1 : -1;
      } else if (hasA) {
        // A row value versus a one-row restriction gives the order through the evaluator.
        PropertyMap left{{PROP_ID(key.ulPropTag), valueA->second}};
        auto right = ConvertValue(valueB->second, PROP_TYPE(key.ulPropTag));
        if (right) {
          SPropValue value{};
          void* parent = nullptr;
          if (SUCCEEDED(MAPIAllocateBuffer(sizeof(SPropValue), &parent)) &&
              SUCCEEDED(ToSPropValue(*right, value, parent))) {
            SRestriction lt{};
            lt.rt = RES_PROPERTY;
            lt.res.resProperty = {RELOP_LT, key.ulPropTag, &value};
            SRestriction gt = lt;
            gt.res.resProperty.relop = RELOP_GT;
            if (CheckRestriction(lt) == S_OK) {
              order = MatchesRestriction(lt, left) ? -1 : MatchesRestriction(gt, left) ? 1 : 0;
            }
          }
          MAPIFreeBuffer(parent);
        }
      }
      if (key.ulOrder == TABLE_SORT_DESCEND) order = -order;
      if (order != 0) return order < 0;
    }
    return false;
  };
  std::stable_sort(m_view.begin(), m_view.end(), less);
  m_position = 0;
  return S_OK;
}

HRESULT StoreTable::QuerySortOrder(SSortOrderSet** sortOrder) {
  if (!sortOrder) return MAPI_E_INVALID_PARAMETER;
  void* block = nullptr;
  HRESULT hr = MAPIAllocateBuffer(
      static_cast<ULONG>(CbNewSSortOrderSet(static_cast<ULONG>(m_sort.size()))), &block);
  if (FAILED(hr)) return hr;
  auto* set = static_cast<SSortOrderSet*>(block);
  set->cSorts = static_cast<ULONG>(m_sort.size());
  std::copy(m_sort.begin(), m_sort.end(), set->aSort);
  *sortOrder = set;
  return S_OK;
}

HRESULT StoreTable::QueryRows(LONG rowCount, ULONG flags, LPSRowSet* rows) {
  if (!rows || rowCount < 0) return MAPI_E_INVALID_PARAMETER;
  *rows = nullptr;
  if (auto fault = MapiFaults::Take(FaultPoint::TableQueryRows)) return *fault;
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

HRESULT StoreTable::Abort() { return S_OK; }
HRESULT StoreTable::ExpandRow(ULONG, LPBYTE, ULONG, ULONG, LPSRowSet*, ULONG*) {
  return MAPI_E_NO_SUPPORT;
}
HRESULT StoreTable::CollapseRow(ULONG, LPBYTE, ULONG, ULONG*) { return MAPI_E_NO_SUPPORT; }
HRESULT StoreTable::WaitForCompletion(ULONG, ULONG, ULONG* status) {
  if (status) *status = TBLSTAT_COMPLETE;
  return S_OK;
}
HRESULT StoreTable::GetCollapseState(ULONG, ULONG, LPBYTE, ULONG*, LPBYTE*) {
  return MAPI_E_NO_SUPPORT;
}
HRESULT StoreTable::SetCollapseState(ULONG, ULONG, LPBYTE, BOOKMARK*) { return MAPI_E_NO_SUPPORT; }

}  // namespace platform::mapi
