// Compressed RTF: our encoder against our decoder, and the checks a damaged body must fail.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Mapi/CompressedRtf.h"
#include "Platform/Mapi/MapiDefs.h"

namespace platform::mapi {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(CompressedRtfTest, RoundTripsThroughBothForms) {
  const std::string repeated(5000, 'x');
  for (std::string text : {std::string("{\\rtf1\\ansi\\ansicpg1252\\pard hello\\par}"),
                           std::string(), repeated + "{\\rtf1 tail}"}) {
    for (bool compress : {true, false}) {
      std::vector<std::uint8_t> out;
      ASSERT_EQ(DecompressRtf(CompressRtf(Bytes(text), compress), out), S_OK);
      EXPECT_EQ(std::string(out.begin(), out.end()), text);
    }
  }
}

TEST(CompressedRtfTest, DamagedDataFailsCleanly) {
  auto good = CompressRtf(Bytes("{\\rtf1\\ansi some text some text some text}"));
  std::vector<std::uint8_t> out;
  auto badCrc = good;
  badCrc.back() ^= 0x55;
  EXPECT_EQ(DecompressRtf(badCrc, out), MAPI_E_CORRUPT_DATA);
  auto badSize = good;
  badSize[0] = 0xFF;  // compressed size beyond the data
  EXPECT_EQ(DecompressRtf(badSize, out), MAPI_E_CORRUPT_DATA);
  EXPECT_EQ(DecompressRtf(std::span(good).first(10), out), MAPI_E_CORRUPT_DATA);
  auto badType = good;
  badType[8] = 'X';
  EXPECT_EQ(DecompressRtf(badType, out), MAPI_E_CORRUPT_DATA);
  // The stored form has CRC 0 by the format; it is not checked.
  auto stored = CompressRtf(Bytes("{\\rtf1 plain}"), false);
  EXPECT_EQ(stored[12] | stored[13] | stored[14] | stored[15], 0);
  EXPECT_EQ(DecompressRtf(stored, out), S_OK);
}

}  // namespace
}  // namespace platform::mapi
