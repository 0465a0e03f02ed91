// GUIDs: the text form parses strictly and formats back, the byte form is the little-endian layout
// that compound files and MAPI store.
#include <gtest/gtest.h>

#include "Platform/Com/Guid.h"
#include "Platform/Win32/TextConversion.h"

namespace {

constexpr GUID kMailMessage = {
    0x00020D0B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kMixed = {
    0x89ABCDEF, 0x0123, 0xFEDC, {0xBA, 0x98, 0x76, 0x54, 0x32, 0x10, 0x0F, 0xF0}};

TEST(GuidTest, TextFormRoundTrips) {
  EXPECT_EQ(platform::FormatGuid(kMixed), u"{89ABCDEF-0123-FEDC-BA98-765432100FF0}");
  for (const char16_t* text :
       {u"{89ABCDEF-0123-FEDC-BA98-765432100FF0}", u"{89abcdef-0123-fedc-ba98-765432100ff0}",
        u"89ABCDEF-0123-FEDC-BA98-765432100FF0"}) {
    auto parsed = platform::ParseGuid(text);
    ASSERT_TRUE(parsed) << platform::Utf16ToUtf8(text);
    EXPECT_EQ(*parsed, kMixed);
  }
  char16_t buffer[39];
  EXPECT_EQ(StringFromGUID2(kMailMessage, buffer, 38), 0);
  ASSERT_EQ(StringFromGUID2(kMailMessage, buffer, 39), 39);
  EXPECT_EQ(std::u16string(buffer), u"{00020D0B-0000-0000-C000-000000000046}");
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromString(buffer, &clsid), S_OK);
  EXPECT_EQ(clsid, kMailMessage);
}

TEST(GuidTest, MalformedTextIsRefused) {
  const char16_t* bad[] = {
      u"",
      u"{}",
      u"{89ABCDEF-0123-FEDC-BA98-765432100FF}",    // one digit short
      u"{89ABCDEF-0123-FEDC-BA98-765432100FF00}",  // one digit long
      u"{89ABCDEF-0123-FEDC-BA98-765432100FF0",    // no closing brace
      u"(89ABCDEF-0123-FEDC-BA98-765432100FF0)",
      u"{89ABCDEF-0123-FEDC-BA98+765432100FF0}",
      u"{89ABCDEF0-123-FEDC-BA98-765432100FF0}",  // dash moved
      u"{89ABCDEG-0123-FEDC-BA98-765432100FF0}",  // not hex
      u"{+9ABCDEF-0123-FEDC-BA98-765432100FF0}",
      u"{ 9ABCDEF-0123-FEDC-BA98-765432100FF0}",
      u"{89ABCDEF-0123-FEDC-BA98-76543210\uFF10FF0}",  // full-width digit
  };
  for (const char16_t* text : bad) {
    EXPECT_FALSE(platform::ParseGuid(text)) << platform::Utf16ToUtf8(text);
    CLSID clsid = kMixed;
    EXPECT_EQ(CLSIDFromString(text, &clsid), E_INVALIDARG);
  }
  // The embedded terminator must not be read past: the parser sees the whole 38-unit view.
  std::u16string withNul = u"{89ABCDEF-0123-FEDC-BA98-76543210";
  withNul += u'\0';
  withNul += u"FF0}";
  EXPECT_FALSE(platform::ParseGuid(withNul));
  // CLSIDFromString wants the braced form only.
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromString(u"89ABCDEF-0123-FEDC-BA98-765432100FF0", &clsid), E_INVALIDARG);
  EXPECT_EQ(CLSIDFromString(nullptr, &clsid), E_INVALIDARG);
}

TEST(GuidTest, ByteFormIsLittleEndian) {
  auto bytes = platform::GuidToBytes(kMailMessage);
  const std::uint8_t expected[16] = {0x0B, 0x0D, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected));
  EXPECT_EQ(platform::GuidFromBytes(platform::GuidToBytes(kMixed)), kMixed);
}

}  // namespace
