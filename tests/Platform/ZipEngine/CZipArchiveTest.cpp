#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/ZipEngine/CZipArchive.h"
#include "tests/Platform/ZipEngine/ZipTestSupport.h"
#include "tests/Support/TestRoot.h"

namespace fs = std::filesystem;
using ziptest::ExtractContainer;
using ziptest::MakeContainer;
using ziptest::RandomBytes;

namespace {

CString Path16(const fs::path& path) { return platform::FromFsPath(path); }

void WriteFile(const fs::path& path, const std::vector<BYTE>& data) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::vector<BYTE> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int CauseOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const CZipException& e) {
    return e.m_iCause;
  }
  return CZipException::noError;
}

struct RoundTripCase {
  const char* label;
  size_t size;
  const char16_t* password;
  bool expectEncrypted;
  WORD expectMethod;  // 0 stored, 8 deflated
};

class ZipRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Memory and disk containers give back exactly what went in, encrypted when a password was set
// (empty files never are), deflated unless tiny.
TEST_P(ZipRoundTrip, MemoryAndDiskGiveBackTheSameBytes) {
  const RoundTripCase& c = GetParam();
  const std::vector<BYTE> data = RandomBytes(c.size);

  std::vector<BYTE> container = MakeContainer(data, c.password);
  ASSERT_FALSE(container.empty());
  EXPECT_EQ(ExtractContainer(container, c.password), data);

  tamber::test::TestRoot root;
  const fs::path source = root.path() / "msg.tmp";
  const fs::path zipPath = root.path() / "container.zip";
  WriteFile(source, data);
  {
    CZipArchive zip;
    ASSERT_TRUE(zip.Open(Path16(zipPath), CZipArchive::zipCreate, 0));
    if (c.password) {
      zip.SetPassword(c.password);
      zip.SetEncryptionMethod(3);
    }
    ASSERT_TRUE(zip.AddNewFile(Path16(source), u"ABC.msg", -1, 7, 65536));
    zip.Close(0, false);
  }
  CZipArchive zip;
  ASSERT_TRUE(zip.Open(Path16(zipPath), CZipArchive::zipOpen, 0));
  if (c.password) zip.SetPassword(c.password);
  const CZipFileHeader* info = zip.GetFileInfo(0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetFileName(true), CString(u"ABC.msg"));
  EXPECT_EQ(info->IsEncrypted(), c.expectEncrypted);
  if (c.expectEncrypted) {
    EXPECT_EQ(info->GetEncryptionMethod(), CZipArchive::encWinZipAes256);
  }
  EXPECT_EQ(info->GetCompressionMethod(), c.expectMethod);
  EXPECT_EQ(zip.GetFileInfo(1), nullptr);
  EXPECT_TRUE(zip.TestFile(0, 65536));
  ASSERT_TRUE(zip.ExtractFile(0, Path16(root.path() / "out"), true, u"renamed.msg", 65536));
  zip.Close(0, false);
  EXPECT_EQ(ReadFile(root.path() / "out" / "renamed.msg"), data);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZipRoundTrip,
    ::testing::Values(RoundTripCase{"plain", 20000, nullptr, false, 8},
                      RoundTripCase{"aes", 20000, u"archive key \u00e9", true, 8},
                      RoundTripCase{"tinyStored", 5, u"k", true, 0},
                      RoundTripCase{"emptyUnencrypted", 0, u"k", false, 0},
                      RoundTripCase{"fiveMegabytes", 5 * 1024 * 1024, u"k", true, 8}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ZipPassword, WrongOrMissingPasswordIsCause112) {
  const std::vector<BYTE> data = RandomBytes(3000);
  std::vector<BYTE> container = MakeContainer(data, u"right");
  for (const char16_t* password : {static_cast<const char16_t*>(nullptr), u"", u"wrong"}) {
    SCOPED_TRACE(password ? "set" : "none");
    EXPECT_EQ(CauseOf([&] { ExtractContainer(container, password); }), CZipException::badPassword);
    CZipMemFile in(container.data(), static_cast<UINT>(container.size()), 0);
    CZipArchive zip;
    zip.Open(in, CZipArchive::zipOpen);
    zip.SetPassword(password);
    EXPECT_EQ(CauseOf([&] { zip.TestFile(0, 65536); }), CZipException::badPassword);
    zip.Close(0, false);
  }
}

// Many wrong passwords: about one in 65536 passes the 16-bit check at open; every one of them
// must still fail, on the authentication code.
TEST(ZipPassword, EveryWrongPasswordFailsEvenPastTheQuickCheck) {
  std::vector<BYTE> container = MakeContainer(RandomBytes(64), u"right");
  for (int i = 0; i < 2000; ++i) {
    const CString password = CString(u"guess") + CString(platform::Utf8ToUtf16(std::to_string(i)));
    CZipMemFile in(container.data(), static_cast<UINT>(container.size()), 0);
    CZipArchive zip;
    zip.Open(in, CZipArchive::zipOpen);
    zip.SetPassword(password);
    ASSERT_EQ(CauseOf([&] { zip.TestFile(0, 65536); }), CZipException::badPassword) << i;
  }
}

// A flipped byte in the entry's data: the test fails and the extraction throws, leaving the
// memory file and any existing target file as they were.
TEST(ZipDamage, FlippedByteFailsTestAndExtraction) {
  for (const char16_t* password : {static_cast<const char16_t*>(nullptr), u"key"}) {
    SCOPED_TRACE(password ? "encrypted" : "plain");
    std::vector<BYTE> container = MakeContainer(RandomBytes(4000), password);
    // Local header (30 bytes) + name (12) + extra field, then the data; flip one in its middle.
    const size_t extra = container[28] | (container[29] << 8);
    container[30 + 12 + extra + 1000] ^= 0x01;

    CZipMemFile in(container.data(), static_cast<UINT>(container.size()), 0);
    CZipArchive zip;
    zip.Open(in, CZipArchive::zipOpen);
    zip.SetPassword(password);
    bool tested = true;
    const int testCause = CauseOf([&] { tested = zip.TestFile(0, 65536); });
    EXPECT_TRUE(testCause != CZipException::noError || !tested);

    CZipMemFile out(1024);
    const BYTE before[3] = {1, 2, 3};
    out.Write(before, 3);
    EXPECT_NE(CauseOf([&] { zip.ExtractFile(0, out, true, 65536); }), CZipException::noError);
    EXPECT_EQ(out.GetLength(), 3u);
    EXPECT_EQ(out.GetPosition(), 3u);

    tamber::test::TestRoot root;
    WriteFile(root.path() / "target", {9});
    EXPECT_NE(CauseOf([&] { zip.ExtractFile(0, Path16(root.path()), true, u"target", 65536); }),
              CZipException::noError);
    EXPECT_EQ(ReadFile(root.path() / "target"), std::vector<BYTE>{9});
    EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1);
    zip.Close(0, false);
  }
}

