#include "TamberSearchUtility/Pages/ResultSorting.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "Common/Utility/CUtility.h"
#include "Platform/Win32/StringCompare.h"
#include "Platform/Win32/TextConversion.h"

namespace search_page {

int CompareAsStrings(const CString& a, const CString& b) { return lstrcmpW(a, b); }

std::optional<long long> ParseListDate(const CString& text) {
  CString dateFormat;
  CString timeFormat;
  CUtility::GetLocaleTimeFormats(dateFormat, timeFormat);
  // The formats print numbers without leading zeros with "#"; reading takes both forms.
  std::string format = platform::Utf16ToUtf8((dateFormat + u" " + timeFormat).GetString());
  format.erase(std::remove(format.begin(), format.end(), '#'), format.end());
  const std::string input = platform::Utf16ToUtf8(text.GetString());
  std::tm tm{};
  const char* end = strptime(input.c_str(), format.c_str(), &tm);
  if (end == nullptr || *end != '\0') return std::nullopt;
  // The fields are compared as they read; UTC arithmetic orders them without any clock change.
  return static_cast<long long>(timegm(&tm));
}

int CompareAsDates(const CString& a, const CString& b) {
  const auto da = ParseListDate(a);
  const auto db = ParseListDate(b);
  if (da && db) return *da < *db ? -1 : (*da > *db ? 1 : 0);
  if (da) return -1;  // a date before any text that is none
  if (db) return 1;
  return 0;
}

int CResultSorter::CompareItems(const CString& a, const CString& b) const {
  const int order = m_nSortColumn == kDateColumn ? CompareAsDates(a, b) : CompareAsStrings(a, b);
  return m_bSortAscending[m_nSortColumn] ? order : -order;
}

}  // namespace search_page
