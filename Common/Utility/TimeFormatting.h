// The formats behind CUtility's time helpers: locale pictures ("d/M/yyyy", "h:mm:ss tt") turned
// into the C run time's time formats, in which "%#d" and the other numeric forms drop the leading
// zeros (platform::FormatTimeForms applies them).
#pragma once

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

}  // namespace utility
