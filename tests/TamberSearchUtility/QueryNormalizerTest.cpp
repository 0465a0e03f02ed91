// NormalizeQuery: the page's query syntax as the index engine receives it.
#include <gtest/gtest.h>

#include "TamberSearchUtility/Search/QueryNormalizer.h"

namespace {

// Runs a table of typed texts through NormalizeQuery and checks the three texts each one yields:
// the query for the index, the sender filter and the recipient filter. Words come out in upper
// case and joined by AND unless an operator was typed. A word behind a field name serves twice, as
// filter and as search word: "x to:ann from:bob" gives "X AND ANN AND BOB" with BOB and ANN as
// filters.
TEST(QueryNormalizerTest, TurnsTypedQueriesIntoIndexQueriesAndFilters) {
  struct Case {
    const char16_t* typed;
    const char16_t* query;
    // An empty text here means that the query sets no filter on that side.
    const char16_t* from;
    const char16_t* to;
  } cases[] = {
      {u"a b", u"A AND B", u"", u""},
      {u"a or b", u"A OR B", u"", u""},
      {u"a + b", u"A + B", u"", u""},
      {u"a and b", u"A AND B", u"", u""},
      {u"a - b", u"A AND \\- AND B", u"", u""},
      {u"E-MAIL", u"E\\-MAIL", u"", u""},
      {u"hello from:john", u"HELLO AND JOHN", u"JOHN", u""},
      {u"FROM:JOHN PARTY", u"JOHN AND PARTY", u"JOHN", u""},
      {u" FROM:john", u"JOHN", u"JOHN", u""},
      {u"x to:ann from:bob", u"X AND ANN AND BOB", u"BOB", u"ANN"},
      {u"x from: john", u"X AND  AND JOHN", u"JOHN", u""},
      {u"a  b", u"A AND  AND B", u"", u""},
      {u"report FROM:john smith TO:ann", u"REPORT AND JOHN AND SMITH AND ANN", u"JOHN", u"ANN"},
      {u"from:a from:b", u"A AND FROM:B", u"A", u""},  // only the first is taken
      {u"müller", u"MÜLLER", u"", u""},
      // A field name inside a word is part of that word.
      {u"mailto:ann", u"MAILTO:ANN", u"", u""},
      {u"xfrom:bob to:ann", u"XFROM:BOB AND ANN", u"", u"ANN"},
      {u"   ", u"", u"", u""},
  };
  for (const Case& c : cases) {
    const NORMALIZED_QUERY result = NormalizeQuery(c.typed);
    // EXPECT lets the remaining rows run after a mismatch, and the typed text tells which row
    // failed.
    EXPECT_EQ(CString(c.query), result.strQuery) << CString(c.typed).ToUtf8();
    EXPECT_EQ(CString(c.from), result.strFromFilter) << CString(c.typed).ToUtf8();
    EXPECT_EQ(CString(c.to), result.strToFilter) << CString(c.typed).ToUtf8();
  }
}

}  // namespace
