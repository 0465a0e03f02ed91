// The timeline's pages over real version-1 archives: every message of the range listed exactly
// once, newest first, whatever the page size, the number of files, how their dates interleave or
// how many messages share a date across a page boundary; a day covers its last second whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Common/Utility/CUtility.h"
#include "Platform/Win32/Time.h"
#include "TamberSearchUtility/TimeLine/CTimeLineMails.h"
#include "tests/Support/Archive1Builder.h"
#include "tests/Support/TestRoot.h"

namespace {

using tamber::test::Archive1Builder;
using tamber::test::Archive1Message;

struct Mail {
  int database;
  std::uint64_t date;
};

CString RootText(const std::filesystem::path& p) {
  const std::string s = p.string();
  return CString(std::u16string(s.begin(), s.end()).c_str());
}

// Builds the archive, walks every page with Next and answers the subjects in the order listed.
std::vector<std::u16string> ListAll(const std::vector<Mail>& mails, int pageSize,
                                    std::uint64_t from = 0, std::uint64_t to = ~0ULL >> 1) {
  tamber::test::TestRoot root;
  Archive1Builder builder(root.path() / "archive");
  for (size_t i = 0; i < mails.size(); ++i) {
    Archive1Message m;
    m.database = mails[i].database;
    m.messageDT = mails[i].date;
    m.entryDT = mails[i].date;
    m.subject = u"m" + std::u16string(1, static_cast<char16_t>(u'A' + i));
    m.msg = {0xD0, 0xCF};
    builder.Add(m);
  }
  builder.Finish();
  CTimeLineMails timeline(pageSize);
  timeline.OpenAllDBs(RootText(builder.Root()));
  timeline.Show(TRUE, from, to);
  std::vector<std::u16string> listed;
  int pages = 0;
  do {
    for (const auto& [date, record] : timeline.ReadPage())
      listed.push_back(record.Subject.GetString());
    if (++pages > 1000) break;
  } while (timeline.Next());
  return listed;
}

// The subjects newest first (ties in the order given), as a complete listing must show them.
std::vector<std::u16string> Expected(const std::vector<Mail>& mails) {
  std::vector<size_t> order(mails.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return mails[a].date > mails[b].date; });
  std::vector<std::u16string> out;
  for (size_t i : order) out.push_back(u"m" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
  return out;
}

std::vector<std::u16string> Sorted(std::vector<std::u16string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(TimeLineMailsTest, EveryMessageIsListedOnceNewestFirst) {
  struct Case {
    const char* name;
    int pageSize;
    std::vector<Mail> mails;
  } cases[] = {
      {"one file, 12 messages, pages of 5",
       5,
       {{1, 10},
        {1, 20},
        {1, 30},
        {1, 40},
        {1, 50},
        {1, 60},
        {1, 70},
        {1, 80},
        {1, 90},
        {1, 100},
        {1, 110},
        {1, 120}}},
      // The newest candidates of file 1 are far newer than those of file 2: a single boundary
      // taken from the oldest candidate of all files would skip file 1's rows between.
      {"two files interleaved",
       2,
       {{1, 100},
        {1, 99},
        {1, 98},
        {1, 97},
        {1, 50},
        {1, 49},
        {1, 10},
        {2, 60},
        {2, 59},
        {2, 58},
        {2, 12},
        {2, 11}}},
      {"same date across page boundaries in one file",
       3,
       {{1, 500}, {1, 400}, {1, 400}, {1, 400}, {1, 400}, {1, 400}, {1, 400}, {1, 400}, {1, 300}}},
      {"same date across files and boundaries",
       2,
       {{1, 400}, {2, 400}, {1, 400}, {2, 400}, {3, 400}, {1, 300}, {3, 400}, {2, 200}}},
      {"page size 1, three files", 1, {{1, 3}, {2, 2}, {3, 1}, {1, 6}, {2, 5}, {3, 4}}},
      {"exactly one full page", 4, {{1, 1}, {1, 2}, {2, 3}, {2, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto listed = ListAll(c.mails, c.pageSize);
    const auto expected = Expected(c.mails);
    ASSERT_EQ(listed.size(), expected.size());
    EXPECT_EQ(Sorted(listed), Sorted(expected)) << "each message once";
    // Order by date: compare the dates of the listed subjects.
    std::vector<std::uint64_t> dates;
    for (const auto& s : listed) dates.push_back(c.mails[s[1] - u'A'].date);
    EXPECT_TRUE(std::is_sorted(dates.rbegin(), dates.rend())) << "newest first";
  }
}

TEST(TimeLineMailsTest, PagesOfFiveOverTwelveAndBackWithoutReading) {
  tamber::test::TestRoot root;
  Archive1Builder builder(root.path() / "archive");
  for (int i = 1; i <= 12; ++i) {
    Archive1Message m;
    m.messageDT = static_cast<std::uint64_t>(i) * 1000;
    m.msg = {0xD0};
    builder.Add(m);
  }
  builder.Finish();
  CTimeLineMails timeline(5);
  timeline.OpenAllDBs(RootText(builder.Root()));
  timeline.Show(TRUE, 0, 1'000'000);
  EXPECT_FALSE(timeline.HasPrevious());
  EXPECT_EQ(timeline.ReadPage().size(), 5u);
  ASSERT_TRUE(timeline.Next());
  EXPECT_EQ(timeline.ReadPage().begin()->first, 7000u);
  ASSERT_TRUE(timeline.Next());
  EXPECT_EQ(timeline.ReadPage().size(), 2u);
  EXPECT_FALSE(timeline.HasNext());
  const int reads = timeline.GetReadCount();
  ASSERT_TRUE(timeline.Previous());
  ASSERT_TRUE(timeline.Previous());
  EXPECT_FALSE(timeline.Previous());
  EXPECT_EQ(timeline.ReadPage().begin()->first, 12000u);
  EXPECT_EQ(timeline.GetReadCount(), reads) << "going back reads no candidates";
}

TEST(TimeLineMailsTest, APageSizeOfZeroOrLessListsNothing) {
  for (int size : {0, -1, -5}) {
    SCOPED_TRACE(size);
    // With a negative page size, "LIMIT -n" would read every row of every file.
    EXPECT_TRUE(ListAll({{1, 1}, {1, 2}, {2, 3}}, size).empty());
  }
}

TEST(TimeLineMailsTest, ADayCoversItsLastSecondWithFractions) {
  SYSTEMTIME day{};
  day.wYear = 2024;
  day.wMonth = 3;
  day.wDay = 31;  // a day with a clock change in much of Europe
  const std::uint64_t start = CTimeLineMails::StartOfLocalDay(day);
  const std::uint64_t end = CTimeLineMails::EndOfLocalDay(day);
  SYSTEMTIME next = day;
  next.wMonth = 4;
  next.wDay = 1;
  EXPECT_EQ(end + 1, CTimeLineMails::StartOfLocalDay(next));
  const auto listed = ListAll({{1, start - 1},
                               {1, start},
                               {1, end - 5'000'000},  // 23:59:59.5
                               {1, end},
                               {1, end + 1}},
                              10, start, end);
  EXPECT_EQ(Sorted(listed), (std::vector<std::u16string>{u"mB", u"mC", u"mD"}));
}

}  // namespace
