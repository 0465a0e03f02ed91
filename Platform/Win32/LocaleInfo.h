// Stands in for the Windows locale calls the programs make: GetUserDefaultLCID, GetKeyboardLayout
// (its low word is the user's language) and GetLocaleInfoW for the date and time pictures, the
// hour's leading zero, the names of months and days, the AM/PM designators, the locale's name and
// its ANSI code page. The user's locale is the POSIX one of the environment (LC_ALL, then LC_TIME,
// then LANG, read at every call); "C", "POSIX" or nothing means US English. Pictures and names come
// from ICU's data for that locale, turned into the Windows picture letters ("yyyy", "MMM", "dd",
// "h", "HH", "tt" ...). A locale that ICU knows no id for ("eo") is the user's custom locale
// (LOCALE_CUSTOM_DEFAULT); the user's id, however it came about, always stands for the user's own
// locale, so that every way to ask for it agrees. A script modifier of the POSIX name is kept
// ("sr_RS@latin" is "sr_Latn_RS"). Names and pictures are always those of the Gregorian calendar,
// also for a locale whose own calendar is another (ar_SA, fa_IR, th_TH): the dates written are
// Gregorian ones. Not provided: other calendars, number and currency formats (dates and times:
// DateTimeFormat.h).
#pragma once

#include <string>

#include "Platform/Win32/WinTypes.h"

using LCID = DWORD;
using LANGID = WORD;
using LCTYPE = DWORD;
using HKL = void*;

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_CUSTOM_DEFAULT = 0x0C00;
inline constexpr LCID LOCALE_EN_US = 0x0409;

inline constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
inline constexpr LCTYPE LOCALE_SLONGDATE = 0x0020;
inline constexpr LCTYPE LOCALE_ITLZERO = 0x0025;
inline constexpr LCTYPE LOCALE_S1159 = 0x0028;
inline constexpr LCTYPE LOCALE_S2359 = 0x0029;
inline constexpr LCTYPE LOCALE_SDAYNAME1 = 0x002A;          // Monday ... LOCALE_SDAYNAME7 = 0x30
inline constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x0031;    // Monday ... 0x37
inline constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x0038;        // ... LOCALE_SMONTHNAME12 = 0x43
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x0044;  // ... LOCALE_SABBREVMONTHNAME12 = 0x4F
inline constexpr LCTYPE LOCALE_SNAME = 0x005C;
inline constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
inline constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;

LCID GetUserDefaultLCID();
// The input language of the thread: its low word is the user's LCID here.
HKL GetKeyboardLayout(DWORD threadId);
// Copies the value (zero-terminated) and returns its length with the terminator; with |size| 0
// returns the size needed. 0 with ERROR_INVALID_FLAGS for an unknown type, ERROR_INVALID_PARAMETER
// for an unknown locale, ERROR_INSUFFICIENT_BUFFER for a buffer too small.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size);

namespace platform {

// The ICU name ("de_DE", "sr_Latn_RS") of the user's locale; "en_US" when none is set.
std::string UserLocaleName();
// An ICU locale pattern ("dd.MM.yy", "h:mm:ss\u202fa") in Windows picture letters; with
// |fourDigitYear| a two-digit year becomes "yyyy", as Windows' short dates are. The era is left
// out (PictureWithoutEra).
std::u16string IcuPatternToPicture(std::u16string_view pattern, bool fourDigitYear);
// A Windows picture without its era ("g", "gg") and without one blank beside it, so that no blank
// stands where the era was; quoted text is kept. Every date here is Gregorian: its era says
// nothing a reader needs.
std::u16string PictureWithoutEra(std::u16string_view picture);

}  // namespace platform
