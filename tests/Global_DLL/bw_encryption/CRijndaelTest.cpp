/*
 * Pins down the CRijndael engine: its cipher output for the key and block sizes, chaining,
 * padding, signature and file functions. An engine is usable only after SetupKey, so most tests
 * get one from a small factory and compare its output as hex text with fixed values or with a
 * second engine. The chain is state that lives on between calls, which is why the order of
 * Encrypt, Decrypt and ResetChain matters in the chained modes. Errors arrive as
 * std::runtime_error, and a helper turns each into its message for comparison.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "Global_DLL/bw_encryption/src/CRijndael.h"
#include "tests/Global_DLL/bw_encryption/TestBytes.h"
#include "tests/Support/TestRoot.h"

namespace bw {
namespace {

using test::FromHex;
using test::Sequence;
using test::ToHex;

// As long as the largest block, so it serves as the initial chain for block sizes 16, 24 and 32.
const char kZeroChain[32] = {};

// Uses the size of the key data as the key length too, so the key must hold 16, 24 or 32 bytes.
// Shorter key data has to go through SetupKey directly.
CRijndael Engine(const std::vector<char>& key, int blockSize, int mode = IMethod::ECB,
                 int padding = IMethod::ZEROES) {
  CRijndael engine;
  engine.SetupKey(key.data(), static_cast<int>(key.size()), kZeroChain,
                  static_cast<int>(key.size()), blockSize, mode, padding);
  return engine;
}

// Gives a fixed text when the call returns normally, so a missing error shows up as a readable
// mismatch. Exceptions other than std::runtime_error are not caught.
std::string ThrownMessage(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

// One vector for both directions: the test encrypts the plain text, compares it with cipher and
// decrypts it back. The lengths are in bytes, not bits.
struct KnownAnswer {
  int keyLength;
  int blockSize;
  std::string plain;  // hex; empty means 00 01 02 ... blockSize-1
  std::string cipher;
};

// Key 00 01 02 ...; the first seven measured with an independent Rijndael (plaintext 00 01 02
// ...), the last three from FIPS-197 appendix C.
const KnownAnswer kKnownAnswers[] = {
    {16, 16, "", "0a940bb5416ef045f1c39458c653ea5a"},
    {24, 24, "", "7a5a73c8fbdbb2aa6866cc951b3e059a631cfefc09c424cf"},
    {32, 32, "", "623d2bd4ca3796dc3d02ecf2f37fb637fd3da58509cebb67ab9265b04db51e7d"},
    {16, 32, "", "21c89c4a7ae37f185597362e5d20485f6144afed71bd4a798688662e6cde7dc4"},
    {16, 24, "", "54030626e366bba5827f46be060b53c75668fc25fb1a6074"},
    {24, 32, "", "d4cc0b070ebebd98ffa1c28e40bffa5db8bdb8fb5bfb6ccf23af2c1608967acc"},
    {32, 24, "", "b5e5bb698a33a80e4daed256760f1a5f08cc6f181e67b5bc"},
    {16, 16, "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {24, 16, "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {32, 16, "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
};

TEST(CRijndaelTest, KnownAnswersForEveryKeyAndBlockSize) {
  for (const KnownAnswer& k : kKnownAnswers) {
    SCOPED_TRACE("key " + std::to_string(k.keyLength) + ", block " + std::to_string(k.blockSize));
    CRijndael engine = Engine(Sequence(k.keyLength), k.blockSize);
    const std::vector<char> plain = k.plain.empty() ? Sequence(k.blockSize) : FromHex(k.plain);
    std::vector<char> cipher(plain.size());
    engine.Encrypt(plain.data(), cipher.data(), cipher.size());
    EXPECT_EQ(ToHex(cipher), k.cipher);
    std::vector<char> back(plain.size());
    engine.Decrypt(cipher.data(), back.data(), back.size());
    EXPECT_EQ(back, plain);
  }
}

TEST(CRijndaelTest, RoundsFollowTheLargerOfKeyAndBlock) {
  // The count is the larger length divided by 4, plus 6. Key 16 with block 32 gives 32 / 4 + 6 =
  // 14, the same as key 32 with block 16.
  const struct {
    int key, block, rounds;
  } cases[] = {{16, 16, 10}, {24, 16, 12}, {32, 16, 14}, {16, 24, 12}, {16, 32, 14}, {24, 32, 14}};
  for (const auto& c : cases)
    EXPECT_EQ(Engine(Sequence(c.key), c.block).Rounds(), c.rounds) << c.key << "/" << c.block;
}

TEST(CRijndaelTest, ShortKeyDataIsRepeatedToTheKeyLength) {
  const std::string data = "0123456789";
  CRijndael cycled;
  // Ten bytes of data for a key of 16: the data starts over after the "9", which gives
  // "0123456789" and then "012345".
  cycled.SetupKey(data.data(), 10, kZeroChain, 16, 16, IMethod::ECB, IMethod::ZEROES);
  const std::string full = "0123456789012345";
  CRijndael explicitKey = Engine({full.begin(), full.end()}, 16);
  const std::vector<char> plain = Sequence(16);
  char a[16], b[16];
  cycled.Encrypt(plain.data(), a, 16);
  explicitKey.Encrypt(plain.data(), b, 16);
  EXPECT_EQ(ToHex(a, 16), ToHex(b, 16));
}

TEST(CRijndaelTest, SetupKeyRejectsBadArgumentsAndKeepsItsSetup) {
  const std::vector<char> key = Sequence(32);
  // Each row breaks one argument and keeps the others valid, so the message can only come from
  // that argument.
  const struct {
    const char* keyData;
    int keyDataLength, keyLength, blockSize, mode, padding;
    const char* message;
  } cases[] = {
      {nullptr, 16, 16, 16, 0, 0, "FileCrypt ERROR: No Key DataSpecified!"},
      {key.data(), 0, 16, 16, 0, 0, "FileCrypt ERROR: Key Data Length should be > 0!"},
      {key.data(), 16, 20, 16, 0, 0, "Illegal Key Length!"},
      {key.data(), 16, 16, 8, 0, 0, "Illegal Block Size!"},
      {key.data(), 16, 16, 16, 3, 0, "FileCrypt ERROR: Illegal Operation Mode!"},
      {key.data(), 16, 16, 16, -1, 0, "FileCrypt ERROR: Illegal Operation Mode!"},
      {key.data(), 16, 16, 16, 0, 3, "FileCrypt ERROR: Illegal Padding Mode!"},
  };
  // One engine lives through all the refused calls. Its output at the end must still be the first
  // known answer, so SetupKey may store nothing before every argument has been checked.
  CRijndael engine = Engine(Sequence(16), 16);
  for (const auto& c : cases) {
    EXPECT_EQ(ThrownMessage([&] {
                engine.SetupKey(c.keyData, c.keyDataLength, kZeroChain, c.keyLength, c.blockSize,
                                c.mode, c.padding);
              }),
              c.message);
  }
  char cipher[16];
  engine.Encrypt(Sequence(16).data(), cipher, 16);
  EXPECT_EQ(ToHex(cipher, 16), kKnownAnswers[0].cipher);
}

TEST(CRijndaelTest, EveryOperationNeedsAKey) {
  CRijndael engine;
  char buffer[64] = {};
  const std::string notInitialized =
      "FileCrypt ERROR: Encryption/Decryption Object not Initialized!";
  EXPECT_EQ(ThrownMessage([&] { engine.Encrypt(buffer, buffer, 16); }), notInitialized);
  EXPECT_EQ(ThrownMessage([&] { engine.Decrypt(buffer, buffer, 16); }), notInitialized);
  EXPECT_EQ(ThrownMessage([&] { engine.ResetChain(); }), notInitialized);
  EXPECT_EQ(ThrownMessage([&] { engine.Signature(buffer); }), notInitialized);
  EXPECT_EQ(ThrownMessage([&] { engine.Pad(buffer, 3); }), notInitialized);
  EXPECT_EQ(ThrownMessage([&] { engine.XorChain(buffer, buffer); }), notInitialized);
  // Neither file exists, yet the message is about the missing key, so the key is checked before a
  // file is opened.
  EXPECT_EQ(ThrownMessage([&] { engine.EncryptFile("a", "b"); }), notInitialized);
}

TEST(CRijndaelTest, ChainedModesCarryTheChainAcrossCallsUntilReset) {
  for (int mode : {IMethod::CBC, IMethod::CFB}) {
    for (int block : {16, 24, 32}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", block " + std::to_string(block));
      CRijndael engine = Engine(Sequence(24), block, mode);
      std::vector<char> plain(3 * block, 'x');  // equal blocks: only the chain tells them apart
      std::vector<char> whole(plain.size()), portions(plain.size());
      engine.Encrypt(plain.data(), whole.data(), plain.size());
      // Goes back to the initial chain. Without it the portions would continue from the last block
      // of the first call and differ from whole.
      engine.ResetChain();
      // Three calls of one block must equal one call of three, which holds only if the chain is
      // kept from call to call.
      for (int i = 0; i < 3; ++i)
        engine.Encrypt(plain.data() + i * block, portions.data() + i * block, block);
      EXPECT_EQ(whole, portions);
      // In ECB mode equal plain blocks give equal cipher blocks; here the second must differ from
      // the first.
      EXPECT_NE(ToHex(whole.data(), block), ToHex(whole.data() + block, block));

      // Decryption has to start from the same chain as encryption did, so the chain is reset once
      // more.
      engine.ResetChain();
      std::vector<char> back = whole;
      // Input and output are the same memory. Each cipher block is needed to decrypt the next one,
      // so the engine must save it before writing the plain text over it.
      engine.Decrypt(back.data(), back.data(), back.size());  // in place
      EXPECT_EQ(back, plain);
    }
  }
}

TEST(CRijndaelTest, CbcStartsFromTheInitialChain) {
  // Not all zero on purpose: with a zero chain a CBC engine that ignored the argument would pass
  // as well.
  const std::vector<char> chain = Sequence(16);
  CRijndael cbc;
  cbc.SetupKey(Sequence(16).data(), 16, chain.data(), 16, 16, IMethod::CBC, IMethod::ZEROES);
  CRijndael ecb = Engine(Sequence(16), 16);
  const std::vector<char> zero(16, 0);
  char a[16], b[16];
  cbc.Encrypt(zero.data(), a, 16);   // E(chain XOR 0)
  ecb.Encrypt(chain.data(), b, 16);  // E(chain)
  EXPECT_EQ(ToHex(a, 16), ToHex(b, 16));
}

TEST(CRijndaelTest, WrongSizeFailsBeforeTouchingTheChain) {
  CRijndael engine = Engine(Sequence(16), 16, IMethod::CBC);
  char buffer[32] = {};
  // 24 is a valid block size but no multiple of this engine's 16, and a length of 0 is refused as
  // well.
  EXPECT_EQ(ThrownMessage([&] { engine.Encrypt(buffer, buffer, 24); }), "Illegal Block Size!");
  EXPECT_EQ(ThrownMessage([&] { engine.Decrypt(buffer, buffer, 0); }), "Illegal Block Size!");
  // Serves as the reference: had either failed call moved the chain, the first block from engine
  // would differ from the one made here.
  CRijndael fresh = Engine(Sequence(16), 16, IMethod::CBC);
  char a[16], b[16];
  const std::vector<char> plain = Sequence(16);
  engine.Encrypt(plain.data(), a, 16);
  fresh.Encrypt(plain.data(), b, 16);
  EXPECT_EQ(ToHex(a, 16), ToHex(b, 16));
}

TEST(CRijndaelTest, PadFillsToTheBlockByPaddingMode) {
  // In PKCS7 mode the filler is the number of bytes added: from 20 up to 32 that is 12.
  const struct {
    int padding;
    char filler;
  } cases[] = {{IMethod::ZEROES, 0}, {IMethod::BLANKS, ' '}, {IMethod::PKCS7, 12}};
  for (const auto& c : cases) {
    CRijndael engine = Engine(Sequence(16), 16, IMethod::ECB, c.padding);
    std::vector<char> buffer(48, '?');
    EXPECT_EQ(engine.Pad(buffer.data(), 20), 32);
    EXPECT_EQ(std::vector<char>(buffer.begin() + 20, buffer.begin() + 32),
              std::vector<char>(12, c.filler));
    // The untouched "?" shows that Pad stops at the block boundary.
    EXPECT_EQ(buffer[32], '?');
    // A length that already fits gains no extra block, in PKCS7 mode either, so padded data does
    // not always end in a filler byte.
    EXPECT_EQ(engine.Pad(buffer.data(), 32), 32);
    EXPECT_EQ(buffer[32], '?');
  }
}

// The signature text's constant is file format: these values pin it.
TEST(CRijndaelTest, SignatureIsPinnedAndDependsOnSizesOnlyForFullKeys) {
  // Eight characters followed by 24 zeros: a key of full length whose text is short. Its signature
  // is the same for block sizes 16 and 32.
  std::vector<char> shortKey(32, 0);
  std::memcpy(shortKey.data(), "password", 8);
  const std::string fullText = "0123456789abcdef0123456789abcdef";
  const std::vector<char> fullKey(fullText.begin(), fullText.end());
  char signature[32];

  CRijndael engine = Engine(shortKey, 16);
  engine.Signature(signature);
  EXPECT_EQ(ToHex(signature, 32),
            "25b4b6878a6810f5b5e8b0817e99fc981f34462cfb146498494d144702c8b1bb");
  Engine(shortKey, 32).Signature(signature);
  EXPECT_EQ(ToHex(signature, 32),
            "25b4b6878a6810f5b5e8b0817e99fc981f34462cfb146498494d144702c8b1bb");

  Engine(fullKey, 32).Signature(signature);
  EXPECT_EQ(ToHex(signature, 32),
            "cf6a7c7bef141df2251e0be5bcb3d4457e2b27ae459d3b5c5869240d7a6335f5");
  char other[32];
  // This key has no zero byte in its 32, and now the block size does change the signature.
  Engine(fullKey, 16).Signature(other);
  EXPECT_NE(ToHex(signature, 32), ToHex(other, 32));
}

class CRijndaelFileTest : public ::testing::Test {
 protected:
  // Puts each name inside the test's own folder and returns a string, the form that also appears
  // in the engine's error messages.
  std::string Path(const char* name) const { return (m_root.path() / name).string(); }
  tamber::test::TestRoot m_root;
};

TEST_F(CRijndaelFileTest, RoundTripKeepsThePadding) {
  CRijndael engine = Engine(Sequence(24), 24, IMethod::CBC);
  const std::vector<char> data = test::Pattern(1000);  // two full portions and a padded rest
  test::WriteFile(Path("plain"), data);
  engine.EncryptFile(Path("plain"), Path("cipher"));
  // With blocks of 24, 1000 bytes round up to 42 blocks, or 1008 bytes, and the encrypted file
  // holds 32 bytes more than that.
  EXPECT_EQ(std::filesystem::file_size(Path("cipher")), 32u + 1008u);
  engine.DecryptFile(Path("cipher"), Path("back"));
  std::vector<char> expected = data;
  // The original length is not restored: the decrypted file keeps the 8 zeros that filled the last
  // block.
  expected.resize(1008, 0);
  EXPECT_EQ(test::ReadFile(Path("back")), expected);
}

TEST_F(CRijndaelFileTest, RefusesSamePathForeignFileAndMissingInput) {
  CRijndael engine = Engine(Sequence(16), 16);
  test::WriteFile(Path("plain"), test::Pattern(100));
  // Reading and writing one path would destroy the input, so equal names are refused before any
  // work is done.
  EXPECT_EQ(ThrownMessage([&] { engine.EncryptFile(Path("plain"), Path("plain")); }),
            "FileCrypt ERROR: The same File for Input and Output " + Path("plain") + "!");
  EXPECT_EQ(ThrownMessage([&] { engine.DecryptFile(Path("plain"), Path("out")); }),
            "FileCrypt ERROR: File " + Path("plain") + " cannot be Correctly Decrypted!");
  // A refused decryption must not leave an output file, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
  EXPECT_EQ(ThrownMessage([&] { engine.EncryptFile(Path("missing"), Path("out")); }),
            "FileCrypt ERROR: Cannot open File " + Path("missing") + "!");
}

// A freed engine leaves no key bytes behind: neither the key nor the round keys made from it.
TEST(CRijndaelTest, DestroyedEngineLeavesNoKeyMaterial) {
  // The bytes have to stay readable after the destructor call, so the engine is built in a local
  // array instead of being an ordinary object.
  alignas(CRijndael) unsigned char storage[sizeof(CRijndael)];
  const std::vector<char> key(32, 'K');
  auto* engine = new (storage) CRijndael();
  engine->SetupKey(key.data(), 32, kZeroChain, 32, 32, IMethod::ECB, IMethod::ZEROES);
  // The key, and the first round key (which is the key itself), are there while it lives.
  ASSERT_TRUE(test::HasRun(storage, sizeof storage, 'K', 32));
  engine->~CRijndael();
  // Searches for a run of only 4, so a single leftover word of the key is enough to fail.
  EXPECT_FALSE(test::HasRun(storage, sizeof storage, 'K', 4));
}

}  // namespace
}  // namespace bw
