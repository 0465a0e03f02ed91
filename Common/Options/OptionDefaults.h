// Default values that both option sets compute: the documents folder, dates of the local
// calendar, and the base of the web links.
#pragma once

#include "Common/Options/OptionDocument.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

namespace options_defaults {

// The user's documents folder + "\" + |name|; "\" + |name| when there is no documents folder.
CString ArchiveLocationInDocuments(const char16_t* name);
// The FILETIME of a calendar time's fields as they stand (no time-zone step).
ULONGLONG CalendarFileTime(int year, int month, int day, int hour, int minute, int second);
// A local calendar time converted to UTC with the current time-zone offset.
ULONGLONG LocalCalendarToUtcFileTime(int year, int month, int day, int hour, int minute,
                                     int second);
// Today's local date at 23:59:59, as a FILETIME of those fields (no time-zone step).
ULONGLONG TodayEndAsCalendarFileTime();
int CurrentLocalYear();
// The maker's link page (a setting of the build; its path is "/linker/links.aspx").
CString DefaultLinkPage();
// True for an "http://" or "https://" address. m_strLinkGeneral is kept as the file gives it; a
// link built from it is checked with this where it is opened.
bool IsWebAddress(const CString& text);

}  // namespace options_defaults