// Where a one-entry container's central directory starts.
size_t CentralDirectoryOffset(const std::vector<BYTE>& container) {
  for (size_t at = 0; at + 4 <= container.size(); ++at)
    if (container[at] == 0x50 && container[at + 1] == 0x4b && container[at + 2] == 1 &&
        container[at + 3] == 2)
      return at;
  return container.size();
}

void Put32(std::vector<BYTE>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<BYTE>(value >> (8 * i));
}

// An entry whose headers give it a smaller size than its data inflates to is damaged: no reader
// gets more than the size, so a small container cannot make one hold gigabytes.
TEST(ZipDamage, AnEntryInflatingBeyondItsSizeIsRefused) {
  std::vector<BYTE> container = MakeContainer(std::vector<BYTE>(1u << 20, 0), nullptr);
  Put32(container, 22, 1000);                                      // the local header's size
  Put32(container, CentralDirectoryOffset(container) + 24, 1000);  // the central directory's
  CZipMemFile in(container.data(), static_cast<UINT>(container.size()), 0);
  CZipArchive zip;
  zip.Open(in, CZipArchive::zipOpen);
  ASSERT_EQ(zip.GetFileInfo(0)->GetUncomprSize(), 1000u);
  CZipMemFile out(1024);
  EXPECT_EQ(CauseOf([&] { zip.ExtractFile(0, out, true, 65536); }), CZipException::badCrc);
  EXPECT_EQ(out.GetLength(), 0u);
  zip.Close(CZipArchive::afAbort);
}

