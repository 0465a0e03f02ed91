// The run-time format strings of the locale's date and time pictures and their formatting. The
// forms are those of the C run time's wide time formatting that the library uses: %Y %y %m %d %b
// %H %I %M %S %p and %%; a "#" after "%" drops the leading zero of a number ("%#d" of the 5th is
// "5"), which glibc's strftime does not do, so the formatting is our own. Month abbreviations and
// the AM/PM designators are the locale's.
#pragma once

#include <ctime>
#include <string>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/LocaleInfo.h"

namespace BWGlobalMFC {

// The short-date picture ("M/d/yyyy") as a format ("%#m/%#d/%Y").
CString ShortDatePictureToFormat(const CString& picture);
// The time picture ("h:mm:ss tt") as the formats of hours and minutes and of hours, minutes and
// seconds ("%#I:%M %p", "%#I:%M:%S %p").
void TimePictureToFormats(const CString& picture, CString& timeFormat, CString& secondsFormat);

// |fields| formatted by |format| with the names of locale |locale|; unknown forms are copied.
CString FormatTimeFields(const std::tm& fields, const CString& format, LCID locale);

}  // namespace BWGlobalMFC
