// The time texts behind CUtility's time helpers: locale pictures ("d/M/yyyy", "h:mm:ss tt")
// turned into strftime-style formats, and a formatter that reads those formats the way the
// system means them. In "%#d", "%#H" and the other numeric forms "#" drops the leading zeros
// ("%#d" of the 5th is "5"); glibc would read the same flag as "swap case" and keep the zero.
// For the other forms the flag is ignored.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "Platform/Win32/CString.h"

namespace utility {

// The short-date and time pictures of US English, for a locale that gives none.
inline constexpr const char16_t* kShortDatePicture = u"M/d/yyyy";
inline constexpr const char16_t* kTimePicture = u"h:mm:ss tt";

// The date format: "yyyy", "MMM", "MM", "yy", "dd" replaced in this order; "d" becomes "%#d"
// when there was no "dd", and "M" becomes "%#m" when no "MM" is left. The time format: the hour
// ("%H", "%#H", "%I" or "%#I" for "HH", "H", "hh" or "h"), ":", the minute, ":", the second
// (each with "#" when the picture has a single letter), and " %p" when the picture has "t".
void PicturesToTimeFormats(const CString& datePicture, const CString& timePicture,
                           CString& dateFormat, CString& timeFormat);

// |tm| formatted with |format| (in the C library's current locale); empty when a form cannot be
// applied.
std::u16string FormatTm(const std::tm& tm, std::u16string_view format);

}  // namespace utility
