// Locale date and time texts in two locales, the picture conversions and elapsed times.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "Global_DLL/BWGlobalMFC/CBWGlobalFunc.h"
#include "Global_DLL/BWGlobalMFC/LocaleTimeText.h"
#include "tests/Support/LocaleEnvironment.h"

using namespace BWGlobalMFC;

using tamber::test::LocaleEnvironment;

// Checks how Windows-style date and time pictures become strftime-like formats, and how moments
// and durations are written with them. CGlobalLocals takes its formats from the locale in force
// when Initialize runs, so each LocaleEnvironment has to be set up before that call. Moments may
// arrive as seconds since 1970 or as a FILETIME in the same 64-bit argument, and the size of the
// value tells them apart.
TEST(BWLocaleTexts, PicturesBecomeFormats) {
  struct DateCase {
    const char16_t* picture;
    const char16_t* format;
  };
  const DateCase dates[] = {{u"M/d/yyyy", u"%#m/%#d/%Y"},
                            {u"dd.MM.yyyy", u"%d.%m.%Y"},
                            {u"dd-MMM-yy", u"%d-%b-%y"},
                            {u"yyyy-MM-dd", u"%Y-%m-%d"}};
  for (const DateCase& c : dates) EXPECT_EQ(ShortDatePictureToFormat(c.picture), c.format);
  struct TimeCase {
    const char16_t* picture;
    const char16_t* time;
    const char16_t* seconds;
  };
  // A single letter becomes %#, which drops the leading zero. The form without seconds also loses
  // the separator before them, so "h:mm:ss tt" gives "%#I:%M %p".
  const TimeCase times[] = {{u"h:mm:ss tt", u"%#I:%M %p", u"%#I:%M:%S %p"},
                            {u"HH:mm:ss", u"%H:%M", u"%H:%M:%S"},
                            {u"H:m:s", u"%#H:%#M", u"%#H:%#M:%#S"}};
  for (const TimeCase& c : times) {
    CString time, seconds;
    TimePictureToFormats(c.picture, time, seconds);
    EXPECT_EQ(time, c.time);
    EXPECT_EQ(seconds, c.seconds);
  }
}

TEST(BWLocaleTexts, DateAndTimeInTwoLocales) {
  // 2024-03-05 14:07:09 UTC.
  const LONGLONG moment = 1709647629;
  // A FILETIME counts 100-nanosecond steps from 1601; the added constant is the distance to 1970.
  // The result here is 133541212290000000.
  const ULONGLONG fileTime = static_cast<ULONGLONG>(moment) * 10000000ULL + 116444736000000000ULL;
  struct Case {
    const char* locale;
    const char16_t* dateFormat;
    const char16_t* text;
    const char16_t* withSeconds;
    const char16_t* longDate;
  };
  const Case cases[] = {
      {"en_US.UTF-8", u"%#m/%#d/%Y", u"3/5/2024 2:07 PM", u"3/5/2024 2:07:09 PM",
       u"dddd, MMMM d, yyyy"},
      {"de_DE.UTF-8", u"%d.%m.%Y", u"05.03.2024 14:07", u"05.03.2024 14:07:09",
       u"dddd, d. MMMM yyyy"},
      {"C", u"%#m/%#d/%Y", u"3/5/2024 2:07 PM", u"3/5/2024 2:07:09 PM", u"dddd, MMMM d, yyyy"},
      // Without the era of the locale's own calendar (Hijri, Buddhist), and without its blank.
      {"ar_SA.UTF-8", u"%#d\u200F/%#m\u200F/%Y", u"5\u200F/3\u200F/2024 2:07 م",
       u"5\u200F/3\u200F/2024 2:07:09 م", u"dddd، d MMMM yyyy"},
      {"th_TH.UTF-8", u"%#d/%#m/%Y", u"5/3/2024 14:07", u"5/3/2024 14:07:09", u"ddddที่ d MMMM yyyy"},
  };
  for (const Case& c : cases) {
    LocaleEnvironment environment(c.locale, "UTC");
    CGlobalLocals locals;
    locals.Initialize();
    EXPECT_EQ(locals.m_strDateFormat, c.dateFormat) << c.locale;
    EXPECT_EQ(locals.m_strLongDate, c.longDate) << c.locale;
    EXPECT_EQ(locals.GetDateTimeFormat(moment, 0), c.text) << c.locale;
    EXPECT_EQ(locals.GetDateTimeFormat(static_cast<LONGLONG>(fileTime), 1), c.withSeconds)
        << c.locale;
    // The cast selects the 32-bit overload, which must write the same text as both 64-bit forms
    // above.
    EXPECT_EQ(locals.GetDateTimeFormat(static_cast<DWORD>(moment), 1), c.withSeconds) << c.locale;
  }
}

TEST(BWLocaleTexts, LocalTimeAndTheFileTimeThreshold) {
  LocaleEnvironment environment("en_US.UTF-8", "America/New_York");
  CGlobalLocals locals;
  locals.Initialize();
  EXPECT_EQ(locals.GetDateFormatW(1709647629), u"3/5/2024");
  // New York is five hours behind UTC on this date, so 14:07 becomes 9:07.
  EXPECT_EQ(locals.GetTimeFormatW(1709647629), u"9:07 AM");
  // The largest value still read as seconds since 1970, and the same moment as a FILETIME.
  const LONGLONG largest = CGlobalLocals::kLargestSecondsValue;
  const LONGLONG asFileTime = largest * 10000000LL + 116444736000000000LL;
  // Both sides of the threshold must agree: the left value is read as seconds, the right one as a
  // FILETIME.
  EXPECT_EQ(locals.GetDateTimeFormat(largest, 1), locals.GetDateTimeFormat(asFileTime, 1));
  // Only the zone has to change here; locals keeps the formats it read before.
  LocaleEnvironment utc("en_US.UTF-8", "UTC");
  EXPECT_EQ(locals.GetDateTimeFormat(largest, 1), u"1/1/3001 7:59:59 AM");
}

TEST(BWLocaleTexts, FriendlyElapsedTimes) {
  CGlobalLocals locals;
  struct Case {
    LONGLONG seconds;
    const char16_t* text;
  };
  // 3661 is 3600 + 60 + 1. Parts that are zero are left out, each part written ends in a blank,
  // and so 0 seconds gives an empty text.
  const Case cases[] = {{3661, u"1 Hour 1 Min 1 Sec "},
                        {7320, u"2 Hours 2 Mins "},
                        {0, u""},
                        {59, u"59 Secs "},
                        {60, u"1 Min "}};
  for (const Case& c : cases) EXPECT_EQ(locals.GetFriendlyTimeElapsed(c.seconds), c.text);
  EXPECT_EQ(g_GlobalData.m_strCopy, u"Copy");
}