// A one-entry AES container made with |level|, as the capture makes them.
std::vector<BYTE> AesContainer(const std::vector<BYTE>& data, int level) {
  CZipMemFile out;
  CZipArchive zip;
  zip.Open(out, CZipArchive::zipCreate);
  zip.SetPassword(u"key");
  zip.SetEncryptionMethod(3);
  CZipMemFile in(const_cast<BYTE*>(data.data()), static_cast<UINT>(data.size()), 0);
  EXPECT_TRUE(zip.AddNewFile(in, u"a.msg", level, 7, 65536));
  zip.Close();
  const auto length = static_cast<size_t>(out.GetLength());
  BYTE* buffer = out.Detach();
  std::vector<BYTE> container(buffer, buffer + length);
  std::free(buffer);
  return container;
}

struct AlteredAesCase {
  const char* label;
  size_t size;
  int level;
  // Changes the container; |data| is what went in.
  void (*alter)(std::vector<BYTE>& container, const std::vector<BYTE>& data);
};

class ZipAlteredAes : public ::testing::TestWithParam<AlteredAesCase> {};

// An AES entry is handed out only when its authentication code matches: a damaged code, or data
// altered under the encryption with its CRC made anew to match (the CRC is no seal), is refused
// as a wrong password would be, by extraction and by the test alike.
TEST_P(ZipAlteredAes, IsRefusedByExtractionAndTest) {
  const AlteredAesCase& c = GetParam();
  const std::vector<BYTE> data = RandomBytes(c.size);
  std::vector<BYTE> container = AesContainer(data, c.level);
  ASSERT_EQ(ExtractContainer(container, u"key"), data);
  c.alter(container, data);

  CZipMemFile in(container.data(), static_cast<UINT>(container.size()), 0);
  CZipArchive zip;
  zip.Open(in, CZipArchive::zipOpen);
  zip.SetPassword(u"key");
  CZipMemFile out(1024);
  EXPECT_EQ(CauseOf([&] { zip.ExtractFile(0, out, true, 65536); }), CZipException::badPassword);
  EXPECT_EQ(out.GetLength(), 0u);
  EXPECT_EQ(CauseOf([&] { zip.TestFile(0, 65536); }), CZipException::badPassword);
  zip.Close(CZipArchive::afAbort);
}

// The code is the last 10 bytes of the entry's data, just before the central directory.
void FlipLastCodeByte(std::vector<BYTE>& container, const std::vector<BYTE>&) {
  container[CentralDirectoryOffset(container) - 1] ^= 0x01;
}

void FlipFirstCodeByte(std::vector<BYTE>& container, const std::vector<BYTE>&) {
  container[CentralDirectoryOffset(container) - 10] ^= 0x80;
}

// Under AES-CTR a flipped bit of the encrypted data flips the same bit of what was encrypted;
// where the message lies there as it is, that flips a bit of the message, and the CRC of the
// message so changed goes into both headers. |messageAt|: where the message starts in the data.
void FlipMessageBitAndRemakeCrc(std::vector<BYTE>& container, const std::vector<BYTE>& data,
                                size_t messageAt) {
  const size_t nameAndExtra =
      (container[26] | (container[27] << 8)) + (container[28] | (container[29] << 8));
  const size_t flipped = 600;
  const size_t dataStart = 30 + nameAndExtra + 16 + 2;  // salt and password check first
  container[dataStart + messageAt + flipped] ^= 0x04;
  std::vector<BYTE> altered = data;
  altered[flipped] ^= 0x04;
  const auto crc =
      static_cast<uint32_t>(crc32(0, altered.data(), static_cast<uInt>(altered.size())));
  Put32(container, 14, crc);
  Put32(container, CentralDirectoryOffset(container) + 16, crc);
}

void FlipStoredMessageBit(std::vector<BYTE>& container, const std::vector<BYTE>& data) {
  FlipMessageBitAndRemakeCrc(container, data, 0);
}

