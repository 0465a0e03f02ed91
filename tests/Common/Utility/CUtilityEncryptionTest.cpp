#include <gtest/gtest.h>

#include <array>
#include <string>

#include "Common/Utility/CUtility.h"
#include "Common/Xml/CXMLDocument.h"
#include "Global_DLL/bw_encryption/src/CEncryption.h"

namespace {

TEST(CUtilityEncryption, DataRoundTripsUpTo32Utf8BytesAndRefusesLonger) {
  struct Case {
    const char* name;
    std::u16string plain;
    bool stored;
  };
  const std::u16string accents(16, u'\u00E9');  // 32 UTF-8 bytes
  for (const Case& c :
       {Case{"empty", u"", true}, Case{"short", u"passcode 1", true},
        Case{"32 ascii", std::u16string(32, u'k'), true}, Case{"32 utf-8 bytes", accents, true},
        Case{"33 ascii", std::u16string(33, u'k'), false},
        Case{"40 ascii", std::u16string(40, u'k'), false},
        // one more accent would be cut inside the character
        Case{"34 utf-8 bytes", accents + u'\u00E9', false}}) {
    SCOPED_TRACE(c.name);
    CString encrypted(u"unchanged");
    EXPECT_EQ(CUtility::EncryptData(u"archive passcode", c.plain.c_str(), encrypted),
              c.stored ? TRUE : FALSE);
    if (!c.stored) {
      EXPECT_EQ(encrypted, CString(u"unchanged"));
      continue;
    }
    // Base64 of one 32-byte block, as the stored texts have it: CR LF, 44 characters, CR LF.
    ASSERT_EQ(encrypted.GetLength(), 48);
    EXPECT_EQ(encrypted.Left(2), CString(u"\r\n"));
    EXPECT_EQ(encrypted.Right(2), CString(u"\r\n"));
    CString plain;
    ASSERT_TRUE(CUtility::DecryptData(u"archive passcode", encrypted, plain));
    EXPECT_EQ(plain.str(), c.plain);
    CString other;
    if (CUtility::DecryptData(u"another passcode", encrypted, other)) {
      EXPECT_NE(other.str(), c.plain);
    }
  }
  CString out(u"unchanged");
  EXPECT_FALSE(CUtility::DecryptData(u"archive passcode", u"not base64 of a block", out));
  EXPECT_EQ(out, CString(u"unchanged"));
}

// The largest chunk size makes the engine pad any shorter input to whole blocks, and no padding
// block is added to input that already fills its blocks.
TEST(CUtilityEncryption, EncryptBufferPadsToTheBlockAndDecryptsBack) {
  bw::CEncryption engine;
  CUtility::InitEncryptionEngine(&engine, 32, u"key");
  struct Case {
    DWORD length;
    size_t written;
  };
  for (const Case& c : {Case{20, 32}, Case{32, 32}, Case{33, 64}}) {
    SCOPED_TRACE(c.length);
    std::array<BYTE, 64> input{};
    for (DWORD i = 0; i < c.length; ++i) input[i] = static_cast<BYTE>(i + 1);
    std::array<BYTE, 96> encrypted;
    encrypted.fill(0xEE);
    engine.ResetChain();
    ASSERT_TRUE(CUtility::EncryptBuffer(&engine, input.data(), encrypted.data(), c.length));
    for (size_t i = c.written; i < encrypted.size(); ++i) ASSERT_EQ(encrypted[i], 0xEE) << i;
    std::array<BYTE, 64> decrypted;
    decrypted.fill(0xEE);
    engine.ResetChain();
    ASSERT_TRUE(CUtility::DecryptBuffer(&engine, encrypted.data(), decrypted.data(),
                                        static_cast<DWORD>(c.written)));
    // The data, then zero padding.
    for (size_t i = 0; i < c.written; ++i) EXPECT_EQ(decrypted[i], input[i]) << i;
  }
}

TEST(CUtilityEncryption, SignatureSurvivesItsBase64FormAndTellsPasswordsApart) {
  std::array<BYTE, 32> signature{};
  ASSERT_EQ(CUtility::GetPasswordSignature(u"secret", signature.data(), 32), 1);
  const CString stored = CXMLDocument::EncodeBase64(signature.data(), 32);
  std::array<BYTE, 48> read{};
  ASSERT_EQ(CXMLDocument::DecodeBase64(stored, read.data(), static_cast<int>(read.size())), 32);
  EXPECT_EQ(CUtility::CheckPasswordSignature(u"secret", read.data(), 32), 1);
  EXPECT_EQ(CUtility::CheckPasswordSignature(u"Secret", read.data(), 32), 0);
  EXPECT_EQ(CUtility::CheckPasswordSignature(u"", read.data(), 32), 0);
  read[31] ^= 1;
  EXPECT_EQ(CUtility::CheckPasswordSignature(u"secret", read.data(), 32), 0);
}

// The engine keys only from as many bytes as the strength: a longer password must neither get
// the empty password's signature nor that of its own first bytes, and never match either.
TEST(CUtilityEncryption, PasswordLongerThanTheKeyHasNoSignatureAndMatchesNone) {
  const std::u16string forty(40, u'p');
  struct Case {
    int strength;
    std::u16string tooLong;
    std::u16string prefix;  // what the engine would have keyed from
  };
  for (const Case& c : {Case{32, forty, u""}, Case{32, forty, forty.substr(0, 32)},
                        Case{32, std::u16string(17, u'\u00e9'), u""},
                        Case{16, std::u16string(17, u'q'), std::u16string(16, u'q')},
                        Case{24, std::u16string(25, u'q'), std::u16string(24, u'q')}}) {
    SCOPED_TRACE(c.strength);
    std::array<BYTE, 32> own{};
    own.fill(0xAA);
    EXPECT_EQ(CUtility::GetPasswordSignature(c.tooLong.c_str(), own.data(), c.strength), 0);
    EXPECT_EQ(CUtility::CheckPasswordSignature(c.tooLong.c_str(), own.data(), c.strength), 0);
    std::array<BYTE, 32> other{};
    ASSERT_EQ(CUtility::GetPasswordSignature(c.prefix.c_str(), other.data(), c.strength), 1);
    EXPECT_EQ(CUtility::CheckPasswordSignature(c.tooLong.c_str(), other.data(), c.strength), 0);
    EXPECT_EQ(CUtility::CheckPasswordSignature(c.prefix.c_str(), other.data(), c.strength), 1);
    bw::CEncryption engine;
    EXPECT_EQ(CUtility::InitEncryptionEngine(&engine, c.strength, c.tooLong.c_str()), 0);
  }
}

}  // namespace
