// CUtility: FILETIME values, automation dates and time texts.
#include <cmath>
#include <ctime>
#include <mutex>

#include "Common/Utility/CUtility.h"
#include "Platform/Win32/TextConversion.h"

namespace {

constexpr double kTicksPerDay = 864000000000.0;
// Days from 1601-01-01 to the automation epoch 1899-12-30.
constexpr double kDaysTo1899 = 109205.0;

// Removes the "#" flag of a "%#x" form: it means "no leading zero" here.
void StripLeadingZeros(std::u16string& piece, size_t start) {
  if (start < piece.size() && piece[start] == u'0' && start + 1 < piece.size() &&
      piece[start + 1] >= u'0' && piece[start + 1] <= u'9') {
    piece.erase(start, 1);
  }
}

// strftime with "%#d"-style forms printed without their leading zero.
std::u16string FormatOne(const std::tm& tm, const std::u16string& format) {
  std::u16string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    bool noZero = false;
    size_t spec = i + 1;
    if (format[spec] == u'#' && spec + 1 < format.size()) {
      noZero = true;
      ++spec;
    }
    const char pattern[3] = {'%', static_cast<char>(format[spec]), 0};
    char buffer[64] = {};
    const size_t n = std::strftime(buffer, sizeof buffer, pattern, &tm);
    if (n == 0 && format[spec] != u'p') return std::u16string();
    std::u16string piece = platform::Utf8ToUtf16(std::string_view(buffer, n));
    if (noZero) StripLeadingZeros(piece, 0);
    out += piece;
    i = spec;
  }
  return out;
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
  std::tm tm{};
  tm.tm_year = pSystemTime->wYear - 1900;
  tm.tm_mon = pSystemTime->wMonth - 1;
  tm.tm_mday = pSystemTime->wDay;
  tm.tm_hour = pSystemTime->wHour;
  tm.tm_min = pSystemTime->wMinute;
  tm.tm_sec = pSystemTime->wSecond;
  CString dateFormat, timeFormat;
  GetLocaleTimeFormats(dateFormat, timeFormat);
  return CString(FormatOne(tm, dateFormat.str())) + u" " + CString(FormatOne(tm, timeFormat.str()));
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
  // INCOMPLETE: the locale's short-date and time pictures come from the platform's locale texts
  // (GetLocaleInfoW), which are not there yet; the default locale's pictures stand in.
  CString date(u"dd/MM/yyyy");
  const CString timePicture(u"HH:mm:ss");
  date.Replace(u"yyyy", u"%Y");
  date.Replace(u"MMM", u"%b");
  date.Replace(u"MM", u"%m");
  date.Replace(u"yy", u"%y");
  if (date.Replace(u"dd", u"%d") == 0) date.Replace(u"d", u"%#d");
  if (date.Find(u"%m") < 0) date.Replace(u"M", u"%#m");
  CString time;
  if (timePicture.Find(u"HH") >= 0) {
    time = u"%H";
  } else if (timePicture.Find(u'H') >= 0) {
    time = u"%#H";
  } else {
    time = timePicture.Find(u"hh") >= 0 ? u"%I" : u"%#I";
  }
  time += timePicture.Find(u"mm") >= 0 ? u":%M" : u":%#M";
  time += timePicture.Find(u"ss") >= 0 ? u":%S" : u":%#S";
  if (timePicture.Find(u't') >= 0) time += u" %p";
  strDateFormat = date;
  strTimeFormat = time;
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
  return CString(FormatOne(tm, pszDateFormat ? pszDateFormat : u"")) + u" " +
         CString(FormatOne(tm, pszTimeFormat ? pszTimeFormat : u""));
}
