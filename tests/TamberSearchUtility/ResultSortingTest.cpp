// Sorting the result list: text columns in locale order, the date column by the time each row
// keeps (never by reading its text back), each column with its own remembered direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "TamberSearchUtility/Pages/ResultSorting.h"
#include "tests/Support/TestRoot.h"

namespace {

using search_page::CResultSorter;
using search_page::Row;

constexpr ULONGLONG kDay = 864'000'000'000ULL;
constexpr ULONGLONG k2024 = 133'485'408'000'000'000ULL;  // 2024-01-01 UTC

struct TimedRow {
  Row texts;
  ULONGLONG time;
};

void Sort(CResultSorter& sorter, std::vector<TimedRow>& rows, int column) {
  sorter.SortBy(
      rows, column, [](const TimedRow& row) -> const Row& { return row.texts; },
      [](const TimedRow& row) { return row.time; });
}

TEST(ResultSortingTest, EachColumnRemembersItsDirection) {
  tamber::test::TestRoot root;
  // The date texts would sort the other way as text, and one is no date at all.
  std::vector<TimedRow> rows = {
      {{u"bob", u"x", u"b", u"2/1/2024"}, k2024 + 31 * kDay},
      {{u"Ann", u"y", u"a", u"?"}, k2024 + 310 * kDay},
      {{u"carl", u"z", u"c", u"11/1/2024"}, k2024 + 1 * kDay},
  };
  CResultSorter sorter;
  auto column = [&](int c) {
    std::vector<std::u16string> out;
    for (const TimedRow& r : rows) out.push_back(r.texts[c].GetString());
    return out;
  };
  Sort(sorter, rows, 0);
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"Ann", u"bob", u"carl"})) << "locale order";
  Sort(sorter, rows, 0);
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"carl", u"bob", u"Ann"}));
  Sort(sorter, rows, 3);  // first sort of column 3: ascending by time
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"carl", u"bob", u"Ann"}));
  Sort(sorter, rows, 3);
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"Ann", u"bob", u"carl"}));
  Sort(sorter, rows, 0);  // column 0 goes on from where it was: ascending again
  EXPECT_EQ(column(0), (std::vector<std::u16string>{u"Ann", u"bob", u"carl"}));
}

TEST(ResultSortingTest, ManyRowsSortByTimeAndEqualTimesKeepTheirOrder) {
  std::mt19937 random(7);
  std::vector<TimedRow> rows;
  for (int i = 0; i < 400; ++i) {
    CString order;
    order.Format(u"%d", i);
    rows.push_back({{u"s", u"r", order, u"n/a"}, k2024 + (random() % 50) * kDay / 7});
  }
  CResultSorter sorter;
  Sort(sorter, rows, 3);
  auto earlier = [](const TimedRow& a, const TimedRow& b) {
    if (a.time != b.time) return a.time < b.time;
    return std::stoi(a.texts[2].ToUtf8()) < std::stoi(b.texts[2].ToUtf8());
  };
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), earlier));
  Sort(sorter, rows, 3);  // descending: later first, equal times still in their order
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [&](const TimedRow& a, const TimedRow& b) {
    if (a.time != b.time) return a.time > b.time;
    return earlier(a, b);
  }));
}

}  // namespace
