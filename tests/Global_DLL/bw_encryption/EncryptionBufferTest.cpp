#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Global_DLL/bw_encryption/src/EncryptionBuffer.h"
#include "Global_DLL/bw_encryption/src/bwenc.h"
#include "Platform/Win32/WinError.h"
#include "tests/Global_DLL/bw_encryption/TestBytes.h"

namespace bw {
namespace {

namespace buffer = encryption::buffer;

TEST(EncryptionBufferTest, RoundTripPadsWithoutWritingPastTheInput) {
  for (int strength : {16, 24, 32}) {
    SCOPED_TRACE(strength);
    ASSERT_EQ(bwenc_buffer_initialize_encryption(strength, "buffer password"), 0);
    // Exactly 20 bytes on the heap: padding in place would overrun it (and the sanitizer says so).
    std::vector<char> input = test::Pattern(20);
    input.shrink_to_fit();
    const std::size_t padded = (20 + strength - 1) / strength * strength;
    std::vector<char> output(padded + 8, '!');
    ASSERT_EQ(bwenc_buffer_encrypt(input.data(), 0xffffffffu, output.data(), 20), 1);
    EXPECT_EQ(input, test::Pattern(20));
    EXPECT_EQ(output[padded], '!');  // exactly the padded length was written
    std::vector<char> back(padded);
    ASSERT_EQ(bwenc_buffer_decrypt(output.data(), 0, back.data(), padded), 1);
    EXPECT_EQ(std::vector<char>(back.begin(), back.begin() + 20), test::Pattern(20));
    EXPECT_EQ(std::vector<char>(back.begin() + 20, back.end()), std::vector<char>(padded - 20, 0));
  }
}

TEST(EncryptionBufferTest, TooLongPasswordOrBadStrengthIsRefused) {
  ASSERT_EQ(buffer::initialize_encryption(16, u"kept"), 0);
  char plain[16] = "fifteen bytes..";
  char expected[16], actual[16];
  ASSERT_EQ(buffer::encrypt(plain, 0, expected, 16), 1);

  const std::string forty(40, 'a');
  EXPECT_EQ(bwenc_buffer_initialize_encryption(16, forty.c_str()), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(bwenc_buffer_initialize_encryption(16, std::string(33, 'a').c_str()),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(buffer::initialize_encryption(16, std::u16string(17, u'\u00e9')),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(bwenc_buffer_initialize_encryption(20, "pw"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(bwenc_buffer_initialize_encryption(16, nullptr), ERROR_INVALID_PARAMETER);
  // The engine still has the key it had: nothing became the empty password.
  ASSERT_EQ(buffer::encrypt(plain, 0, actual, 16), 1);
  EXPECT_EQ(test::ToHex(actual, 16), test::ToHex(expected, 16));

  // As many bytes as the strength, never more: the engine keys only from that many.
  EXPECT_EQ(bwenc_buffer_initialize_encryption(16, std::string(17, 'a').c_str()),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(bwenc_buffer_initialize_encryption(24, std::string(25, 'a').c_str()),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(bwenc_buffer_initialize_encryption(24, std::string(24, 'a').c_str()), 0);
  EXPECT_EQ(bwenc_buffer_initialize_encryption(32, std::string(32, 'a').c_str()), 0);
  EXPECT_EQ(buffer::decrypt(plain, 0, actual, 0), 0);
  EXPECT_EQ(buffer::encrypt(plain, 0, actual, 15), 0);  // no padding asked for
}

}  // namespace
}  // namespace bw