// Deflate keeps random bytes as they are in one stored block after a 5-byte block header.
void FlipDeflatedMessageBit(std::vector<BYTE>& container, const std::vector<BYTE>& data) {
  const size_t compressed = container[18] | (container[19] << 8);
  ASSERT_EQ(compressed, 16 + 2 + 5 + data.size() + 10) << "not one stored deflate block";
  FlipMessageBitAndRemakeCrc(container, data, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZipAlteredAes,
    ::testing::Values(AlteredAesCase{"lastCodeByte", 20000, -1, FlipLastCodeByte},
                      AlteredAesCase{"firstCodeByte", 20000, -1, FlipFirstCodeByte},
                      AlteredAesCase{"codeOfATinyEntry", 5, -1, FlipLastCodeByte},
                      AlteredAesCase{"storedMessageWithCrcRemade", 1000, 0, FlipStoredMessageBit},
                      AlteredAesCase{"deflatedMessageWithCrcRemade", 1000, -1,
                                     FlipDeflatedMessageBit}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ZipErrors, OpenFailuresThrowAndCloseAfterAThrowAbandonsQuietly) {
  tamber::test::TestRoot root;
  CZipArchive zip;
  EXPECT_EQ(CauseOf([&] { zip.Open(Path16(root.path() / "missing.zip"), 0, 0); }),
            CZipException::fileError);
  std::vector<BYTE> garbage = RandomBytes(500);
  CZipMemFile in(garbage.data(), static_cast<UINT>(garbage.size()), 0);
  EXPECT_EQ(CauseOf([&] { zip.Open(in, CZipArchive::zipOpen); }), CZipException::badZipFile);

  // A created archive on which a call threw is not written by Close(0).
  const fs::path zipPath = root.path() / "new.zip";
  ASSERT_TRUE(zip.Open(Path16(zipPath), CZipArchive::zipCreate, 0));
  CZipMemFile data(1024);
  data.Write("hello world, hello world", 24);
  ASSERT_TRUE(zip.AddNewFile(data, u"a.txt"));
  EXPECT_NE(CauseOf([&] { zip.TestFile(0, 65536); }), CZipException::noError);
  EXPECT_NO_THROW(zip.Close(0, false));
  EXPECT_FALSE(fs::exists(zipPath));
  EXPECT_FALSE(zip.AddNewFile(data, u"b.txt"));  // closed
  // An unreadable source is "not added", and the archive stays usable.
  ASSERT_TRUE(zip.Open(Path16(zipPath), CZipArchive::zipCreate, 0));
  EXPECT_FALSE(zip.AddNewFile(Path16(root.path() / "absent.msg"), u"x.msg"));
  EXPECT_TRUE(zip.AddNewFile(data, u"a.txt"));
  zip.Close(0, false);
  EXPECT_TRUE(fs::exists(zipPath));
}

// A container made elsewhere (by libzip itself here) whose one entry is called |name|, encrypted
// with |encryption| under the password "key".
std::vector<BYTE> ForeignContainer(const char* name, const std::vector<BYTE>& data,
                                   zip_uint16_t encryption = ZIP_EM_NONE) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  zip_source_t* entry = zip_source_buffer(archive, data.data(), data.size(), 0);
  const zip_int64_t index = zip_file_add(archive, name, entry, ZIP_FL_ENC_UTF_8);
  if (encryption != ZIP_EM_NONE)
    zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), encryption, "key");
  zip_close(archive);
  std::vector<BYTE> bytes;
  zip_stat_t stat;
  if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
    bytes.resize(stat.size);
    zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

