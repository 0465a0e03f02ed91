/*
 * Checks calendar times against tick counts in both directions, refusal of impossible dates, local
 * time under a fixed time zone, and the running clocks. FILETIME is the common form: a calendar
 * time is turned into one, compared or shifted, and turned back for its fields to be read. The
 * time zone test changes the TZ variable of the whole process and puts it back at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/Time.h"
#include "Platform/Win32/WinError.h"

namespace {

TEST(TimeTest, KnownFileTimesRoundTrip) {
  struct Case {
    SYSTEMTIME time;
    // Ticks are 100 ns steps since 1601, so 1970 is 11644473600 seconds times 10000000.
    ULONGLONG ticks;
  } cases[] = {
      {{2000, 1, 6, 1, 0, 0, 0, 0}, 125911584000000000ULL},
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0ULL},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},
      {{2024, 2, 4, 29, 23, 59, 59, 999}, 133537247999990000ULL},
  };
  for (const auto& c : cases) {
    FILETIME fileTime{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.time, &fileTime));
    EXPECT_EQ(platform::FileTimeToTicks(fileTime), c.ticks);
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&fileTime, &back));
    EXPECT_EQ(back.wYear, c.time.wYear);
    EXPECT_EQ(back.wMonth, c.time.wMonth);
    EXPECT_EQ(back.wDay, c.time.wDay);
    EXPECT_EQ(back.wDayOfWeek, c.time.wDayOfWeek);
    EXPECT_EQ(back.wHour, c.time.wHour);
    EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
  }
}

TEST(TimeTest, RejectsInvalidTimes) {
  // The third value is the weekday and the fourth the day, so these are 29 February 2023, a year
  // before 1601, month 13 and hour 24.
  SYSTEMTIME bad[] = {{2023, 2, 0, 29, 0, 0, 0, 0},
                      {1600, 1, 0, 1, 0, 0, 0, 0},
                      {2000, 13, 0, 1, 0, 0, 0, 0},
                      {2000, 1, 0, 1, 24, 0, 0, 0}};
  for (const auto& time : bad) {
    FILETIME fileTime{};
    EXPECT_FALSE(SystemTimeToFileTime(&time, &fileTime));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // The top bit of the high half makes this 2^63 ticks, one more than a signed 64-bit count can
  // hold.
  FILETIME huge{0, 0x80000000u};
  SYSTEMTIME out{};
  EXPECT_FALSE(FileTimeToSystemTime(&huge, &out));
}

TEST(TimeTest, LocalConversionsFollowTheTimeZone) {
  const char* previous = std::getenv("TZ");
  // Copied at once, because setenv may invalidate the pointer that getenv returned.
  std::string saved = previous ? previous : "";
  // POSIX writes the offset with its sign turned round, so CET-1 is one hour ahead of UTC: noon
  // UTC shows as 13 in January and, with summer time, 14 in July.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  struct Case {
    SYSTEMTIME utc;
    WORD localHour;
  } cases[] = {{{2000, 1, 0, 1, 12, 0, 0, 0}, 13}, {{2000, 7, 0, 1, 12, 0, 0, 0}, 14}};
  for (const auto& c : cases) {
    FILETIME utc{};
    FILETIME local{};
    FILETIME back{};
    SystemTimeToFileTime(&c.utc, &utc);
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    SYSTEMTIME shown{};
    FileTimeToSystemTime(&local, &shown);
    EXPECT_EQ(shown.wHour, c.localHour);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(CompareFileTime(&back, &utc), 0);
    SYSTEMTIME tz{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &c.utc, &tz));
    EXPECT_EQ(tz.wHour, c.localHour);
  }
  if (previous) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  // The C library has to read TZ again, or later local conversions could keep the test's zone.
  tzset();
}

TEST(TimeTest, ClocksAgree) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  SYSTEMTIME system{};
  GetSystemTime(&system);
  EXPECT_GE(system.wYear, 2024);
  ULONGLONG unixSeconds =
      (platform::FileTimeToTicks(now) - platform::kFileTimeUnixEpoch) / 10000000;
  EXPECT_NEAR(static_cast<double>(unixSeconds), static_cast<double>(std::time(nullptr)), 5.0);
  // The tick counts milliseconds: a sleep of 20 ms moves it by at least that much.
  const ULONGLONG before = GetTickCount64();
  Sleep(20);
  EXPECT_GE(GetTickCount64() - before, 20u);
}

}  // namespace
