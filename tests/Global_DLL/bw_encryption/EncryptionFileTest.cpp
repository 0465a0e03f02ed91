/*
 * Runs file encryption and decryption on real files in the fixture's folder and compares return
 * codes, bytes and the names left behind. Most tests use the C functions, which take the password
 * with each call; some use the file namespace, whose engine keeps password and strength from one
 * call to the next and so must be initialized first. An encrypted file is a 64-byte header
 * followed by the body, padded to a multiple of the strength. A result of 0 is success, and
 * failures are Windows error codes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Global_DLL/bw_encryption/src/EncryptionFile.h"
#include "Global_DLL/bw_encryption/src/bwenc.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/WinError.h"
#include "tests/Global_DLL/bw_encryption/TestBytes.h"
#include "tests/Support/TestRoot.h"
#include "tests/Support/Unprivileged.h"

namespace bw {
namespace {

namespace fs = std::filesystem;
namespace file = encryption::file;

// Each test gets a new fixture, so files and m_plain never carry over. The file engine's password
// and strength live outside it, which is why tests that call the engine directly initialize it
// themselves.
class EncryptionFileTest : public ::testing::Test {
 protected:
  fs::path Path(const std::string& name) const { return m_root.path() / name; }
  std::u16string U(const std::string& name) const {
    return platform::Utf8ToUtf16(Path(name).string());
  }
  // Keeps the written bytes in m_plain for comparison after decryption. Another call replaces
  // them, so compare before making the next source.
  fs::path Source(std::size_t size, const std::string& name = "plain") {
    m_plain = test::Pattern(size);
    test::WriteFile(Path(name), m_plain);
    return Path(name);
  }
  int Encrypt(const std::string& from, const std::string& to, int strength = 16,
              const char16_t* password = u"secret") {
    return bwenc_file_encrypt(U(from).c_str(), U(to).c_str(), strength, password);
  }
  int Decrypt(const std::string& from, const std::string& to,
              const char16_t* password = u"secret") {
    return bwenc_file_decrypt(U(from).c_str(), U(to).c_str(), password);
  }
  int Check(const std::string& name, const char16_t* password = u"secret") {
    return bwenc_file_check_password(U(name).c_str(), password);
  }
  // The names in the test folder: nothing half-written or temporary may stay behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_root.path()))
      names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, and the tests compare with sorted lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  tamber::test::TestRoot m_root;
  std::vector<char> m_plain;
};

TEST_F(EncryptionFileTest, EncryptedFileHasHeaderAndPaddedBodyAndDecryptsBack) {
  // The expected size is 64 plus the plain size rounded up to a multiple of the strength: 100
  // bytes at 24 become 120. 57600 divides evenly by 16, 24 and 32, so it gets no padding, while
  // 57601 at 32 grows by a whole 32 bytes.
  const struct {
    std::size_t size;
    int strength;
    std::uintmax_t encryptedSize;
  } cases[] = {
      {1, 16, 64 + 16},
      {100, 24, 64 + 120},
      {57600, 32, 64 + 57600},
      {57601, 32, 64 + 57600 + 32},
      {2 * 57600 + 5, 24, 64 + 2 * 57600 + 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes at " + std::to_string(c.strength));
    Source(c.size);
    ASSERT_EQ(Encrypt("plain", "enc", c.strength), 0);
    const std::vector<char> encrypted = test::ReadFile(Path("enc"));
    ASSERT_EQ(encrypted.size(), c.encryptedSize);
    EXPECT_EQ(std::string(encrypted.data(), 4), "TENC");
    EXPECT_EQ(test::ToHex(encrypted.data() + 4, 3), "000000");
    // Byte 7 stores the strength as 0, 1 or 2, for example (24 - 16) / 8 = 1.
    EXPECT_EQ(encrypted[7], (c.strength - 16) / 8);
    std::uint64_t size = 0;
    // Bytes 8 to 15 hold the unpadded size, lowest byte first, so the loop starts at the highest.
    // 57601 is 0xE101: byte 9 gives 0xE1, then byte 8 makes it 0xE101. Without the cast, 0xE1
    // would sign-extend where char is signed.
    for (int i = 7; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(encrypted[8 + i]);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(Check("enc"), 0);
    // The header's strength takes over from the one decryption starts with.
    ASSERT_EQ(Decrypt("enc", "back"), 0);
    EXPECT_EQ(test::ReadFile(Path("back")), m_plain);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"back", "enc", "plain"}));
}

TEST_F(EncryptionFileTest, ErrorsAreReportedWithoutLeavingATarget) {
  Source(1000);
  ASSERT_EQ(Encrypt("plain", "enc", 32), 0);
  const std::vector<char> encrypted = test::ReadFile(Path("enc"));
  // Writes the first |length| bytes of the good file, then |extra|. The length must not exceed the
  // good file's 1088 bytes: a 64-byte header and 1000 bytes padded to 1024.
  auto variant = [&](const std::string& name, std::size_t length, std::vector<char> extra = {}) {
    std::vector<char> bytes(encrypted.begin(), encrypted.begin() + length);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    test::WriteFile(Path(name), bytes);
  };
  variant("empty", 0);
  variant("short1", 1);
  variant("short63", 63);
  // Leaves 992 body bytes, fewer than the 1000 the header records.
  variant("truncated", encrypted.size() - 32);
  variant("headeronly", 64);
  variant("longer", encrypted.size(), std::vector<char>(32, 0));
  // Byte 6 is the last of the three zero bytes between the TENC mark and the strength.
  std::vector<char> badByte6 = encrypted;
  badByte6[6] = 1;
  test::WriteFile(Path("badbyte6"), badByte6);
  const std::u16string tooLong(33, u'x');

  // The calls are stored here and run in the loop below, so they need the files made above. An
  // empty file has its own result, not encrypted, while 1 to 63 bytes are an incomplete header and
  // count as invalid data.
  const struct {
    const char* what;
    std::function<int()> call;
    int result;
  } cases[] = {
      {"wrong password", [&] { return Decrypt("enc", "out", u"Secret"); }, ERROR_INVALID_PASSWORD},
      {"wrong password check", [&] { return Check("enc", u"Secret"); }, ERROR_INVALID_PASSWORD},
      {"strength 20", [&] { return Encrypt("plain", "out", 20); }, ERROR_INVALID_PARAMETER},
      {"encrypt too long", [&] { return Encrypt("plain", "out", 16, tooLong.c_str()); },
       ERROR_INVALID_PARAMETER},
      {"decrypt too long", [&] { return Decrypt("enc", "out", tooLong.c_str()); },
       ERROR_INVALID_PARAMETER},
      {"check too long", [&] { return Check("enc", tooLong.c_str()); }, ERROR_INVALID_PARAMETER},
      {"null password", [&] { return Encrypt("plain", "out", 16, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"encrypt empty", [&] { return Encrypt("empty", "out"); }, ERROR_FILE_NOT_ENCRYPTED},
      {"decrypt empty", [&] { return Decrypt("empty", "out"); }, ERROR_FILE_NOT_ENCRYPTED},
      {"check empty", [&] { return Check("empty"); }, ERROR_FILE_NOT_ENCRYPTED},
      {"decrypt 1 byte", [&] { return Decrypt("short1", "out"); }, ERROR_INVALID_DATA},
      {"decrypt 63 bytes", [&] { return Decrypt("short63", "out"); }, ERROR_INVALID_DATA},
      {"check 63 bytes", [&] { return Check("short63"); }, ERROR_INVALID_DATA},
      {"byte 6 set", [&] { return Decrypt("badbyte6", "out"); }, ERROR_INVALID_DATA},
      {"truncated body", [&] { return Decrypt("truncated", "out"); }, ERROR_INVALID_DATA},
      {"header only", [&] { return Decrypt("headeronly", "out"); }, ERROR_INVALID_DATA},
      {"body too long", [&] { return Decrypt("longer", "out"); }, ERROR_INVALID_DATA},
      {"missing source", [&] { return Encrypt("missing", "out"); }, ERROR_FILE_NOT_FOUND},
      {"missing folder", [&] { return Encrypt("plain", "nofolder/out"); }, ERROR_FILE_NOT_FOUND},
      {"folder as source", [&] { return Encrypt(".", "out"); }, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_FALSE(fs::exists(Path("out"))) << c.what;
  }
  EXPECT_EQ(Names().size(), 9u);  // the files made above and no temporary left over
}

// The engine keys only from as many password bytes as the strength: a longer password would open
// every file whose password shares those first bytes, so it is refused (87) at every strength.
TEST_F(EncryptionFileTest, PasswordLongerThanTheStrengthIsRefused) {
  Source(100);
  const std::u16string sixteen(16, u'k'), seventeen = sixteen + u"x";
  const std::u16string twentyFour(24, u'k'), twentyFive = twentyFour + u"x";
  const std::u16string thirtyTwo(32, u'k'), thirtyThree = thirtyTwo + u"x";
  // The references are bound to the strings above, which must outlive the table.
  const struct {
    int strength;
    const std::u16string& fits;
    const std::u16string& tooLong;
  } cases[] = {
      {16, sixteen, seventeen}, {24, twentyFour, twentyFive}, {32, thirtyTwo, thirtyThree}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strength);
    EXPECT_EQ(Encrypt("plain", "enc", c.strength, c.tooLong.c_str()), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(fs::exists(Path("enc")));
    ASSERT_EQ(Encrypt("plain", "enc", c.strength, c.fits.c_str()), 0);
    // The longer password shares every byte the key is made from: still not this password.
    EXPECT_EQ(Check("enc", c.tooLong.c_str()), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Decrypt("enc", "back", c.tooLong.c_str()), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(fs::exists(Path("back")));
    // A password that fits a greater strength than the file's is refused the same way.
    if (c.strength < 32) {
      // The engine starts at 32, where 17 or 25 characters fit, so the refusal can only come once
      // decrypt has read the file's smaller strength. A file of strength 32 has no greater
      // strength to start from.
      ASSERT_EQ(file::initialize_encryption(32, c.tooLong), 0);
      EXPECT_EQ(file::decrypt(U("enc").c_str(), U("back").c_str()), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(Check("enc", c.fits.c_str()), 0);
    ASSERT_EQ(Decrypt("enc", "back", c.fits.c_str()), 0);
    EXPECT_EQ(test::ReadFile(Path("back")), m_plain);
    // Left in place, these files would make the next round's checks for a missing target fail.
    fs::remove(Path("enc"));
    fs::remove(Path("back"));
  }
  // The file engine at 16 refuses a new password that does not fit before encrypting with it.
  ASSERT_EQ(file::initialize_encryption(16, u"short"), 0);
  ASSERT_EQ(file::password(seventeen), 0);  // it may still be meant for a file of strength 32
  EXPECT_EQ(file::encrypt(U("plain").c_str(), U("enc").c_str()), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(fs::exists(Path("enc")));
}

// Only 0, 1 and 2 are strengths of the format: any other strength byte is no header of ours,
// whatever set-up the engine had before.
TEST_F(EncryptionFileTest, UndefinedStrengthByteIsNotAHeader) {
  Source(100);
  ASSERT_EQ(Encrypt("plain", "enc", 16), 0);
  std::vector<char> encrypted = test::ReadFile(Path("enc"));
  // 0x80 and 0xFF are negative in a signed char, so a plain test for more than 2 on such a byte
  // would let them through.
  for (const int strengthByte : {3, 0x80, 0xFF}) {
    SCOPED_TRACE(strengthByte);
    encrypted[7] = static_cast<char>(strengthByte);
    test::WriteFile(Path("odd"), encrypted);
    EXPECT_EQ(Check("odd"), ERROR_INVALID_DATA);
    // Password and body are still the right ones, so byte 7 alone causes the refusal.
    EXPECT_EQ(Decrypt("odd", "back"), ERROR_INVALID_DATA);
    EXPECT_FALSE(fs::exists(Path("back")));
  }
}

TEST_F(EncryptionFileTest, NewPasswordTakesEffectForTheNextEncrypt) {
  Source(500);
  ASSERT_EQ(file::initialize_encryption(24, u"old"), 0);
  // 33 characters exceed even the greatest strength, so no file could take this password and it is
  // refused at once.
  EXPECT_EQ(file::password(std::u16string(33, u'x')), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(file::password(u"new"), 0);
  const std::u16string plain = U("plain"), enc = U("enc");
  ASSERT_EQ(file::encrypt(plain.c_str(), enc.c_str()), 0);
  EXPECT_EQ(test::ReadFile(Path("enc"))[7], 1);  // strength kept
  // Check brings its own password, so these two lines show which one the file was really made
  // with.
  EXPECT_EQ(Check("enc", u"new"), 0);
  EXPECT_EQ(Check("enc", u"old"), ERROR_INVALID_PASSWORD);
}

TEST_F(EncryptionFileTest, ExistingTargetIsReplacedOnlyWhenComplete) {
  Source(70000);
  test::WriteFile(Path("enc"), {'o', 'l', 'd'});
  ASSERT_EQ(Encrypt("plain", "enc"), 0);
  // 70000 is 16 * 4375, so the body has no padding.
  EXPECT_EQ(fs::file_size(Path("enc")), 64u + 70000u);

  // A file-size limit makes the writes fail part-way, as a full disk does.
  test::WriteFile(Path("enc"), {'o', 'l', 'd'});
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // A write beyond the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
  // the write fail with EFBIG instead.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
  // again. 20000 is below both outputs, 70064 bytes encrypted and 70000 decrypted.
  limited.rlim_cur = 20000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const int encryptResult = Encrypt("plain", "enc");
  // Decryption needs a complete encrypted file, so the limit is lifted while "full" is made and
  // set again before decrypting.
  const int decryptResult = [&] {
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(Encrypt("plain", "full"), 0);
    setrlimit(RLIMIT_FSIZE, &limited);
    return Decrypt("full", "back");
  }();
  // Limit and signal handling belong to the whole process, so both are restored before the checks
  // and the tests that follow.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  // The platform's error of the failed write, not success and not a cipher failure.
  EXPECT_EQ(encryptResult, static_cast<int>(platform::ErrnoToWinError(EFBIG)));
  EXPECT_EQ(decryptResult, static_cast<int>(platform::ErrnoToWinError(EFBIG)));
  EXPECT_EQ(test::ReadFile(Path("enc")), (std::vector<char>{'o', 'l', 'd'}));
  // Neither "back" nor a temporary file remains from the failed runs.
  EXPECT_EQ(Names(), (std::vector<std::string>{"enc", "full", "plain"}));
}

TEST_F(EncryptionFileTest, WriteToAFullDiskIsReportedByTheBodyWriter) {
  Source(1000);
  ASSERT_EQ(file::initialize_encryption(16, u"secret"), 0);
  const int source = ::open(Path("plain").c_str(), O_RDONLY);
  // On Linux every write to this device fails with "no space left", so the body writer meets the
  // error without a disk being filled.
  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  EXPECT_FALSE(file::_Encrypt(source, full, 1000));
  ::close(full);
  ::close(source);
}

TEST_F(EncryptionFileTest, TargetInReadOnlyFolderIsRefused) {
  Source(10);
  // Root may create files whatever the permission bits say, so the refusal shows only for an
  // ordinary user.
  tamber::test::AsUnprivilegedUser(m_root.path(), [&] {
    fs::create_directory(Path("locked"));
    // Without write permission nothing can be created in the folder, yet it can still be listed
    // for the check below.
    fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Encrypt("plain", "locked/enc"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::is_empty(Path("locked")));
    // Gives back write access so that the folder can be cleaned up.
    fs::permissions(Path("locked"), fs::perms::owner_all);
  });
}

}  // namespace
}  // namespace bw