TEST(ZipErrors, EntryNamesNeverLeaveTheTargetFolder) {
  tamber::test::TestRoot root;
  const std::vector<BYTE> data = RandomBytes(100);
  struct Case {
    const char16_t* name;
    bool safe;
  };
  for (const Case& c :
       {Case{u"..\\escape.txt", false}, Case{u"../escape.txt", false},
        Case{u"a/../../escape.txt", false}, Case{u"/tmp/escape.txt", false},
        Case{u"\\escape.txt", false}, Case{u"a\\b..c.txt", true}, Case{u"..name.txt", true}}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.name));
    // Writing refuses what extracting would refuse.
    CZipMemFile out;
    CZipArchive writer;
    writer.Open(out, CZipArchive::zipCreate);
    CZipMemFile in(const_cast<BYTE*>(data.data()), static_cast<UINT>(data.size()), 0);
    EXPECT_EQ(writer.AddNewFile(in, c.name), c.safe);
    writer.Close(CZipArchive::afAbort);

    // Another program's container with that name does not extract outside the folder.
    std::string name = platform::Utf16ToUtf8(c.name);
    std::replace(name.begin(), name.end(), '\\', '/');
    std::vector<BYTE> container = ForeignContainer(name.c_str(), data);
    ASSERT_FALSE(container.empty());
    CZipMemFile source(container.data(), static_cast<UINT>(container.size()), 0);
    CZipArchive zip;
    zip.Open(source, CZipArchive::zipOpen);
    const fs::path inner = root.path() / "inner";
    fs::create_directories(inner);
    EXPECT_EQ(CauseOf([&] { zip.ExtractFile(0, Path16(inner), true); }),
              c.safe ? CZipException::noError : CZipException::badZipFile);
    EXPECT_FALSE(fs::exists(root.path() / "escape.txt"));
    // A name chosen by the caller is the caller's business.
    EXPECT_TRUE(zip.ExtractFile(0, Path16(inner), true, u"ok.txt"));
    zip.Close(0, false);
    fs::remove_all(inner);
  }
}

// Only WinZip AES entries are read encrypted: an entry under the traditional ZIP encryption (no
// authentication code), or marked with an encryption nobody knows, is not supported, whatever
// the password, and leaves nothing behind.
TEST(ZipErrors, EntriesEncryptedOtherwiseThanWithAesAreNotSupported) {
  const std::vector<BYTE> data = RandomBytes(3000);
  struct Case {
    const char* label;
    std::vector<BYTE> container;
  };
  std::vector<BYTE> unknown = ForeignContainer("a.msg", data);
  // Encrypted, with strong encryption: the general-purpose flags of the central directory.
  unknown[CentralDirectoryOffset(unknown) + 8] = 0x41;
  for (const Case& c : {Case{"traditional", ForeignContainer("a.msg", data, ZIP_EM_TRAD_PKWARE)},
                        Case{"unknown", unknown}}) {
    SCOPED_TRACE(c.label);
    ASSERT_FALSE(c.container.empty());
    std::vector<BYTE> container = c.container;
    CZipMemFile in(container.data(), static_cast<UINT>(container.size()), 0);
    CZipArchive zip;
    zip.Open(in, CZipArchive::zipOpen);
    zip.SetPassword(u"key");
    ASSERT_TRUE(zip.GetFileInfo(0)->IsEncrypted());
    CZipMemFile out(1024);
    EXPECT_EQ(CauseOf([&] { zip.ExtractFile(0, out, true, 65536); }), CZipException::notSupported);
    EXPECT_EQ(out.GetLength(), 0u);
    EXPECT_EQ(CauseOf([&] { zip.TestFile(0, 65536); }), CZipException::notSupported);
    zip.Close(CZipArchive::afAbort);
  }
}

// New containers on disk are the owner's alone, and one abandoned before its commit leaves no
// file behind.
TEST(ZipFiles, NewArchiveFilesAreTheOwnersAloneAndAbandonedOnesLeaveNothing) {
  tamber::test::TestRoot root;
  const fs::path path = root.path() / "new.zip";
  CZipMemFile data(1024);
  data.Write("hello world, hello world", 24);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "new" : "replaced");
    CZipArchive zip;
    ASSERT_TRUE(zip.Open(Path16(path), CZipArchive::zipCreate, 0));
    ASSERT_TRUE(zip.AddNewFile(data, u"a.txt"));
    zip.Close();
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  }
  const fs::path abandoned = root.path() / "abandoned.zip";
  for (int afterException : {CZipArchive::afAbort, CZipArchive::afAfterException}) {
    CZipArchive zip;
    ASSERT_TRUE(zip.Open(Path16(abandoned), CZipArchive::zipCreate, 0));
    ASSERT_TRUE(zip.AddNewFile(data, u"a.txt"));
    zip.Close(afterException);
    EXPECT_FALSE(fs::exists(abandoned));
  }
}

}  // namespace
