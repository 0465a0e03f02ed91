/*
 * Checks the UTF-8 and UTF-16 conversions in both their lenient and strict forms, then the Win32
 * calls of the same purpose. The lenient functions put U+FFFD in place of what they cannot decode
 * and carry on, while the strict ones return an empty optional for the same input. The Win32 cases
 * deal with lengths: counting, too small a buffer and a terminated source.
 */
#include <gtest/gtest.h>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/WinError.h"

namespace {

TEST(TextConversion, RoundTripsEveryPlane) {
  const std::u16string text = u"Grüße 日本 \U0001F600 end";
  EXPECT_EQ(platform::Utf8ToUtf16(platform::Utf16ToUtf8(text)), text);
  EXPECT_EQ(platform::Utf16ToUtf8(u"\u00e9"), "\xC3\xA9");
}

TEST(TextConversion, LoneSurrogateBecomesReplacementWithoutSwallowingNext) {
  std::u16string text = u"a";
  text.push_back(0xD800);
  text += u"b";
  // The unpaired D800 becomes the three bytes EF BF BD, and the b after it must survive rather
  // than be taken as its missing half.
  EXPECT_EQ(platform::Utf16ToUtf8(text),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_FALSE(platform::Utf16ToUtf8Strict(text).has_value());
}

TEST(TextConversion, InvalidUtf8BecomesReplacement) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string expected;
  };
  // The expected texts fix how many bytes one U+FFFD covers: C0 AF gives two, but E0 80 AF and F4
  // 90 80 80 give one each.
  const Case cases[] = {
      {"stray continuation",
       "a\x80"
       "b",
       u"a\uFFFDb"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD"},
      {"truncated at end", "a\xE6\x97", u"a\uFFFD"},
      {"truncated before ascii", "\xE6\x97z", u"\uFFFDz"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::Utf8ToUtf16(c.bytes), c.expected) << c.name;
    EXPECT_FALSE(platform::Utf8ToUtf16Strict(c.bytes).has_value()) << c.name;
  }
}

TEST(TextConversion, WideCharToMultiByteReportsTooSmallBuffer) {
  char buffer[4];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, buffer, 4, nullptr, nullptr), 3);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9\u00e9\u00e9", 3, nullptr, 0, nullptr, nullptr),
            6);
  // Six bytes are needed and four are there, so the result is 0, not a partial count.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9\u00e9\u00e9", 3, buffer, 4, nullptr, nullptr),
            0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a", 1, buffer, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(TextConversion, MultiByteToWideCharCountsTerminatorWithMinusOne) {
  char16_t buffer[8];
  // Length -1 means the source ends at its null, which is converted and counted too: 2 + 1 = 3.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, buffer, 8), 3);
  EXPECT_EQ(buffer[2], u'\0');
}

}  // namespace
