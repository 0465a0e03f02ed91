/*
 * Times are compared, not subtracted, because an unsigned difference could never come out
 * negative.
 */
#include "TamberSearchUtility/Pages/ResultSorting.h"

#include "Platform/Win32/StringCompare.h"

namespace search_page {

int CompareAsStrings(const CString& a, const CString& b) { return lstrcmpW(a, b); }

int CompareAsTimes(ULONGLONG a, ULONGLONG b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace search_page
