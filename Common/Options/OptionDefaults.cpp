// Defaults shared by the option sets.
#include "Common/Options/OptionDefaults.h"

#include "Common/Utility/CUtility.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/Time.h"

#ifndef TAMBER_LINK_PAGE
// Computes default paths, dates and the link page, which a build can replace by defining the macro
// beforehand. Dates are FILETIME counts of 100 ns since 1601, made from calendar fields without a
// time-zone step; only LocalCalendarToUtcFileTime applies one.
#define TAMBER_LINK_PAGE u"https://www.brindlewick.com/linker/links.aspx"
#endif

namespace options_defaults {

CString ArchiveLocationInDocuments(const char16_t* name) {
  return CUtility::GetSpecialFolderPath(CSIDL_PERSONAL) + u"\\" + name;
}

ULONGLONG CalendarFileTime(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  FILETIME ft{};
  // Fields that form no date, such as 30 February, give 0. 1 January 2006 00:00 gives
  // 127805472000000000.
  if (!SystemTimeToFileTime(&st, &ft)) return 0;
  return CUtility::FileTimeToULongLong(ft);
}

ULONGLONG LocalCalendarToUtcFileTime(int year, int month, int day, int hour, int minute,
                                     int second) {
  const FILETIME local =
      CUtility::ULongLongToFileTime(CalendarFileTime(year, month, day, hour, minute, second));
  FILETIME utc{};
  // At one hour ahead of UTC, 12:00 becomes 11:00. When the conversion fails, the local time is
  // returned unshifted.
  if (!LocalFileTimeToFileTime(&local, &utc)) return CUtility::FileTimeToULongLong(local);
  return CUtility::FileTimeToULongLong(utc);
}

ULONGLONG TodayEndAsCalendarFileTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return CalendarFileTime(now.wYear, now.wMonth, now.wDay, 23, 59, 59);
}

int CurrentLocalYear() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now.wYear;
}

CString DefaultLinkPage() { return CString(TAMBER_LINK_PAGE); }

bool IsWebAddress(const CString& text) {
  return text.Left(7).CompareNoCase(u"http://") == 0 ||
         (text.Left(8).CompareNoCase(u"https://") == 0);
}

}  // namespace options_defaults
