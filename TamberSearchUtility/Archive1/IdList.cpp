// ParseIdList: decimal ids joined by ",".
#include "TamberSearchUtility/Archive1/IdList.h"

namespace archive1 {

bool ParseIdList(const char16_t* pszIDs, std::vector<LONGLONG>& ids) {
  if (pszIDs == nullptr) return false;
  // Ids collect here first, so "1,2,x" fails without having added 1 and 2 to the caller's list.
  std::vector<LONGLONG> parsed;
  const char16_t* p = pszIDs;
  while (*p == u' ') ++p;
  if (*p == u'\0') return true;
  for (;;) {
    while (*p == u' ') ++p;
    LONGLONG value = 0;
    int digits = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
      if (++digits > 18) return false;  // would not fit a 64-bit id
      value = value * 10 + (*p - u'0');
    }
    // An empty piece is refused, as in "1,,2". A trailing comma also ends here, because the loop
    // comes round once more after it.
    if (digits == 0) return false;
    while (*p == u' ') ++p;
    parsed.push_back(value);
    if (*p == u'\0') break;
    if (*p++ != u',') return false;
  }
  ids.insert(ids.end(), parsed.begin(), parsed.end());
  return true;
}

}  // namespace archive1
