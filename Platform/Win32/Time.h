// Stands in for the Windows time types and calls: FILETIME (100-ns ticks since 1601-01-01 UTC),
// SYSTEMTIME, the UTC/local conversions, the clocks, the tick count and Sleep. Local time is the
// process's time zone (TZ), with its daylight-saving rules for the date converted. Not provided:
// time-zone information of other zones (SystemTimeToTzSpecificLocalTime honours only the Bias
// of a given TIME_ZONE_INFORMATION; null means the current zone), leap seconds.
#pragma once

#include "Platform/Win32/WinTypes.h"

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;      // 1..12
  WORD wDayOfWeek;  // 0 = Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

struct TIME_ZONE_INFORMATION {
  LONG Bias;  // minutes: UTC = local + Bias
  char16_t StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  char16_t DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
};

// FALSE with ERROR_INVALID_PARAMETER when the time is beyond year 30827 (the top bit set).
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
// FALSE with ERROR_INVALID_PARAMETER for a field out of range (wDayOfWeek is ignored) or a year
// outside 1601..30827.
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime);
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* utc,
                                     SYSTEMTIME* local);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

void GetSystemTime(SYSTEMTIME* systemTime);
void GetLocalTime(SYSTEMTIME* systemTime);
void GetSystemTimeAsFileTime(FILETIME* fileTime);
// Milliseconds of the message clock (MessageClock.h: monotonic unless a test put a manual clock
// in its place); the 32-bit form wraps after 49.7 days, as on Windows.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
void Sleep(DWORD milliseconds);

namespace platform {

// 100-ns ticks between 1601-01-01 and 1970-01-01.
inline constexpr ULONGLONG kFileTimeUnixEpoch = 116444736000000000ULL;

ULONGLONG FileTimeToTicks(const FILETIME& fileTime);
FILETIME TicksToFileTime(ULONGLONG ticks);
// The FILETIME of a time in nanoseconds since 1970 (as struct stat gives it).
FILETIME UnixNanosToFileTime(long long seconds, long nanoseconds);

}  // namespace platform
