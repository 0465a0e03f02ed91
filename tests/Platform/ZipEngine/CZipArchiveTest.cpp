#include <gtest/gtest.h>
#include <zip.h>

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

// An entry whose headers give it a smaller size than its data inflates to is damaged: no reader
// gets more than the size, so a small container cannot make one hold gigabytes.
TEST(ZipDamage, AnEntryInflatingBeyondItsSizeIsRefused) {
  std::vector<BYTE> container = MakeContainer(std::vector<BYTE>(1u << 20, 0), nullptr);
  const auto put32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) container[at + i] = static_cast<BYTE>(value >> (8 * i));
  };
  put32(22, 1000);  // the local header's uncompressed size
  for (size_t at = 0; at + 4 <= container.size(); ++at)
    if (container[at] == 0x50 && container[at + 1] == 0x4b && container[at + 2] == 1 &&
        container[at + 3] == 2)
      put32(at + 24, 1000);  // the central directory's
  CZipMemFile in(container.data(), static_cast<UINT>(container.size()), 0);
  CZipArchive zip;
  zip.Open(in, CZipArchive::zipOpen);
  ASSERT_EQ(zip.GetFileInfo(0)->GetUncomprSize(), 1000u);
  CZipMemFile out(1024);
  EXPECT_EQ(CauseOf([&] { zip.ExtractFile(0, out, true, 65536); }), CZipException::badCrc);
  EXPECT_EQ(out.GetLength(), 0u);
  zip.Close(CZipArchive::afAbort);
}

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

// A container made elsewhere (by libzip itself here) whose one entry is called |name|.
std::vector<BYTE> ForeignContainer(const char* name, const std::vector<BYTE>& data) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  zip_source_t* entry = zip_source_buffer(archive, data.data(), data.size(), 0);
  zip_file_add(archive, name, entry, ZIP_FL_ENC_UTF_8);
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
