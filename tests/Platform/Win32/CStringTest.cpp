/*
 * Checks CString against fixed expectations, converting results to UTF-8 so they can be compared
 * with ordinary string literals. Where a test has a table, one loop below it makes the
 * comparisons; slices and formats are computed while their table is built, trims inside the loop.
 * The editing and buffer tests instead carry one string through a chain of calls, so an expected
 * value there depends on the calls before it.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

namespace {

std::string U8(const CString& text) { return text.ToUtf8(); }

TEST(CStringTest, SlicesClampLikeMfc) {
  // Arguments out of range are clamped. Mid(-3, 2) starts at 0 and still takes two characters,
  // giving "ab"; Mid(4, 99) has only "ef" left to take; a negative count gives an empty string.
  const CString text(u"abcdef");
  struct Case {
    CString got;
    const char* expected;
  } cases[] = {
      {text.Mid(2), "cdef"},   {text.Mid(2, 2), "cd"},     {text.Mid(-3, 2), "ab"},
      {text.Mid(4, 99), "ef"}, {text.Mid(99), ""},         {text.Mid(1, -1), ""},
      {text.Left(3), "abc"},   {text.Left(-1), ""},        {text.Left(99), "abcdef"},
      {text.Right(2), "ef"},   {text.Right(99), "abcdef"}, {text.Right(-2), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(c.got), c.expected);
}

TEST(CStringTest, FindsLikeMfc) {
  const CString text(u"a.b.c");
  EXPECT_EQ(text.Find(u'.'), 1);
  EXPECT_EQ(text.Find(u'.', 2), 3);
  EXPECT_EQ(text.Find(u'.', 99), -1);
  EXPECT_EQ(text.Find(u'.', -5), 1);
  EXPECT_EQ(text.Find(u"b.c"), 2);
  EXPECT_EQ(text.Find(u"x"), -1);
  EXPECT_EQ(text.Find(static_cast<const char16_t*>(nullptr)), -1);
  EXPECT_EQ(text.ReverseFind(u'.'), 3);
  EXPECT_EQ(text.ReverseFind(u'x'), -1);
  EXPECT_EQ(text.FindOneOf(u"cb"), 2);
  EXPECT_EQ(text.FindOneOf(u""), -1);
}

TEST(CStringTest, EditsReturnCountsAndLengths) {
  CString text(u"one two one");
  EXPECT_EQ(text.Replace(u"one", u"three"), 2);
  EXPECT_EQ(U8(text), "three two three");
  EXPECT_EQ(text.Replace(u"", u"x"), 0);
  EXPECT_EQ(text.Replace(u'e', u'E'), 4);
  EXPECT_EQ(text.Remove(u'E'), 4);
  EXPECT_EQ(U8(text), "thr two thr");
  // Insert and Delete return the new length: 11 characters become 12, then 13 because index 99 is
  // clamped to the end. Delete(1, 4) takes out "thr " and leaves 9.
  EXPECT_EQ(text.Insert(0, u"<"), 12);
  EXPECT_EQ(text.Insert(99, u'>'), 13);
  EXPECT_EQ(text.Delete(1, 4), 9);
  EXPECT_EQ(U8(text), "<two thr>");
  EXPECT_EQ(text.Delete(8, 99), 8);
  EXPECT_EQ(text.Delete(99), 8);
  // Inserting or appending a part of itself.
  CString self(u"ab");
  // The source points into the string's own text, so its characters must stay readable while the
  // string grows.
  self += self.GetString();
  EXPECT_EQ(U8(self), "abab");
}

TEST(CStringTest, TrimsWhiteSpaceCharactersAndSets) {
  struct Case {
    CString text;
    int which;  // 0 Trim(), 1 TrimLeft(ch), 2 TrimRight(set)
    const char* expected;
  } cases[] = {
      {u" \t ab c\r\n", 0, "ab c"},
      {u"\u3000x\u00A0", 0, "x"},
      {u"xxaxx", 1, "axx"},
      {u"a-_-", 2, "a"},
      {u"", 0, ""},
  };
  for (auto& c : cases) {
    if (c.which == 0) c.text.Trim();
    if (c.which == 1) c.text.TrimLeft(u'x');
    if (c.which == 2) c.text.TrimRight(u"-_");
    EXPECT_EQ(U8(c.text), c.expected);
  }
}

TEST(CStringTest, TokenizeWalksTokensAndEnds) {
  const CString text(u";a;;bc;");
  int position = 0;
  std::string seen;
  // Tokenize moves position past each token and sets it to -1 once no token is left, so the loop
  // tests position rather than the token. "bc" still comes back with a position other than -1, and
  // empty tokens are skipped.
  for (CString token = text.Tokenize(u";", position); position != -1;
       token = text.Tokenize(u";", position)) {
    seen += U8(token) + "|";
  }
  EXPECT_EQ(seen, "a|bc|");
  position = 0;
  EXPECT_EQ(U8(text.Tokenize(u"", position)), ";a;;bc;");
  EXPECT_EQ(U8(text.Tokenize(u"", position)), "");
  EXPECT_EQ(position, -1);
  EXPECT_EQ(U8(CString(u"abc123").SpanIncluding(u"cba")), "abc");
  EXPECT_EQ(U8(CString(u"abc;def").SpanExcluding(u";,")), "abc");
}

TEST(CStringTest, ComparesAndMapsCase) {
  CString text(u"Äbc Ωμέγα Привет ÿ");
  // The small ÿ is U+00FF but its capital is U+0178, outside Latin-1, so a fixed offset between
  // the cases cannot pass this test.
  EXPECT_EQ(text.CompareNoCase(u"äBC ωΜΈΓΑ пРИВЕТ Ÿ"), 0);
  EXPECT_LT(CString(u"a").CompareNoCase(u"B"), 0);
  EXPECT_GT(CString(u"ab").Compare(u"a"), 0);
  EXPECT_EQ(CString().Compare(nullptr), 0);
  EXPECT_EQ(U8(CString(text).MakeUpper()), "ÄBC ΩΜΈΓΑ ПРИВЕТ Ÿ");
  EXPECT_EQ(U8(CString(text).MakeLower()), "äbc ωμέγα привет ÿ");
  EXPECT_EQ(U8(CString(u"abc").MakeReverse()), "cba");
  EXPECT_TRUE(CString(u"a") < CString(u"b"));
  EXPECT_TRUE(CString(u"a") == u"a");
  EXPECT_TRUE(u"a" != CString(u"b"));
  EXPECT_EQ(U8(u"<" + CString(u"x") + u'>' + CString(u"!")), "<x>!");
}

TEST(CStringTest, BufferAccessKeepsTheTextConsistent) {
  CString text(u"abc");
  char16_t* buffer = text.GetBuffer(10);
  buffer[3] = u'd';
  // ReleaseBuffer() without a length measures up to the terminator. Writing index 3 overwrote the
  // old one, so a new one is needed at 4.
  buffer[4] = u'\0';
  text.ReleaseBuffer();
  EXPECT_EQ(U8(text), "abcd");
  buffer = text.GetBufferSetLength(2);
  text.ReleaseBuffer(1);
  EXPECT_EQ(U8(text), "a");
  EXPECT_EQ(text.GetAt(5), u'\0');
  text.SetAt(5, u'x');  // ignored, out of range
  EXPECT_EQ(text.GetLength(), 1);
}

TEST(CStringTest, FormatsEachForm) {
  const CString name(u"Ana");
  const std::u16string wide(u"w");
  const char16_t* null16 = nullptr;
  // Above the signed 32-bit range, so %d has to show it as 0x80004005 - 2^32 = -2147467259.
  DWORD code = 0x80004005;
  struct Case {
    CString got;
    const char* expected;
  };
  auto f = [](const char16_t* format, const auto&... args) {
    CString text;
    text.Format(format, args...);
    return text;
  };
  // Format goes by the argument's type where the specifier disagrees, so %s prints the number 12.
  // A missing argument prints nothing, an unknown specifier stays as written, and %hd keeps 16
  // bits: 70000 - 65536 = 4464.
  Case cases[] = {
      {f(u"%s|%s|%s", name, wide, u"lit"), "Ana|w|lit"},
      {f(u"%s|%S|%s", null16, "é8", std::string("s8")), "(null)|é8|s8"},
      {f(u"%d %i %u", -5, 7, 4000000000u), "-5 7 4000000000"},
      {f(u"%ld %lu %lld %llu", -1L, 5UL, -9000000000LL, 18000000000ULL),
       "-1 5 -9000000000 18000000000"},
      {f(u"%I64d %I64u %I64x", -2LL, 3ULL, 0xABCDEF012LL), "-2 3 abcdef012"},
      {f(u"%x %X %lx %08lx", 255, 255, code, 0x1fL), "ff FF 80004005 0000001f"},
      {f(u"%d %x", code, -1), "-2147467259 ffffffff"},
      {f(u"%c%c%%", u'A', 'b'), "Ab%"},
      {f(u"[%5s][%-5s][%.2s]", u"ab", u"ab", u"abc"), "[   ab][ab   ][ab]"},
      {f(u"[%5d][%-5d][%05d][%+d][% d][%#x]", 42, 42, 42, 42, 42, 255),
       "[   42][42   ][00042][+42][ 42][0xff]"},
      {f(u"[%*d][%-*d]", 4, 7, 3, 1), "[   7][1  ]"},
      {f(u"%f %.2f %g %8.3f", 1.5, 2.346, 0.25, 3.14159), "1.500000 2.35 0.25    3.142"},
      {f(u"%p", reinterpret_cast<void*>(0x1234)), "0000000000001234"},
      {f(u"%s %d %f", 12, u"text", 3), "12 text 3.000000"},
      {f(u"%d %d", 1), "1 "},
      {f(u"%q %", 1), "%q %"},
      {f(u"%hd %hu", 70000, -1), "4464 65535"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(c.got), c.expected);
  CString text(u"a");
  // The string is both target and argument, so its "a" has to be read before the append changes
  // it.
  text.AppendFormat(u"%s=%d", text, 1);
  EXPECT_EQ(U8(text), "aa=1");
}

}  // namespace
