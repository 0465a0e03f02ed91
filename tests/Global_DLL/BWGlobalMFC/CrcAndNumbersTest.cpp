// CRC-32 of strings and files, size and version texts, e-mail syntax, password estimates and the
// number helpers.
#include <gtest/gtest.h>

#include <climits>

#include "BWTestFiles.h"
#include "Global_DLL/BWGlobalMFC/BWTextNumbers.h"
#include "Global_DLL/BWGlobalMFC/CCrc32Static.h"
#include "tests/Support/TestRoot.h"

using namespace BWGlobalMFC;
using bwtest::Text;
namespace fs = std::filesystem;

TEST(BWCrc32, KnownValuesInEveryVariant) {
  tamber::test::TestRoot root;
  // Starts at a value that is not the expected one, so a result that was never stored would show.
  DWORD crc = 1;
  EXPECT_EQ(CCrc32Static::StringCrc32(u"abc", crc), 0u);
  EXPECT_EQ(crc, 0x352441C2u);
  // The low bytes of the three units are 0x61, 0x62 and 0x63, that is "abc", so the checksum is
  // the same as above.
  CCrc32Static::StringCrc32(u"\u4161\u0162\u2063", crc);  // high bytes are not fed
  EXPECT_EQ(crc, 0x352441C2u);
  struct Case {
    const char* name;
    std::string bytes;
    DWORD crc;
  };
  std::string big(11 * 1024 * 1024, '\0');  // past one 10 MB view
  // Each byte differs by one from the byte 4096 places before it, so neighbouring blocks are not
  // alike and reading one of them twice would change the checksum.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  DWORD bigCrc = 0;
  {
    // A plain bitwise CRC-32 gives the expected value without relying on the tested code: start
    // with all ones, feed each byte at the low end, shift right through eight bits and invert at
    // the end. With no bytes the result would be ~0xFFFFFFFF = 0, as in the "empty" case.
    DWORD value = 0xFFFFFFFF;
    for (unsigned char c : big) {
      value ^= c;
      for (int bit = 0; bit < 8; ++bit)
        value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    }
    bigCrc = ~value;
  }
  const Case cases[] = {
      {"check", "123456789", 0xCBF43926u}, {"empty", "", 0u}, {"big", big, bigCrc}};
  using Variant = DWORD (*)(LPCWSTR, DWORD&);
  // All four share one signature, so each runs through the same files and the same missing path.
  const Variant variants[] = {&CCrc32Static::FileCrc32Win32, &CCrc32Static::FileCrc32Filemap,
                              &CCrc32Static::FileCrc32Assembly, &BWGetCRC};
  for (const Case& c : cases) {
    fs::path file = root.path() / c.name;
    bwtest::WriteBytes(file, c.bytes);
    for (Variant variant : variants) {
      // Not 0, so that the empty file shows whether the 0 was really written.
      DWORD value = 1;
      EXPECT_EQ(variant(Text(file), value), 0u) << c.name;
      EXPECT_EQ(value, c.crc) << c.name;
    }
  }
  for (Variant variant : variants) {
    DWORD value = 1;
    // 2 is the Win32 code for a file that is not found.
    EXPECT_EQ(variant(Text(root.path() / "missing"), value), 2u);
    // The checksum is set to 0, which an empty file gives too, so only the return value tells the
    // two apart.
    EXPECT_EQ(value, 0u);
  }
  DWORD unchanged = 5;
  // 50 is the Win32 code for a request that is not supported. Unlike the variants above, this one
  // leaves the caller's value alone.
  EXPECT_EQ(CCrc32Static::FileCrc32Streams(u"x", unchanged), 50u);
  EXPECT_EQ(unchanged, 5u);
}

TEST(BWTextNumbers, SizeTexts) {
  struct Case {
    ULONGLONG bytes;
    const char16_t* text;
  };
  // The next unit starts only above its own size: 1024 still counts as bytes and 1048576 as
  // 1024.00 KB, while 1536 / 1024 gives 1.50 KB.
  const Case cases[] = {{5, u"5 Bytes"},
                        {1024, u"1024 Bytes"},
                        {1536, u"1.50 KB"},
                        {1048576, u"1024.00 KB"},
                        {1572864, u"1.50 MB"},
                        {0x40000000ULL, u"1024.00 MB"},
                        {0x180000000ULL, u"6.00 GB"}};
  for (const Case& c : cases) EXPECT_EQ(BWConvertSizeToSmartString(c.bytes), c.text) << c.bytes;
  struct Back {
    const char16_t* text;
    ULONGLONG bytes;
  };
  // Spaces around the text and the case of the unit do not matter. A number without a unit gives
  // 0, as does a unit without a number, so 0 can also mean that the text was not understood.
  const Back backs[] = {{u"  1.5 GB  ", 1610612736ULL},
                        {u"2mb", 2097152ULL},
                        {u"3 KB", 3072ULL},
                        {u"10 bytes", 10ULL},
                        {u"1 Byte", 1ULL},
                        {u"42", 0ULL},
                        {u"GB", 0ULL}};
  for (const Back& b : backs) {
    EXPECT_EQ(ConvertStringSizeToDWordLong(b.text), b.bytes) << CString(b.text).ToUtf8();
  }
}

