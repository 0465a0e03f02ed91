// The date range and deletion page: options form (template 125) and wizard form (119). The range
// bounds are kept in UTC (start and end of the picked local day); the deletion date is kept as
// the start of the picked day in local time, and the "less than a year ago" question compares it
// with the local time of now, so that both sides of the comparison are in one time base.
#pragma once

#include <functional>

#include "Platform/Win32/Time.h"
#include "Platform/Win32/WinUser.h"

INT_PTR OptionsDatesPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR WizardDatesPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The picked day at the given time of day, local time turned into UTC (64-bit FILETIME).
ULONGLONG LocalDayToUtc(const SYSTEMTIME& picked, WORD wHour, WORD wMinute, WORD wSecond);
// The picked day at 00:00:00 as a FILETIME of local time, without conversion.
ULONGLONG LocalDayStart(const SYSTEMTIME& picked);
// Whole days from |ullPickedLocal| to |ullNowLocal| (negative for a later date).
LONGLONG DaysBetween(ULONGLONG ullPickedLocal, ULONGLONG ullNowLocal);
// The local time of now as a 64-bit FILETIME, from the clock below.
ULONGLONG LocalNow();
// The clock LocalNow reads: UTC now as a 64-bit FILETIME. Tests put a fixed one in place; an
// empty function restores the system's.
void SetDatesPageClock(std::function<ULONGLONG()> utcNow);
