// Sorting the result list: text columns in locale order, the date column by time with texts
// that are no date after every date, each column with its own remembered direction; the date
// comparison is a strict weak ordering, so sorting many rows with broken dates is sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Common/Utility/CUtility.h"
#include "TamberSearchUtility/Pages/ResultSorting.h"
#include "tests/Support/TestRoot.h"

namespace {

using search_page::CompareAsDates;
using search_page::CResultSorter;
using search_page::Row;

// The date text the list shows for a UTC FILETIME, as result processing makes it.
CString DateText(ULONGLONG ull) {
  FILETIME ft = CUtility::ULongLongToFileTime(ull);
  return CUtility::FileTimeToDateTimeString(&ft);
}

constexpr ULONGLONG kDay = 864'000'000'000ULL;
constexpr ULONGLONG k2024 = 133'485'408'000'000'000ULL;  // 2024-01-01 UTC

TEST(ResultSortingTest, DateComparisonOrdersByTimeAndPutsNonDatesLast) {
  const CString jan = DateText(k2024 + 10 * kDay);
  const CString nov = DateText(k2024 + 310 * kDay);  // "11/..." sorts before "2/..." as text
  const CString feb = DateText(k2024 + 40 * kDay);
  struct Case {
    CString a, b;
    int expected;
  } cases[] = {
      {jan, nov, -1},          {nov, feb, 1},     {feb, feb, 0}, {jan, u"not a date", -1},
      {u"not a date", jan, 1}, {u"", u"junk", 0},  // both no date: equal, never "each before the
                                                   // other"
      {jan + u"x", jan, 1},                        // trailing text makes it no date
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareAsDates(c.a, c.b), c.expected) << c.a.GetLength() << " vs " << c.b.GetLength();
  }
  // Antisymmetry over every pair, the property the old comparison broke.
  for (const Case& c : cases) EXPECT_EQ(CompareAsDates(c.a, c.b), -CompareAsDates(c.b, c.a));
}

TEST(ResultSortingTest, EachColumnRemembersItsDirection) {
  tamber::test::TestRoot root;
  std::vector<Row> rows = {
      {u"bob", u"x", u"b", DateText(k2024 + 2 * kDay)},
      {u"Ann", u"y", u"a", u"?"},
      {u"carl", u"z", u"c", DateText(k2024 + 1 * kDay)},
  };
  CResultSorter sorter;
  auto column = [&](int c) {
    std::vector<std::u16string> out;
    for (const Row& r : rows) out.push_back(r[c].GetString());
    return out;
  };
  sorter.SortItems(rows, 0);
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"Ann", u"bob", u"carl"})) << "locale order";
  sorter.SortItems(rows, 0);
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"carl", u"bob", u"Ann"}));
  sorter.SortItems(rows, 3);  // first sort of column 3: ascending
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"carl", u"bob", u"Ann"}));
  sorter.SortItems(rows, 3);
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"Ann", u"bob", u"carl"}));
  sorter.SortItems(rows, 0);  // column 0 goes on from where it was: ascending again
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"Ann", u"bob", u"carl"}));
}

TEST(ResultSortingTest, SortingManyRowsWithBrokenDatesIsConsistent) {
  std::mt19937 random(7);
  std::vector<Row> rows;
  for (int i = 0; i < 400; ++i) {
    const bool broken = random() % 3 == 0;
    rows.push_back({u"s", u"r", u"t",
                    broken ? CString(u"n/a") : DateText(k2024 + (random() % 500) * kDay / 7)});
  }
  CResultSorter sorter;
  sorter.SortItems(rows, 3);
  const auto firstBroken = std::find_if(rows.begin(), rows.end(), [](const Row& r) {
    return !search_page::ParseListDate(r[3]).has_value();
  });
  EXPECT_TRUE(std::all_of(firstBroken, rows.end(), [](const Row& r) { return r[3] == u"n/a"; }));
  EXPECT_TRUE(std::is_sorted(rows.begin(), firstBroken, [](const Row& a, const Row& b) {
    return *search_page::ParseListDate(a[3]) < *search_page::ParseListDate(b[3]);
  }));
}

}  // namespace
