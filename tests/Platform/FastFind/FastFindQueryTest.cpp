#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "Platform/FastFind/FastFindQuery.h"
#include "Platform/Win32/TextConversion.h"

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
      // Words in which the index finds no token are left out, so the others still count.
      {u"budget \u2013 meeting", R"("budget" AND "meeting")"},
      {u"budget AND \u2026 AND meeting", R"("budget" AND "meeting")"},
      {u"\u00a9 budget", R"("budget")"},
      {u"budget \U0001F600", R"("budget")"},
      {u"\u2013 OR \u2014", ""},
      {u"\u00e9t\u00e9", "\"\xc3\xa9t\xc3\xa9\""},
      {u"\u65e5\u672c", "\"\xe6\x97\xa5\xe6\x9c\xac\""},
      {u"x\u2013y", "\"x\xe2\x80\x93y\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fastfind::TranslateQuery(c.query), c.expression) << std::string(c.expression);
}

// Each token of the index counts towards the limit: a word of several ("E\\-MAIL") counts each,
// a word without any ("\u2013") counts nothing, and one token too many refuses the whole query.
TEST(FastFindQuery, RefusesAQueryOfMoreTokensThanTheLimit) {
  const int limit = fastfind::kMaxQueryTokens;
  const auto words = [](std::u16string_view word, int times) {
    std::u16string text;
    for (int i = 0; i < times; ++i) (text += word) += u' ';
    return text;
  };
  const struct {
    std::u16string query;
    bool refused;
  } cases[] = {
      {words(u"A", limit), false},
      {words(u"A", limit + 1), true},
      {words(u"A", limit) + words(u"\u2013", limit) + words(u"AND", limit), false},
      {words(u"E\\-MAIL", limit / 2), false},
      {words(u"E\\-MAIL", limit / 2) + u"X", true},
      {words(u"\u65e5", limit + 1), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!fastfind::TranslateQuery(c.query).has_value(), c.refused)
        << platform::Utf16ToUtf8(c.query.substr(0, 20));
  }
}

}  // namespace
