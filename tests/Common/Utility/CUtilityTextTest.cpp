/*
 * Checks the plain text helpers against fixed expected results: composing web links, and turning
 * bytes into hexadecimal text and back.
 */
#include <gtest/gtest.h>

#include <array>

#include "Common/Utility/CUtility.h"

namespace {

TEST(CUtilityText, WebLinks) {
  struct Case {
    const char16_t* extra;
    const char16_t* link;
  };
  for (const Case& c :
       {Case{nullptr, u"https://example.org/go?linkid=7&SrcID=3"},
        Case{u"", u"https://example.org/go?linkid=7&SrcID=3"},
        Case{u"lang=de&v=2", u"https://example.org/go?linkid=7&SrcID=3&lang=de&v=2"}}) {
    // The 3 ends up as SrcID and the 7 as linkid, the reverse of their order in the link. Null and
    // empty extra text both add no trailing "&".
    EXPECT_EQ(CUtility::GetWebLink(u"https://example.org/go", 3, 7, c.extra), CString(c.link));
  }
}

TEST(CUtilityText, HexadecimalTexts) {
  const BYTE bytes[] = {0x00, 0xAB, 0x7F};
  EXPECT_EQ(CUtility::BinToHexString(bytes, 2), CString(u"00AB"));
  EXPECT_EQ(CUtility::BinToHexString(bytes, 0), CString(u""));

  struct Case {
    const char16_t* hex;
    std::array<BYTE, 3> bytes;
  };
  // Positions are fixed: a non-digit is skipped without shifting the pairs after it.
  for (const Case& c : {Case{u"00ab7F", {0x00, 0xAB, 0x7F}}, Case{u"0A1", {0x0A, 0xEE, 0xEE}},
                        Case{u"0Azz12", {0x0A, 0xEE, 0x12}}}) {
    SCOPED_TRACE(testing::PrintToString(CString(c.hex).str()));
    std::array<BYTE, 3> out;
    // The filler shows which bytes were left unwritten: "0A1" has one whole pair, so bytes 1 and 2
    // keep 0xEE.
    out.fill(0xEE);
    CUtility::HexStringToBin(c.hex, out.data(), 3);
    EXPECT_EQ(out, c.bytes);
  }
  // Pairs are read low byte first: 43 00 is 0x0043, "C".
  EXPECT_EQ(CUtility::HexToText16(u"43003A00"), CString(u"C:"));
  EXPECT_EQ(CUtility::HexToText16(u"AC20"), CString(u"\u20AC"));
  EXPECT_EQ(CUtility::HexToText8(u"4142e9"), CString(u"AB\u00E9"));
}

}  // namespace
