// Containers made here open with another ZIP tool that speaks WinZip AES, and back. Uses the
// 7-Zip command line when it is installed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Win32/FilePath.h"
#include "Platform/ZipEngine/CZipArchive.h"
#include "tests/Platform/ZipEngine/ZipTestSupport.h"
#include "tests/Support/SevenZip.h"
#include "tests/Support/TestRoot.h"

namespace fs = std::filesystem;

namespace {

using tamber::test::FindSevenZip;
using tamber::test::RunTool;

std::vector<BYTE> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ZipInterop, AesContainersOpenWithSevenZipAndBack) {
  const std::string tool = FindSevenZip();
  if (tool.empty()) GTEST_SKIP() << "7-Zip is not installed";
  tamber::test::TestRoot root;
  const std::vector<BYTE> data = ziptest::RandomBytes(30000);
  {
    std::ofstream(root.path() / "m.msg", std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
  }
  // Ours to 7-Zip.
  const fs::path ours = root.path() / "ours.zip";
  {
    CZipArchive zip;
    zip.Open(platform::FromFsPath(ours), CZipArchive::zipCreate, 0);
    zip.SetPassword(u"Secret-1");
    zip.SetEncryptionMethod(3);
    ASSERT_TRUE(zip.AddNewFile(platform::FromFsPath(root.path() / "m.msg"), u"m.msg"));
    zip.Close(0, false);
  }
  EXPECT_EQ(RunTool({tool, "t", "-pSecret-1", ours.string()}), 0);
  EXPECT_NE(RunTool({tool, "t", "-pwrong", ours.string()}), 0);
  ASSERT_EQ(
      RunTool({tool, "x", "-y", "-pSecret-1", "-o" + (root.path() / "x").string(), ours.string()}),
      0);
  EXPECT_EQ(ReadFile(root.path() / "x" / "m.msg"), data);
}

// The offset and length of entry 0's stored data (salt to authentication code) in a container
// whose local header carries its sizes, as 7-Zip writes it.
std::pair<size_t, size_t> StoredDataOf(const std::vector<BYTE>& zip) {
  const auto u16 = [&](size_t at) { return static_cast<size_t>(zip[at] | zip[at + 1] << 8); };
  const size_t compressed = u16(18) | u16(20) << 16;
  return {30 + u16(26) + u16(28), compressed};
}

// 7-Zip writes every AES entry in the AE-2 form: no CRC, the authentication code alone vouches
// for the data. Such entries open with their password, and only when the code matches.
TEST(ZipInterop, SevenZipAesEntriesWithoutCrcOpenWithTheRightPasswordOnly) {
  const std::string tool = FindSevenZip();
  if (tool.empty()) GTEST_SKIP() << "7-Zip is not installed";
  tamber::test::TestRoot root;
  std::vector<BYTE> data = ziptest::RandomBytes(30000);
  const std::string text(40000, 'x');  // deflates: the data runs through inflate too
  data.insert(data.end(), text.begin(), text.end());
  {
    std::ofstream(root.path() / "m.msg", std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
  }
  const fs::path theirs = root.path() / "theirs.zip";
  ASSERT_EQ(RunTool({tool, "a", "-tzip", "-mem=AES256", "-pSecret-1", theirs.string(),
                     (root.path() / "m.msg").string()}),
            0);
  const std::vector<BYTE> packed = ReadFile(theirs);
  enum class Tamper { None, Code, Data };
  struct Case {
    const char* name;
    const char16_t* password;
    Tamper tamper;
    bool opens;
  } cases[] = {
      {"right password", u"Secret-1", Tamper::None, true},
      {"wrong password", u"Secret-2", Tamper::None, false},
      {"authentication code changed", u"Secret-1", Tamper::Code, false},
      {"encrypted data changed", u"Secret-1", Tamper::Data, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> container = packed;
    const auto [start, length] = StoredDataOf(container);
    ASSERT_LE(start + length, container.size());
    if (c.tamper == Tamper::Code) container[start + length - 1] ^= 1;
    if (c.tamper == Tamper::Data) container[start + length / 2] ^= 1;

    CZipMemFile in(container.data(), static_cast<UINT>(container.size()), 0);
    CZipArchive zip;
    zip.Open(in, CZipArchive::zipOpen);
    zip.SetPassword(c.password);
    ASSERT_EQ(zip.GetFileInfo(0)->GetCrc(), 0u);  // the AE-2 form
    CZipMemFile out(1024);
    int cause = 0;
    try {
      zip.ExtractFile(0, out);
    } catch (const CZipException& e) {
      cause = e.m_iCause;
    }
    zip.Close(CZipArchive::afAbort);
    if (c.opens) {
      EXPECT_EQ(cause, 0);
      ASSERT_EQ(out.GetLength(), data.size());
      EXPECT_EQ(std::memcmp(out.GetData(), data.data(), data.size()), 0);
    } else {
      EXPECT_EQ(cause, CZipException::badPassword);
      EXPECT_EQ(out.GetLength(), 0u);
    }
  }
  // On disk, and through the test of an entry, as the options container is read.
  CZipArchive zip;
  zip.Open(platform::FromFsPath(theirs), CZipArchive::zipOpen, 0);
  zip.SetPassword(u"Secret-1");
  EXPECT_TRUE(zip.TestFile(0));
  EXPECT_TRUE(zip.ExtractFile(0, platform::FromFsPath(root.path() / "x"), false));
  zip.Close();
  EXPECT_EQ(ReadFile(root.path() / "x" / "m.msg"), data);
}

}  // namespace
