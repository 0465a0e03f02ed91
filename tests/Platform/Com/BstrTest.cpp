// BSTRs: the length prefix counts every unit, embedded terminators included, and a terminator
// always follows the text.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Platform/Com/Bstr.h"

namespace {

TEST(BstrTest, LengthCountsEveryUnitAndTextIsTerminated) {
  const char16_t withNul[] = {u'a', u'\0', u'b'};
  struct Case {
    const OLECHAR* text;
    UINT length;
    std::u16string expected;
  } cases[] = {
      {u"Grüße", 5, u"Grüße"},
      {withNul, 3, std::u16string(withNul, 3)},
      {nullptr, 4, std::u16string(4, u'\0')},  // a null text gives zeros
      {u"", 0, u""},
  };
  for (const auto& c : cases) {
    BSTR text = SysAllocStringLen(c.text, c.length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), c.length);
    EXPECT_EQ(SysStringByteLen(text), c.length * 2);
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), c.expected);
    EXPECT_EQ(text[c.length], u'\0');
    SysFreeString(text);
  }

  BSTR copy = SysAllocString(u"Tamber");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(SysStringLen(copy), 6u);
  EXPECT_EQ(std::u16string(copy), u"Tamber");
  SysFreeString(copy);
}

TEST(BstrTest, NullAndOversizedAreHandled) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
  // The byte count would not fit the 32-bit prefix.
  EXPECT_EQ(SysAllocStringLen(nullptr, std::numeric_limits<UINT>::max()), nullptr);
  EXPECT_EQ(SysAllocStringLen(nullptr, std::numeric_limits<UINT>::max() / 2 + 1), nullptr);
}

}  // namespace
