// Stands in for the locale-aware text comparison of the window manager (lstrcmpW, lstrcmpiW):
// ICU's collator of the user's locale, so that "apple" < "Banana" < "cherry" as a user expects.
// lstrcmpW is case-sensitive (lower case first among otherwise equal texts), lstrcmpiW ignores
// case. Answers negative, 0 or positive. Not provided: the other flags of CompareStringW.
#pragma once

#include "Platform/Win32/WinTypes.h"

int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
