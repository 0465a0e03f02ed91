/*
 * Checks that the hash object gives a known digest, that splitting a message over several AddData
 * calls does not change the result, and that zero-length data or a digest with nothing added
 * throws a runtime_error with an exact text.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Global_DLL/bw_encryption/src/CSHA.h"
#include "tests/Global_DLL/bw_encryption/TestBytes.h"

namespace bw {
namespace {

constexpr char kAbcDigest[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(CSHATest, DigestIsTheSameWhateverThePortions) {
  CSHA sha;
  char digest[32];
  sha.AddData("abc", 3);
  sha.FinalDigest(digest);
  EXPECT_EQ(test::ToHex(digest, 32), kAbcDigest);

  // FinalDigest starts over: the same object digests the next message afresh.
  const std::vector<char> data = test::Pattern(128);
  sha.AddData(data.data(), 128);
  char whole[32];
  sha.FinalDigest(whole);
  // The same 128 bytes in three portions: 1 + 63 reach byte 64 over two calls, then 64 come at
  // once.
  sha.AddData(data.data(), 1);
  sha.AddData(data.data() + 1, 63);
  sha.AddData(data.data() + 64, 64);
  sha.FinalDigest(digest);
  EXPECT_EQ(test::ToHex(digest, 32), test::ToHex(whole, 32));
}

TEST(CSHATest, RefusesEmptyDataAndTheEmptyMessage) {
  CSHA sha;
  char digest[32];
  try {
    sha.AddData("x", 0);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "FileCrypt ERROR: in CSHA::AddData(), Data Length should be > 0!");
  }
  // The refused AddData above must not count as data, or this call would return a digest.
  try {
    sha.FinalDigest(digest);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "FileCrypt ERROR: in CSHA::FinalDigest(), No data Added before call!");
  }
}

}  // namespace
}  // namespace bw
