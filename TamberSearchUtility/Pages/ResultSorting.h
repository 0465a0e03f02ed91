// Sorting of the search page's result rows by a column: the three text columns in the user's
// locale order (case-sensitive), the date column by the time of the message that each row keeps.
// The date texts are never read back: they are written in the user's locale (its names, its order
// of fields, its AM/PM), and no one reading of them holds for every locale.
//
// Each column remembers its own direction for the life of the program: the first sort by a column
// is ascending, the next descending, and so on.
#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

namespace search_page {

constexpr int kColumns = 4;
constexpr int kDateColumn = 3;

// Locale-aware, case-sensitive: negative, 0, positive.
int CompareAsStrings(const CString& a, const CString& b);
// Two message times (FILETIME values): -1, 0 or 1.
int CompareAsTimes(ULONGLONG a, ULONGLONG b);

using Row = std::array<CString, kColumns>;

class CResultSorter {
 public:
  // Flips the column's direction, then sorts |rows| by it (stable: equal rows keep their order).
  // |textsOf| gives a row's texts, |timeOf| the time (FILETIME value) its date column shows.
  template <class T, class TextsOf, class TimeOf>
  void SortBy(std::vector<T>& rows, int nColumn, TextsOf textsOf, TimeOf timeOf) {
    if (nColumn < 0 || nColumn >= kColumns) return;
    m_nSortColumn = nColumn;
    m_bSortAscending[nColumn] = !m_bSortAscending[nColumn];
    std::stable_sort(rows.begin(), rows.end(), [&](const T& x, const T& y) {
      if (nColumn == kDateColumn) return InDirection(CompareAsTimes(timeOf(x), timeOf(y))) < 0;
      // The list compares texts of at most 259 characters.
      return InDirection(CompareAsStrings(textsOf(x)[nColumn].Left(259),
                                          textsOf(y)[nColumn].Left(259))) < 0;
    });
  }
  // |order| under the current direction of the column sorted last.
  int InDirection(int order) const { return m_bSortAscending[m_nSortColumn] ? order : -order; }
  int GetSortColumn() const { return m_nSortColumn; }
  BOOL IsAscending(int nColumn) const { return m_bSortAscending[nColumn]; }

 private:
  int m_nSortColumn = 0;
  std::array<BOOL, kColumns> m_bSortAscending{};  // FALSE at start
};

}  // namespace search_page
