#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "Common/Utility/CUtility.h"
#include "Common/Utility/TimeFormatting.h"
#include "tests/Support/LocaleEnvironment.h"

namespace {

constexpr ULONGLONG kTicksPerDay = 864000000000ULL;
constexpr ULONGLONG kTicksTo1899 = 109205ULL * kTicksPerDay;  // 1601-01-01 to 1899-12-30
constexpr ULONGLONG kTicksTo1970 = 116444736000000000ULL;

TEST(CUtilityTimes, FileTimesAndAutomationDates) {
  EXPECT_EQ(CUtility::MakeULongLong(0x01D2A3B4, 0x89ABCDEF), 0x01D2A3B489ABCDEFULL);
  const FILETIME ft = CUtility::ULongLongToFileTime(0x01D2A3B489ABCDEFULL);
  EXPECT_EQ(ft.dwHighDateTime, 0x01D2A3B4u);
  EXPECT_EQ(ft.dwLowDateTime, 0x89ABCDEFu);
  EXPECT_EQ(CUtility::FileTimeToULongLong(ft), 0x01D2A3B489ABCDEFULL);

  struct Case {
    double date;
    ULONGLONG ticks;
  };
  for (const Case& c : {Case{0.0, kTicksTo1899}, Case{2.5, kTicksTo1899 + 5 * kTicksPerDay / 2},
                        Case{25569.0, kTicksTo1970},  // 1970-01-01
                        Case{-109205.0, 0}}) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(CUtility::FileTimeToULongLong(CUtility::DateToFileTime(c.date)), c.ticks);
    EXPECT_DOUBLE_EQ(CUtility::FileTimeToDate(CUtility::ULongLongToFileTime(c.ticks)), c.date);
  }
  // Past the year 9999 no automation date exists.
  EXPECT_EQ(CUtility::FileTimeToDate(CUtility::ULongLongToFileTime(~0ULL)), 0.0);
}

TEST(CUtilityTimes, LocalePicturesBecomeFormats) {
  struct Case {
    const char16_t* datePicture;
    const char16_t* timePicture;
    const char16_t* date;
    const char16_t* time;
  };
  for (const Case& c : {
           Case{u"M/d/yyyy", u"h:mm:ss tt", u"%#m/%#d/%Y", u"%#I:%M:%S %p"},
           Case{u"dd.MM.yyyy", u"HH:mm:ss", u"%d.%m.%Y", u"%H:%M:%S"},
           Case{u"d-MMM-yy", u"H:m:s", u"%#d-%b-%y", u"%#H:%#M:%#S"},
           Case{u"yyyy/MM/dd", u"hh:mm tt", u"%Y/%m/%d", u"%I:%M:%#S %p"},
       }) {
    SCOPED_TRACE(testing::PrintToString(CString(c.datePicture).str()));
    CString date, time;
    utility::PicturesToTimeFormats(c.datePicture, c.timePicture, date, time);
    EXPECT_EQ(date, CString(c.date));
    EXPECT_EQ(time, CString(c.time));
  }
}

// The formats and texts follow the user's locale: its short date and its time, with its own names
// and its AM/PM where it writes it. The formats (through the keyboard layout's locale id) and the
// texts (through the user's locale) agree also for a locale that the id table knows only by its
// language (en_DK) or not at all (Esperanto).
TEST(CUtilityTimes, FormatsAndTextsFollowTheUsersLocale) {
  SYSTEMTIME st{};
  st.wYear = 2024;
  st.wMonth = 3;
  st.wDay = 5;
  st.wHour = 15;
  st.wMinute = 4;
  st.wSecond = 5;
  // 2024-03-05 14:04:05 UTC is 15:04:05 in UTC+1; the caller's value becomes local time.
  const ULONGLONG utc = kTicksTo1970 + 1709647445ULL * 10000000ULL;
  struct Case {
    const char* locale;
    const char16_t* dateFormat;
    const char16_t* timeFormat;
    const char16_t* text;
  };
  for (const Case& c : {
           Case{"en_US.UTF-8", u"%#m/%#d/%Y", u"%#I:%M:%S %p", u"3/5/2024 3:04:05 PM"},
           Case{"de_DE.UTF-8", u"%d.%m.%Y", u"%H:%M:%S", u"05.03.2024 15:04:05"},
           Case{"ko_KR.UTF-8", u"%Y. %#m. %#d.", u"%#I:%M:%S %p", u"2024. 3. 5. 오후 3:04:05"},
           Case{"en_DK.UTF-8", u"%d/%m/%Y", u"%H:%M:%S", u"05/03/2024 15.04.05"},
           Case{"eo.UTF-8", u"%Y-%m-%d", u"%H:%M:%S", u"2024-03-05 15:04:05"},
           // No era of the locale's own calendar is left in the format or the text.
           Case{"ar_SA.UTF-8", u"%#d\u200F/%#m\u200F/%Y", u"%#I:%M:%S %p",
                u"5\u200F/3\u200F/2024 3:04:05 م"},
           Case{"sr_RS.UTF-8@latin", u"%#d.%#m.%Y.", u"%H:%M:%S", u"5.3.2024. 15:04:05"},
       }) {
    SCOPED_TRACE(c.locale);
    tamber::test::LocaleEnvironment environment(c.locale, "CET-1");
    CString date, time;
    CUtility::GetLocaleTimeFormats(date, time);
    EXPECT_EQ(date, CString(c.dateFormat));
    EXPECT_EQ(time, CString(c.timeFormat));
    EXPECT_EQ(CUtility::SystemTimeToDateTimeString(&st), CString(c.text));
    FILETIME ft = CUtility::ULongLongToFileTime(utc);
    EXPECT_EQ(CUtility::FileTimeToDateTimeString(&ft), CString(c.text));
    EXPECT_EQ(CUtility::FileTimeToULongLong(ft), utc + 3600ULL * 10000000ULL);
  }
}

// The given formats in local time, with the names of the user's locale.
TEST(CUtilityTimes, FormatTimeTakesTheGivenFormatsInLocalTime) {
  {
    tamber::test::LocaleEnvironment zone("C", "CET-1");
    EXPECT_EQ(CUtility::FormatTime(1709647445, u"%d.%m.%Y", u"%#H:%M"),
              CString(u"05.03.2024 15:04"));
    EXPECT_EQ(CUtility::FormatTime(1709647445, u"%#d %b", u"%#I:%M %p"), CString(u"5 Mar 3:04 PM"));
  }
  tamber::test::LocaleEnvironment korean("ko_KR.UTF-8", "CET-1");
  EXPECT_EQ(CUtility::FormatTime(1709647445, u"%#d %b", u"%p %#I:%M"), CString(u"5 3월 오후 3:04"));
  // The Gregorian month's name, also where the locale's own calendar is another, and in the
  // script the locale's name chooses.
  struct Case {
    const char* locale;
    const char16_t* text;
  };
  for (const Case& c : {Case{"ar_SA.UTF-8", u"الثلاثاء 5 مارس 2024"},
                        Case{"fa_IR.UTF-8", u"سه\u200Cشنبه 5 مارس 2024"},
                        Case{"sr_RS.UTF-8@latin", u"utorak 5 mart 2024"}}) {
    tamber::test::LocaleEnvironment environment(c.locale, "CET-1");
    EXPECT_EQ(CUtility::FormatTime(1709647445, u"%A %#d %B", u"%Y"), CString(c.text)) << c.locale;
  }
}

}  // namespace
