#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Global_DLL/bw_encryption/src/CEncryption.h"
#include "Global_DLL/bw_encryption/src/CRijndael.h"
#include "tests/Global_DLL/bw_encryption/TestBytes.h"

namespace bw {
namespace {

using test::ToHex;

// The engine writes 32 raw bytes without a terminator, so the length is passed on to ToHex, which
// gives 64 digits.
std::string SignatureOf(CEncryption& e) {
  char signature[32];
  e.Signature(signature);
  return ToHex(signature, 32);
}

// The password goes in before SetAESParams, so that the engine is set up from it. One strength
// serves for key data, key and block length alike.
CEncryption Keyed(const char16_t* password, int strength) {
  CEncryption e;
  EXPECT_TRUE(e.SetPassword(password, false));
  e.SetAESParams(strength, strength, strength);
  return e;
}

TEST(CEncryptionTest, PasswordOfMoreThan32Utf8BytesIsRefusedAndKeepsTheKey) {
  const std::u16string ascii31(31, u'a'), ascii32(32, u'a'), ascii33(33, u'a');
  // The limit counts UTF-8 bytes, not characters. "é" takes two, so 16 of them just fit in 32
  // bytes, while 17 make 34 and are refused although the string is shorter than ascii31.
  const std::u16string twoByte16(16, u'\u00e9'), twoByte17(17, u'\u00e9');
  CEncryption e;
  EXPECT_TRUE(e.SetPassword(ascii31.c_str(), false));
  EXPECT_TRUE(e.SetPassword(ascii32.c_str(), false));
  EXPECT_TRUE(e.SetPassword(twoByte16.c_str(), false));
  EXPECT_FALSE(e.SetPassword(nullptr, false));

  CEncryption first = Keyed(u"first", 32);
  const std::string before = SignatureOf(first);
  for (const std::u16string& tooLong : {ascii33, twoByte17}) {
    EXPECT_FALSE(first.SetPassword(tooLong.c_str(), false));
    // Sets the engine up again from the stored key. Without this step the old engine could hide a
    // key field that the refused password had already overwritten.
    first.SetAESParams(32, 32, 32);
    EXPECT_EQ(SignatureOf(first), before);
  }
  // An empty password is accepted and gives a signature of its own.
  CEncryption empty = Keyed(u"", 32);
  EXPECT_NE(SignatureOf(empty), before);
}

TEST(CEncryptionTest, KeyIsTheUtf8FormOfThePassword) {
  CEncryption e = Keyed(u"p\u00e4ss\u20ac", 16);  // 1 + 2 + 2 + 3 bytes
  std::vector<char> key(16, 0);
  // Copies the 8 password bytes and the terminator; the rest of the 16-byte key stays zero. The
  // test expects CEncryption to fill up a short password in the same way.
  std::memcpy(key.data(), "p\xc3\xa4ss\xe2\x82\xac", 9);
  CRijndael engine;
  engine.SetupKey(key.data(), 16, CEncryption::sm_chain0(), 16, 16, 0, 0);
  const std::vector<char> plain = test::Pattern(32);
  std::vector<char> expected(32), actual(32), back(32);
  engine.Encrypt(plain.data(), expected.data(), 32);
  unsigned int length = 32;
  // Encrypt takes a buffer it may pad in place, so it gets a copy and plain stays fit for the last
  // comparison.
  std::vector<char> input = plain;
  ASSERT_TRUE(e.Encrypt(input.data(), actual.data(), &length, 0));
  EXPECT_EQ(actual, expected);
  ASSERT_TRUE(e.Decrypt(actual.data(), back.data(), 32));
  EXPECT_EQ(back, plain);
}

TEST(CEncryptionTest, SignatureSeesSizesOnlyWhenTheKeyIsFull) {
  const std::u16string ascii31(31, u'k'), ascii32(32, u'k');
  CEncryption shortKey = Keyed(ascii31.c_str(), 32);
  const std::string shortSignature = SignatureOf(shortKey);
  // Only the block length changes, from 32 to 16. With 31 key bytes the signature ignores that;
  // with all 32 filled, as below, it does not.
  shortKey.SetAESParams(32, 32, 16);
  EXPECT_EQ(SignatureOf(shortKey), shortSignature);

  CEncryption fullKey = Keyed(ascii32.c_str(), 32);
  const std::string fullSignature = SignatureOf(fullKey);
  fullKey.SetAESParams(32, 32, 16);
  EXPECT_NE(SignatureOf(fullKey), fullSignature);
}

TEST(CEncryptionTest, StrengthsAndPresetParameters) {
  // Strengths other than 16, 24 and 32, such as 20 or 0, fall back to key data 32, key 32 and
  // block 16.
  const struct {
    int strength, keyData, key, block;
  } cases[] = {
      {16, 16, 16, 16}, {24, 24, 24, 24}, {32, 32, 32, 32}, {20, 32, 32, 16}, {0, 32, 32, 16}};
  for (const auto& c : cases) {
    int keyData = 0, key = 0, block = 0;
    CEncryption::GetKeyStrengthData(c.strength, keyData, key, block);
    EXPECT_EQ(keyData, c.keyData);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(block, c.block);
  }

  CEncryption e = Keyed(u"pw", 16);
  EXPECT_TRUE(e.SetPreSetParemeters(1));
  EXPECT_EQ(e.GetKeyStrengthIndex(), 1);
  EXPECT_EQ(e.GetBlockSize(), 24);
  const std::string signature = SignatureOf(e);
  // Presets outside the valid range are refused and leave index, block size and key as preset 1
  // set them.
  EXPECT_FALSE(e.SetPreSetParemeters(3));
  EXPECT_FALSE(e.SetPreSetParemeters(-1));
  EXPECT_EQ(e.GetKeyStrengthIndex(), 1);
  EXPECT_EQ(e.GetBlockSize(), 24);
  EXPECT_EQ(SignatureOf(e), signature);

  // Key and block are the same in both calls, so the index follows the first argument alone: 20 is
  // no known strength and gives 0, while 32 gives 2.
  e.SetAESParams(20, 32, 16);
  EXPECT_EQ(e.GetKeyStrengthIndex(), 0);
  e.SetAESParams(32, 32, 16);
  EXPECT_EQ(e.GetKeyStrengthIndex(), 2);
}

TEST(CEncryptionTest, EncryptPadsOnlyAShortChunk) {
  CEncryption e = Keyed(u"pw", 16);
  std::vector<char> input(48, '?');
  std::memcpy(input.data(), test::Pattern(20).data(), 20);
  std::vector<char> output(48, '!');
  unsigned int length = 20;
  // The length is both input and output. 20 bytes are fewer than the chunk of 57600, so they are
  // padded to the next multiple of 16, which is 32. The 12 zeros go into the caller's input
  // buffer, which needs room for them.
  ASSERT_TRUE(e.Encrypt(input.data(), output.data(), &length, 57600));
  EXPECT_EQ(length, 32u);
  EXPECT_EQ(std::vector<char>(input.begin() + 20, input.begin() + 32), std::vector<char>(12, 0));
  EXPECT_EQ(output[32], '!');
  std::vector<char> back(32);
  ASSERT_TRUE(e.Decrypt(output.data(), back.data(), 32));
  EXPECT_EQ(std::vector<char>(back.begin(), back.begin() + 20), test::Pattern(20));
}

TEST(CEncryptionTest, FailuresLeaveTheEngineMessage) {
  char input[64] = {};
  char output[64];
  // Padding needs a length below the chunk size, so 20 with chunk 0 or 20 stays 20 and is no
  // multiple of 16. A length of zero is refused whatever the chunk.
  const struct {
    unsigned int length, chunk;
  } encryptCases[] = {{20, 0}, {20, 20}, {0, 57600}, {0, 0}};
  CEncryption e = Keyed(u"pw", 16);
  for (const auto& c : encryptCases) {
    e.SetDefault();
    unsigned int length = c.length;
    EXPECT_FALSE(e.Encrypt(input, output, &length, c.chunk));
    // A failed call leaves the caller's length as it was.
    EXPECT_EQ(length, c.length);
    EXPECT_STREQ(e.LastErrorText(), "Illegal Block Size!");
  }
  e.SetDefault();
  EXPECT_FALSE(e.Decrypt(input, output, 0));
  EXPECT_STREQ(e.LastErrorText(), "Illegal Block Size!");

  CEncryption fresh;
  // Harmless here without an engine, unlike CRijndael::ResetChain, which throws when no key has
  // been set.
  fresh.ResetChain();  // nothing to reset yet
  unsigned int length = 16;
  EXPECT_FALSE(fresh.Encrypt(input, output, &length, 0));
  EXPECT_STREQ(fresh.LastErrorText(),
               "FileCrypt ERROR: Encryption/Decryption Object not Initialized!");
  EXPECT_THROW(fresh.Signature(output), std::runtime_error);
}

TEST(CEncryptionTest, CopiesShareOneEngineThatOutlivesTheSource) {
  auto source = std::make_unique<CEncryption>();
  source->SetPassword(u"shared", false);
  CEncryption copy(*source);
  // Copies share more than a pointer to the present engine: a later set-up through the source
  // reaches them too.
  source->SetAESParams(24, 24, 24);  // the copy uses the engine made after the copy
  EXPECT_EQ(copy.GetBlockSize(), 24);

  CEncryption assigned = Keyed(u"other", 16);
  assigned = *source;
  const std::string signature = SignatureOf(*source);
  // Destroys the source while two objects still use its engine, so the engine must live until its
  // last user goes.
  source.reset();
  EXPECT_EQ(SignatureOf(copy), signature);
  EXPECT_EQ(SignatureOf(assigned), signature);
  assigned = assigned;  // self-assignment keeps the engine
  EXPECT_EQ(SignatureOf(assigned), signature);
}

TEST(CEncryptionTest, HexTextsAndFixedLastErrorText) {
  const unsigned char bytes[] = {0x0f, 0xa0};
  // Four digits and the terminator. With zero bytes to convert the terminator is still written.
  char hex[5];
  CEncryption::Binary2Hex(bytes, 2, hex);
  EXPECT_STREQ(hex, "0FA0");
  CEncryption::Binary2Hex(bytes, 0, hex);
  EXPECT_STREQ(hex, "");

  unsigned char value = 0;
  EXPECT_TRUE(CEncryption::Hex2Char("A0", value));
  EXPECT_EQ(value, 0xa0);
  // Only upper-case digits are accepted, the same form that Binary2Hex produces.
  EXPECT_FALSE(CEncryption::Hex2Char("a0", value));
  unsigned char out[3] = {};
  // Conversion stops at the bad pair "1x" but has already stored 0F, so a failed call may leave
  // part of the output written.
  EXPECT_FALSE(CEncryption::Hex2Binary("0F1x22", out, 3));
  EXPECT_EQ(out[0], 0x0f);
  EXPECT_TRUE(CEncryption::Hex2Binary("0FA0", out, 2));
  EXPECT_EQ(out[1], 0xa0);

  char16_t text[16];
  CEncryption e;
  // The limit of 10 includes the terminator, so nine characters of the text remain.
  e.GetLastError(text, 10);
  EXPECT_EQ(std::u16string(text), u"GetLastEr");
}

TEST(CEncryptionTest, HeaderLayoutAndChecks) {
  CEncryption writer = Keyed(u"pw", 32);
  unsigned char header[64];
  ASSERT_EQ(writer.WriteFileHeader(header, sizeof header, 0x0102030405LL), 64u);
  // Byte 7 is the strength, 02 for 32. The size follows at offset 8 in little-endian order, so
  // 0x0102030405 is stored as 05 04 03 02 01 00 00 00.
  EXPECT_EQ(ToHex(header, 16), "54454e43000000020504030201000000");
  EXPECT_EQ(ToHex(header + 16, 16), std::string(32, '0'));
  EXPECT_EQ(ToHex(header + 32, 32), SignatureOf(writer));

  // Result 0 accepts the header, 1 means it is no header, and 2 means the signature does not
  // match. Changes at offsets 4, 5 and 20 are ignored, while offsets 0 and 6 are checked.
  const struct {
    int offset;
    unsigned char value;
    int result;
  } cases[] = {{-1, 0, 0}, {0, 'X', 1}, {4, 1, 0}, {5, 1, 0}, {6, 1, 1}, {20, 0xff, 0}, {40, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    unsigned char copy[64];
    std::memcpy(copy, header, 64);
    // XOR with a nonzero value is sure to change the byte; an entry of 0 stands for flipping all
    // bits. Offset -1 leaves the header intact.
    if (c.offset >= 0) copy[c.offset] ^= c.value ? c.value : 0xff;
    CEncryption reader = Keyed(u"pw", 16);
    long long size = 0;
    EXPECT_EQ(reader.UpdateEngineFromBuffer(copy, 64, size), c.result);
    // Size and strength are taken over even when the signature fails, so only result 1 leaves the
    // reader untouched. The reader starts at 16 so that a block size of 32 must come from the
    // header.
    if (c.result != 1) {
      EXPECT_EQ(size, 0x0102030405LL);
      EXPECT_EQ(reader.GetBlockSize(), 32);  // the header's strength took over
    }
  }

  // A strength byte the format does not define is no header: never checked (or decrypted) under
  // whatever set-up the reader had, which it keeps.
  CEncryption writer16 = Keyed(u"pw", 16);
  writer16.WriteFileHeader(header, sizeof header, 7);
  // Both readers below hold the writer's password, so only this byte can cause the refusal.
  header[7] = 3;
  for (const int strength : {16, 24}) {
    SCOPED_TRACE(strength);
    CEncryption reader = Keyed(u"pw", strength);
    long long size = 0;
    EXPECT_EQ(reader.UpdateEngineFromBuffer(header, 64, size), 1);
    EXPECT_EQ(reader.GetBlockSize(), strength);
  }
}

// A destroyed object leaves no password bytes in its key field.
TEST(CEncryptionTest, DestroyedObjectLeavesNoKeyBytes) {
  // Placement new into a local array keeps the bytes readable after the destructor has run.
  alignas(CEncryption) unsigned char storage[sizeof(CEncryption)];
  auto* encryption = new (storage) CEncryption();
  ASSERT_TRUE(encryption->SetPassword(std::u16string(32, u'K').c_str(), false));
  // Proves that the search finds the password while the object lives. Without it the last check
  // would pass emptily if the key moved out of the object, to the heap for instance.
  ASSERT_TRUE(test::HasRun(storage, sizeof storage, 'K', 32));
  encryption->~CEncryption();
  EXPECT_FALSE(test::HasRun(storage, sizeof storage, 'K', 4));
}

}  // namespace
}  // namespace bw
