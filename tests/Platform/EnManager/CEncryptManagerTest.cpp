// CEncryptManager: files of the encryption library decrypt in memory, whole and exact; anything
// else is refused without a partial result.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Global_DLL/bw_encryption/src/bwenc.h"
#include "Platform/EnManager/CEncryptManager.h"
#include "tests/Support/TestRoot.h"

namespace {

namespace fs = std::filesystem;

// Widens byte by byte, one UTF-16 unit per char, with no decoding, so the result names the same
// file only while the path is plain ASCII.
std::u16string U16(const fs::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());
}

// The stream is a temporary: it is flushed and closed at the end of the statement, so a caller may
// open the file for reading right away.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

class CEncryptManagerTest : public ::testing::Test {
 protected:
  // Encrypts |plain| with the library at strength 32 and returns the encrypted file.
  fs::path Encrypted(const std::string& plain, const char16_t* password) {
    // Both names are fixed, so a second call in the same test overwrites the files of the first.
    const fs::path source = root.path() / "plain.xml";
    const fs::path target = root.path() / "plain.xml.tenc";
    WriteBytes(source, plain);
    // EXPECT, not ASSERT: gtest's ASSERT macros return without a value and do not compile in a
    // function that returns a path.
    EXPECT_EQ(0, bwenc_file_encrypt(U16(source).c_str(), U16(target).c_str(), 32, password));
    return target;
  }
  tamber::test::TestRoot root;
};

TEST_F(CEncryptManagerTest, DecryptsToThePlainBytesOfEverySize) {
  // Sizes around the block (32) and the library's chunk (57,600) boundaries.
  for (size_t size : {size_t{1}, size_t{31}, size_t{32}, size_t{33}, size_t{57600}, size_t{57601},
                      size_t{120000}}) {
    std::string plain(size, '\0');
    // The 26-letter cycle does not line up with 32-byte blocks: byte 0 is 'a', byte 32 is 'g' (32
    // % 26 = 6). Neighbouring blocks therefore differ, and a swapped or repeated one shows up in
    // the comparison.
    for (size_t i = 0; i < size; ++i) plain[i] = static_cast<char>('a' + i % 26);
    const fs::path file = Encrypted(plain, u"Secret12");
    CEncryptManager manager;
    ASSERT_TRUE(manager.EnablerEncryptionType(32, u"Secret12"));
    std::vector<BYTE> data;
    ASSERT_EQ(0, manager.DecryptFileW(U16(file).c_str(), data)) << size;
    EXPECT_EQ(plain, std::string(data.begin(), data.end())) << size;
  }
}

TEST_F(CEncryptManagerTest, RefusesWhatItCannotDecrypt) {
  const fs::path good = Encrypted("<Config/>", u"Secret12");
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const fs::path cut = root.path() / "cut.tenc";
  WriteBytes(cut, bytes.substr(0, bytes.size() - 5));
  const fs::path plain = root.path() / "plain.tenc";
  WriteBytes(plain, "<Config><AppConfig/></Config>");

  struct Case {
    const char* name;
    fs::path file;
    const char16_t* password;
    int expected;
  } cases[] = {
      {"wrong password", good, u"Secret13", CEncryptManager::kWrongPassword},
      {"body cut short", cut, u"Secret12", CEncryptManager::kNotEncrypted},
      {"plain text", plain, u"Secret12", CEncryptManager::kNotEncrypted},
      {"missing file", root.path() / "none.tenc", u"Secret12", 2},
  };
  for (const Case& c : cases) {
    CEncryptManager manager;
    ASSERT_TRUE(manager.EnablerEncryptionType(32, c.password));
    // Starts out filled, so the check for emptiness below proves that a refusal clears the
    // caller's buffer and does not merely leave it alone.
    std::vector<BYTE> data{1, 2, 3};
    EXPECT_EQ(c.expected, manager.DecryptFileW(U16(c.file).c_str(), data)) << c.name;
    EXPECT_TRUE(data.empty()) << c.name;
  }
}

TEST_F(CEncryptManagerTest, OnlyTypeThirtyTwoWithAPasswordThatFits) {
  CEncryptManager manager;
  EXPECT_FALSE(manager.EnablerEncryptionType(16, u"Secret12"));
  // The strength is the accepted one here; the password, at 33 characters, is the reason for the
  // refusal.
  EXPECT_FALSE(manager.EnablerEncryptionType(32, u"123456789012345678901234567890123"));
  std::vector<BYTE> data;
  // Both attempts above failed, so the manager has no password yet. The file itself is a good one,
  // which leaves the missing set-up as the only cause of the refusal.
  EXPECT_EQ(CEncryptManager::kNotEnabled,
            manager.DecryptFileW(U16(Encrypted("x", u"Secret12")).c_str(), data));
}

}  // namespace
