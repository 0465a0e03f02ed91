// The run-time format strings of the locale's date and time pictures. The forms are those of the
// C run time's wide time formatting that the library uses: %Y %y %m %d %b %H %I %M %S %p and %%; a
// "#" after "%" drops the leading zero of a number ("%#d" of the 5th is "5").
// platform::FormatTimeForms applies them with the locale's month abbreviations and AM/PM texts.
#pragma once

#include "Platform/Win32/CString.h"

namespace BWGlobalMFC {

// The short-date picture ("M/d/yyyy") as a format ("%#m/%#d/%Y").
CString ShortDatePictureToFormat(const CString& picture);
// The time picture ("h:mm:ss tt") as the formats of hours and minutes and of hours, minutes and
// seconds ("%#I:%M %p", "%#I:%M:%S %p").
void TimePictureToFormats(const CString& picture, CString& timeFormat, CString& secondsFormat);

}  // namespace BWGlobalMFC
