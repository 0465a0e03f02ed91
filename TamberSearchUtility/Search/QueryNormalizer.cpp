// NormalizeQuery: the search page's query syntax.
#include "TamberSearchUtility/Search/QueryNormalizer.h"

#include <string>
#include <string_view>

namespace {

// The first |field| ("FROM:", "TO:") that starts a word; -1 when none does.
int FindField(const CString& query, const char16_t* field) {
  for (int at = query.Find(field); at >= 0; at = query.Find(field, at + 1)) {
    if (at == 0 || query[at - 1] == u' ') return at;
  }
  return -1;
}

// Takes the field out of the query: its first word becomes the filter, and "AND " stands where
// the field stood unless it began the query.
void TakeField(CString& query, const char16_t* field, CString& filter) {
  const int at = FindField(query, field);
  if (at < 0) return;
  const int length = CString(field).GetLength();
  filter = query.Mid(at + length);
  query.Delete(at, length);
  if (at != 0) query.Insert(at, u"AND ");
  filter.Trim();
  const int blank = filter.Find(u' ');
  if (blank >= 0) filter = filter.Left(blank);
}

// The length of the operator (" AND ", " OR ", " + ", tried in this order) that starts at the
// blank; 0 when none does.
size_t OperatorLengthAt(std::u16string_view text, size_t blank) {
  for (const std::u16string_view op : {u" AND ", u" OR ", u" + "}) {
    if (text.substr(blank).starts_with(op)) return op.size();
  }
  return 0;
}

}  // namespace

NORMALIZED_QUERY NormalizeQuery(const CString& strTyped) {
  NORMALIZED_QUERY result;
  CString query = strTyped;
  query.Trim();
  query.MakeUpper();
  TakeField(query, u"FROM:", result.strFromFilter);
  TakeField(query, u"TO:", result.strToFilter);
  query.Trim();
  query.Replace(u"-", u"\\-");

  // Each blank that no operator starts gets " AND" in front of it. The text from a blank on is
  // still the typed one, so the query is copied once with the insertions, not moved for each.
  const std::u16string_view typed(query.GetString(), static_cast<size_t>(query.GetLength()));
  std::u16string joined;
  size_t copied = 0;
  size_t blank = typed.find(u' ');
  while (blank != std::u16string_view::npos) {
    size_t next = blank + OperatorLengthAt(typed, blank);
    if (next == blank) {
      joined.append(typed, copied, blank - copied);
      joined += u" AND";
      copied = blank;
      next = blank + 1;
    }
    blank = next < typed.size() ? typed.find(u' ', next) : std::u16string_view::npos;
  }
  joined.append(typed, copied);
  result.strQuery = std::move(joined);
  return result;
}
