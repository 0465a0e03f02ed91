// Stands in for GetDateFormatW and GetTimeFormatW: a SYSTEMTIME written by a Windows date or time
// picture, the locale's own ("M/d/yyyy", "tt h:mm:ss") or the caller's, with the locale's names of
// months and days and its AM/PM designators where the picture puts them. Date pictures: d, dd, ddd,
// dddd, M, MM, MMM, MMMM, y, yy, yyyy; time pictures: h, hh, H, HH, m, mm, s, ss, t, tt; text in
// single quotes is copied ('' is one quote); every other character is copied as it is. An era
// ("g", "gg") is left out together with a blank beside it: every date here is Gregorian. Not
// provided: calendars other than the Gregorian one, the flags beyond those declared here
// (ERROR_INVALID_FLAGS), a null SYSTEMTIME for "now".
#pragma once

#include "Platform/Win32/LocaleInfo.h"
#include "Platform/Win32/Time.h"

inline constexpr DWORD DATE_SHORTDATE = 0x00000001;
inline constexpr DWORD DATE_LONGDATE = 0x00000002;
// There are no user overrides of a locale here: the flag is accepted and changes nothing.
inline constexpr DWORD LOCALE_NOUSEROVERRIDE = 0x80000000;

// Both copy the text (zero-terminated) into |out| and return its length with the terminator; with
// |size| 0 they return the size needed. 0 with ERROR_INVALID_PARAMETER for an unknown locale or a
// date that does not exist, ERROR_INVALID_FLAGS for other flags or both date flags,
// ERROR_INSUFFICIENT_BUFFER for a buffer too small.
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR picture, LPWSTR out,
                   int size);
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR picture, LPWSTR out,
                   int size);
