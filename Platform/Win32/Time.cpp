/*
 * Converts between FILETIME, SYSTEMTIME and Unix time by way of one 64-bit count of 100-ns ticks
 * since 1601. Calendar fields are split off and put together with std::chrono, and local time is
 * that count shifted by a signed offset taken from localtime_r. The conversion calls that return
 * BOOL report bad input through Invalid(), which sets the last error. The date calls read the
 * system clock, while the tick counts read the message clock; Sleep waits in real time, whatever
 * the message clock says.
 */
#include "Platform/Win32/Time.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/MessageClock.h"
#include "Platform/Win32/WinError.h"

namespace platform {

ULONGLONG FileTimeToTicks(const FILETIME& fileTime) {
  return (static_cast<ULONGLONG>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
}

FILETIME TicksToFileTime(ULONGLONG ticks) {
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// Whole ticks only: 1 s and 250 ns give 10,000,000 + 2 ticks past the 1970 epoch. A time before
// 1601 has no FILETIME and becomes 0.
FILETIME UnixNanosToFileTime(long long seconds, long nanoseconds) {
  long long ticks =
      seconds * 10'000'000LL + nanoseconds / 100 + static_cast<long long>(kFileTimeUnixEpoch);
  return TicksToFileTime(ticks < 0 ? 0 : static_cast<ULONGLONG>(ticks));
}

}  // namespace platform

namespace {

using platform::FileTimeToTicks;
using platform::TicksToFileTime;
using namespace std::chrono;

constexpr ULONGLONG kTicksPerSecond = 10'000'000ULL;
constexpr long long kTicksPerDay = 864'000'000'000LL;

// Days from 1601-01-01 to 1970-01-01.
constexpr long long kDaysTo1970 = 134774;

// Both counts are divided before the signed subtraction, so times before 1970 come out negative
// instead of wrapping: 0 ticks give -11,644,473,600.
long long TicksToUnixSeconds(ULONGLONG ticks) {
  return static_cast<long long>(ticks / kTicksPerSecond) -
         static_cast<long long>(platform::kFileTimeUnixEpoch / kTicksPerSecond);
}

// Offset of local time from UTC, in seconds, at the UTC instant |unixSeconds|.
long LocalOffsetAtUtc(long long unixSeconds) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  // A time the C library cannot break down counts as UTC.
  if (!localtime_r(&t, &local)) return 0;
  return local.tm_gmtoff;
}

// Splits the ticks into whole days and the rest of the day. The 1970 epoch gives day 134774 with
// nothing left over: 1970-01-01 00:00, weekday (134774 + 1) % 7 = 4, a Thursday.
void TicksToSystemTime(ULONGLONG ticks, SYSTEMTIME& st) {
  long long dayCount = static_cast<long long>(ticks / kTicksPerDay);
  ULONGLONG inDay = ticks % kTicksPerDay;
  year_month_day ymd{sys_days{days(dayCount - kDaysTo1970)}};
  st.wYear = static_cast<WORD>(static_cast<int>(ymd.year()));
  st.wMonth = static_cast<WORD>(static_cast<unsigned>(ymd.month()));
  st.wDay = static_cast<WORD>(static_cast<unsigned>(ymd.day()));
  // 1601-01-01 was a Monday.
  st.wDayOfWeek = static_cast<WORD>((dayCount + 1) % 7);
  st.wHour = static_cast<WORD>(inDay / (3600 * kTicksPerSecond));
  st.wMinute = static_cast<WORD>(inDay / (60 * kTicksPerSecond) % 60);
  st.wSecond = static_cast<WORD>(inDay / kTicksPerSecond % 60);
  // Ticks below a millisecond are dropped, so a round trip through SYSTEMTIME can lose up to 9,999
  // ticks.
  st.wMilliseconds = static_cast<WORD>(inDay / 10'000 % 1000);
}

bool SystemTimeToTicks(const SYSTEMTIME& st, ULONGLONG& ticks) {
  year_month_day ymd{year{st.wYear}, month{st.wMonth}, day{st.wDay}};
  // ok() must be asked before sys_days is built: chrono would quietly carry 30 February over into
  // March. The upper year keeps the result below the top bit that FileTimeToSystemTime refuses.
  if (st.wYear < 1601 || st.wYear > 30827 || !ymd.ok() || st.wHour > 23 || st.wMinute > 59 ||
      st.wSecond > 59 || st.wMilliseconds > 999) {
    return false;
  }
  long long dayCount = sys_days{ymd}.time_since_epoch().count() + kDaysTo1970;
  ticks = static_cast<ULONGLONG>(dayCount) * kTicksPerDay +
          ((st.wHour * 60ULL + st.wMinute) * 60ULL + st.wSecond) * kTicksPerSecond +
          st.wMilliseconds * 10'000ULL;
  return true;
}

BOOL Invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

ULONGLONG NowTicks() {
  auto now = system_clock::now().time_since_epoch();
  return platform::kFileTimeUnixEpoch +
         static_cast<ULONGLONG>(duration_cast<nanoseconds>(now).count() / 100);
}

}  // namespace

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
  if (!fileTime || !systemTime) return Invalid();
  ULONGLONG ticks = FileTimeToTicks(*fileTime);
  // Refusing the top bit also keeps the day count within the years that SystemTimeToTicks accepts,
  // give or take the last partial year.
  if (ticks >> 63) return Invalid();
  TicksToSystemTime(ticks, *systemTime);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime) {
  ULONGLONG ticks = 0;
  if (!systemTime || !fileTime || !SystemTimeToTicks(*systemTime, ticks)) return Invalid();
  *fileTime = TicksToFileTime(ticks);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime) {
  if (!fileTime || !localFileTime) return Invalid();
  ULONGLONG ticks = FileTimeToTicks(*fileTime);
  long long offset =
      LocalOffsetAtUtc(TicksToUnixSeconds(ticks)) * static_cast<long long>(kTicksPerSecond);
  // Signed, because a zone west of UTC can push a time near 1601 below zero, which as an unsigned
  // count would turn into a far future date.
  long long local = static_cast<long long>(ticks) + offset;
  if (local < 0) return Invalid();
  *localFileTime = TicksToFileTime(static_cast<ULONGLONG>(local));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime) {
  if (!localFileTime || !fileTime) return Invalid();
  ULONGLONG ticks = FileTimeToTicks(*localFileTime);
  // The offset is that of the UTC instant, found by one refinement from the local reading: exact
  // except within the hour a daylight-saving change skips or repeats.
  long long seconds = TicksToUnixSeconds(ticks);
  // With UTC-5 going to UTC-4 at 07:00 UTC, local 03:30 is first looked up as 03:30 UTC (-5 h),
  // giving 08:30 UTC; the offset there is -4 h, so the answer is 07:30 UTC.
  long offset = LocalOffsetAtUtc(seconds - LocalOffsetAtUtc(seconds));
  long long utc = static_cast<long long>(ticks) - offset * static_cast<long long>(kTicksPerSecond);
  if (utc < 0) return Invalid();
  *fileTime = TicksToFileTime(static_cast<ULONGLONG>(utc));
  return TRUE;
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* utc,
                                     SYSTEMTIME* local) {
  ULONGLONG ticks = 0;
  if (!utc || !local || !SystemTimeToTicks(*utc, ticks)) return Invalid();
  // Bias is what local time lacks to UTC, hence the minus: a Bias of -60 adds 36,000,000,000
  // ticks, one hour.
  long long offsetTicks =
      zone ? -static_cast<long long>(zone->Bias) * 60 * static_cast<long long>(kTicksPerSecond)
           : LocalOffsetAtUtc(TicksToUnixSeconds(ticks)) * static_cast<long long>(kTicksPerSecond);
  long long localTicks = static_cast<long long>(ticks) + offsetTicks;
  if (localTicks < 0) return Invalid();
  // The input was fully read into ticks before this write, so |utc| and |local| may be the same
  // structure.
  TicksToSystemTime(static_cast<ULONGLONG>(localTicks), *local);
  return TRUE;
}

// Compares the joined counts, since the low halves alone wrap about every 429 seconds. Neither
// pointer may be null.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  ULONGLONG x = FileTimeToTicks(*a);
  ULONGLONG y = FileTimeToTicks(*b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

void GetSystemTime(SYSTEMTIME* systemTime) { TicksToSystemTime(NowTicks(), *systemTime); }

void GetLocalTime(SYSTEMTIME* systemTime) {
  FILETIME utc = TicksToFileTime(NowTicks());
  FILETIME local{};
  FileTimeToLocalFileTime(&utc, &local);
  TicksToSystemTime(FileTimeToTicks(local), *systemTime);
}

void GetSystemTimeAsFileTime(FILETIME* fileTime) { *fileTime = TicksToFileTime(NowTicks()); }

// The tick count is the message clock's, so that a test that moves the clock moves idle times,
// timers and message times together.
ULONGLONG GetTickCount64() { return platform::GetMessageClock()->NowMs(); }

// Keeps the low 32 bits. Unsigned differences stay right across one wrap: from 0xFFFFFFF0 to 0x10
// is 32 ms.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

void Sleep(DWORD milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
