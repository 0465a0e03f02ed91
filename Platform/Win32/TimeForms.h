// Stands in for the C run time's wide-character time formatting (wcsftime) under a locale: the
// "%" forms of a format applied to broken-down time fields, with the month and day names and the
// AM/PM designators of a Windows locale. In the numeric forms "#" drops the leading zeros ("%#d"
// of the 5th is "5"), as that run time means it; glibc's strftime would read the flag as "swap
// case" and keep the zero. For the other forms "#" is ignored. Forms without names come from the C
// library in its "C" locale (the programs never change it).
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Win32/LocaleInfo.h"

namespace platform {

// |fields| formatted by |format|; "%a", "%A", "%b", "%B" and "%p" take the texts of |locale|
// (US English where it has none). nullopt when a form cannot be applied (a form that is no ASCII
// letter, or one the C library gives nothing for).
std::optional<std::u16string> FormatTimeForms(const std::tm& fields, std::u16string_view format,
                                              LCID locale);

}  // namespace platform
