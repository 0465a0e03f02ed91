// CUtility: FILETIME values, automation dates and time texts.
#include <cmath>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "Common/Utility/CUtility.h"
#include "Common/Utility/TimeFormatting.h"
#include "Platform/Win32/DateTimeFormat.h"
#include "Platform/Win32/LocaleInfo.h"
#include "Platform/Win32/TimeForms.h"

namespace {

constexpr double kTicksPerDay = 864000000000.0;
// Days from 1601-01-01 to the automation epoch 1899-12-30.
constexpr double kDaysTo1899 = 109205.0;

// The short-date and time pictures of |locale| as strftime-style formats; a locale that gives
// none keeps US English's.
void LocaleTimeFormats(LCID locale, CString& dateFormat, CString& timeFormat) {
  auto picture = [locale](LCTYPE type, const char16_t* fallback) {
    char16_t buffer[256] = {};
    return GetLocaleInfoW(locale, type, buffer, 256) > 1 ? CString(buffer) : CString(fallback);
  };
  utility::PicturesToTimeFormats(picture(LOCALE_SSHORTDATE, utility::kShortDatePicture),
                                 picture(LOCALE_STIMEFORMAT, utility::kTimePicture), dateFormat,
                                 timeFormat);
}

}  // namespace

ULONGLONG CUtility::MakeULongLong(DWORD dwHigh, DWORD dwLow) {
  return (static_cast<ULONGLONG>(dwHigh) << 32) | dwLow;
}

FILETIME CUtility::ULongLongToFileTime(ULONGLONG ull) {
  FILETIME ft{};
  ft.dwLowDateTime = static_cast<DWORD>(ull);
  ft.dwHighDateTime = static_cast<DWORD>(ull >> 32);
  return ft;
}

ULONGLONG CUtility::FileTimeToULongLong(const FILETIME& ft) {
  return MakeULongLong(ft.dwHighDateTime, ft.dwLowDateTime);
}

FILETIME CUtility::DateToFileTime(double date) {
  const double ticks = (date + kDaysTo1899) * kTicksPerDay;
  if (!(ticks >= 0) || ticks >= 1.8e19) return ULongLongToFileTime(0);
  return ULongLongToFileTime(static_cast<ULONGLONG>(std::llround(ticks)));
}

double CUtility::FileTimeToDate(const FILETIME& ft) {
  const ULONGLONG ticks = FileTimeToULongLong(ft);
  // Automation dates end with the year 9999.
  if (ticks >= 2650467743999990000ULL) return 0.0;
  return static_cast<double>(ticks) / kTicksPerDay - kDaysTo1899;
}

CString CUtility::SystemTimeToDateTimeString(const SYSTEMTIME* pSystemTime) {
  if (!pSystemTime) return CString();
  // The locale's own pictures and names: its month names and AM/PM texts, placed where the
  // locale writes them ("2024. 3. 5. 오후 3:04:05").
  char16_t date[256] = {};
  char16_t time[256] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, pSystemTime, nullptr, date, 256);
  GetTimeFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, pSystemTime, nullptr, time, 256);
  return CString(date) + u" " + CString(time);
}

CString CUtility::FileTimeToDateTimeString(FILETIME* pFileTime) {
  if (!pFileTime) return CString();
  FILETIME local{};
  FileTimeToLocalFileTime(pFileTime, &local);
  *pFileTime = local;  // callers pass a copy: it becomes local time in place
  SYSTEMTIME fields{};
  FileTimeToSystemTime(&local, &fields);
  return SystemTimeToDateTimeString(&fields);
}

void CUtility::GetLocaleTimeFormats(CString& strDateFormat, CString& strTimeFormat) {
  // The locale of the thread's keyboard layout: its low word.
  const auto layout = reinterpret_cast<std::uintptr_t>(GetKeyboardLayout(0));
  LocaleTimeFormats(static_cast<LCID>(layout & 0xFFFF), strDateFormat, strTimeFormat);
}

CString CUtility::FormatTime(std::time_t time, const char16_t* pszDateFormat,
                             const char16_t* pszTimeFormat) {
  static std::mutex localtimeMutex;  // std::localtime shares one buffer
  std::tm tm{};
  {
    std::lock_guard lock(localtimeMutex);
    const std::tm* local = std::localtime(&time);
    if (!local) return CString(u" ");
    tm = *local;
  }
  auto piece = [&tm](const char16_t* format) {
    return CString(platform::FormatTimeForms(tm, format ? format : u"", LOCALE_USER_DEFAULT)
                       .value_or(std::u16string()));
  };
  return piece(pszDateFormat) + u" " + piece(pszTimeFormat);
}
