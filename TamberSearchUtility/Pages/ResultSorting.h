// Sorting of the search page's result rows by a column: the three text columns in the user's
// locale order (case-sensitive), the date column by the date and time its text shows.
//
// The date comparison is a strict weak ordering, as std::sort and the list view's sort need:
// valid dates in time order, every text that is no date after all of them and equal to each
// other. (Answering 1 whenever either text is no date made a < b and b < a both hold, which
// sorting algorithms are free to crash on.) Each column remembers its own direction for the life
// of the program: the first sort by a column is ascending, the next descending, and so on.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

namespace search_page {

constexpr int kColumns = 4;
constexpr int kDateColumn = 3;

// Locale-aware, case-sensitive: negative, 0, positive.
int CompareAsStrings(const CString& a, const CString& b);
// The time a date text of the list shows ("<short date> <time>" of the user's locale), as
// seconds; nullopt for a text that is not such a date.
std::optional<long long> ParseListDate(const CString& text);
// -1, 0 or 1 as described above.
int CompareAsDates(const CString& a, const CString& b);

using Row = std::array<CString, kColumns>;

class CResultSorter {
 public:
  // Flips the column's direction, then sorts |rows| by it (stable: equal rows keep their order).
  void SortItems(std::vector<Row>& rows, int nColumn) {
    SortBy(rows, nColumn, [](const Row& row) -> const Row& { return row; });
  }
  // The same for any row type; |textsOf| gives a row's texts.
  template <class T, class TextsOf>
  void SortBy(std::vector<T>& rows, int nColumn, TextsOf textsOf) {
    if (nColumn < 0 || nColumn >= kColumns) return;
    m_nSortColumn = nColumn;
    m_bSortAscending[nColumn] = !m_bSortAscending[nColumn];
    // The list compares texts of at most 259 characters.
    std::stable_sort(rows.begin(), rows.end(), [&](const T& x, const T& y) {
      return CompareItems(textsOf(x)[nColumn].Left(259), textsOf(y)[nColumn].Left(259)) < 0;
    });
  }
  // The comparison of two rows' texts of column |nColumn| under its current direction.
  int CompareItems(const CString& a, const CString& b) const;
  int GetSortColumn() const { return m_nSortColumn; }
  BOOL IsAscending(int nColumn) const { return m_bSortAscending[nColumn]; }

 private:
  int m_nSortColumn = 0;
  std::array<BOOL, kColumns> m_bSortAscending{};  // FALSE at start
};

}  // namespace search_page
