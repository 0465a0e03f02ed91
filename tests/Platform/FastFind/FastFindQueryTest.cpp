#include <gtest/gtest.h>

#include "Platform/FastFind/FastFindQuery.h"

namespace {

struct Translation {
  const char16_t* query;
  const char* expression;
};

// The forms the search page produces, and what user text can hold: every word is quoted, so no
// text becomes an FTS5 operator, column filter or SQL.
TEST(FastFindQuery, TranslatesTheSystemsSyntaxIntoQuotedFts5) {
  const Translation cases[] = {
      {u"A AND B", R"("A" AND "B")"},
      {u"A OR B", R"("A" OR "B")"},
      {u"A + B", R"("A" AND "B")"},
      {u"A B", R"("A" AND "B")"},
      {u"A AND \\- AND B", R"("A" AND "B")"},
      {u"E\\-MAIL", R"("E-MAIL")"},
      {u"X AND  AND JOHN", R"("X" AND "JOHN")"},
      {u"AND A AND", R"("A")"},
      {u"A OR", R"("A")"},
      {u"", ""},
      {u"   ", ""},
      {u"AND OR +", ""},
      {u"\\-", ""},
      {u"A OR B AND C", R"("A" OR "B" AND "C")"},
      {u"A AND OR B", R"("A" OR "B")"},
      {u"NOT A", R"("NOT" AND "A")"},
      {u"SUBJECT:X", R"("SUBJECT:X")"},
      {u"HE\"LLO*", R"("HE""LLO*")"},
      {u"A'); DROP TABLE docs; --", R"("A');" AND "DROP" AND "TABLE" AND "docs;")"},
      {u"CAF\u00c9", "\"CAF\xc3\x89\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fastfind::TranslateQuery(c.query), c.expression) << std::string(c.expression);
}

}  // namespace
