// The decimal texts in which the version-1 rows and the result lists carry numbers: message ids,
// FILETIME dates, flags and password ids. Reading stops at the first character that is not a
// digit; digits beyond what the type holds are not read.
#pragma once

#include "Platform/Win32/WinTypes.h"

namespace archive1 {

ULONGLONG ParseUnsignedText(const char16_t* pszText);  // null or no digits: 0
LONGLONG ParseSignedText(const char16_t* pszText);     // an optional leading "-"
// A 32-bit flags value as SQLite hands it out (an optional "-").
int ParseFlagsText(const char16_t* pszText);
// True for 1 to 18 digits and nothing else: a number that names a file or a row.
bool IsDecimalName(const char16_t* pszText);

}  // namespace archive1