TEST(BWTextNumbers, VersionStrings) {
  char16_t dotted[] = u"2.50.117";
  DWORD a = 0, b = 0, c = 0;
  EXPECT_TRUE(ParseVersionString(dotted, a, b, c));
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(b, 50u);
  EXPECT_EQ(c, 117u);
  char16_t commas[] = u"1,0,3";
  // This variant splits at commas, the one above at dots.
  EXPECT_TRUE(ParseVersionString1(commas, a, b, c));
  EXPECT_EQ(c, 3u);
  char16_t shortOne[] = u"1.2";
  // Two parts are not enough; all three numbers are needed.
  EXPECT_FALSE(ParseVersionString(shortOne, a, b, c));
}

TEST(BWTextNumbers, EmailAddressSyntax) {
  struct Case {
    const char16_t* address;
    bool valid;
  };
  const Case cases[] = {
      {u"anna@example.de", true},
      {u"first.last@mail.example.com", true},
      {u"a_b-c@host.org", true},
      {u"@example.com", false},
      {u"anna@.example.com", false},
      {u"anna@-example.com", false},
      {u"anna..b@example.com", false},
      {u"anna.@example.com", true},
      {u"anna b@example.com", false},
      {u"a@b.c", false},
      {u"anna@example.c", false},
      {u"anna@example", false},
      {u"anna.example.com", false},
      {u"anna@example.com.", false},
      {u"anna@ex-.com", false},
      {u"anna@example.com_", false},
      {u"a@b.cd", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidEmailAddressSyntax(c.address), c.valid) << CString(c.address).ToUtf8();
  }
}

TEST(BWTextNumbers, PasswordEstimatesPunishRepetition) {
  EXPECT_EQ(EstimatePasswordBits(u""), 0);
  EXPECT_EQ(EstimatePasswordBits(nullptr), 0);
  int repeated = EstimatePasswordBits(u"aaaaaaaa");
  // All three passwords have eight lower-case letters, so only repetition and alphabetical steps
  // can set their estimates apart.
  int varied = EstimatePasswordBits(u"qwzrtkpm");
  int steps = EstimatePasswordBits(u"abcdefgh");
  EXPECT_LT(repeated, varied / 3);
  EXPECT_LT(steps, varied / 2);
  EXPECT_EQ(EstimatePasswordBits(u"a"), 5);  // log2(26) rounded up
  // Equal length again, but a mix of capitals, a digit and a sign must count for more than
  // lower-case letters alone.
  EXPECT_GT(EstimatePasswordBits(u"Qw7!zr"), EstimatePasswordBits(u"qwxzra"));
}

TEST(BWTextNumbers, TableSizesBuffersAndMemory) {
  struct Case {
    int n;
    BYTE extra;
    int prime;
  };
  // The result is not simply the next prime: 10 gives 13, not 11. The large requests all end at
  // 2147483647, the greatest int and itself a prime, so growing a size near the limit must not
  // overflow.
  const Case cases[] = {{10, 0, 13},
                        {10, 50, 31},
                        {0, 0, 1},
                        {2147483646, 0, 2147483647},
                        {INT_MAX, 0, 2147483647},
                        {2000000000, 50, 2147483647},
                        {1073741789, 100, 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(Get_Prime(c.n, c.extra), c.prime) << c.n;
  // Sizes are rounded up to a multiple of 96, the least common multiple of 16, 24 and 32; an exact
  // multiple stays as it is.
  EXPECT_EQ(AdjestBuffer_16_24_32(100), 192u);
  EXPECT_EQ(AdjestBuffer_16_24_32(96), 96u);
  // Shifting by 20 turns megabytes into bytes: of 40 MB the function leaves 8 unused, of 512 MB it
  // leaves 16.
  EXPECT_EQ(MaxRamSizeForPhysical(40ULL << 20), 32ULL << 20);
  EXPECT_EQ(MaxRamSizeForPhysical(512ULL << 20), 496ULL << 20);
  EXPECT_GT(GetPhysicalRamSize(), 0u);
  // The memory of the test machine is not known in advance, so the result is compared with the
  // calculation checked above.
  EXPECT_EQ(GetMaxRamSizeForProgram(), MaxRamSizeForPhysical(GetPhysicalRamSize()));
  // Umlauts and Japanese characters do not make this true; the unpaired surrogate in the next line
  // does.
  EXPECT_FALSE(BWIsUnicodeChar(u"Grüße 日本"));
  EXPECT_TRUE(BWIsUnicodeChar(CString(u"\xD800x")));
  EXPECT_EQ(GetMIMEType(u"C:\\a\\notes.TXT", FALSE), u"Text Document");
  // An unknown extension is named by its own letters in capitals.
  EXPECT_EQ(GetMIMEType(u"archive.xyz", FALSE), u"XYZ File");
  EXPECT_EQ(GetMIMEType(u"folder", TRUE), u"File folder");
}
