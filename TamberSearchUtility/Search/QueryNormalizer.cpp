// NormalizeQuery: the search page's query syntax.
#include "TamberSearchUtility/Search/QueryNormalizer.h"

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

bool StartsWithAt(const CString& text, int at, const char16_t* what) {
  return text.Mid(at, CString(what).GetLength()) == what;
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

  static const struct {
    const char16_t* text;
    int length;
  } kOperators[] = {{u" AND ", 5}, {u" OR ", 4}, {u" + ", 3}};
  int blank = query.Find(u' ');
  while (blank >= 0) {
    int next = -1;
    for (const auto& op : kOperators) {
      if (StartsWithAt(query, blank, op.text)) {
        next = blank + op.length;
        break;
      }
    }
    if (next < 0) {
      query.Insert(blank, u" AND");
      next = blank + 5;
    }
    blank = next < query.GetLength() ? query.Find(u' ', next) : -1;
  }
  result.strQuery = query;
  return result;
}
