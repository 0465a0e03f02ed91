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

  // 7-Zip's to ours. 7-Zip marks every AES entry as carrying no CRC (AE-2); libzip 1.7.3 takes
  // the missing CRC of a longer entry for a CRC of 0 and refuses it, so a short entry is used.
  const fs::path theirs = root.path() / "theirs.zip";
  const std::vector<BYTE> shortData = {'k', 'e', 'y', '!'};
  { std::ofstream(root.path() / "k.dat", std::ios::binary).write("key!", 4); }
  ASSERT_EQ(RunTool({tool, "a", "-tzip", "-mem=AES256", "-pSecret-1", theirs.string(),
                     (root.path() / "k.dat").string()}),
            0);
  CZipArchive zip;
  zip.Open(platform::FromFsPath(theirs), CZipArchive::zipOpen, 0);
  zip.SetPassword(u"Secret-1");
  EXPECT_EQ(zip.GetFileInfo(0)->GetEncryptionMethod(), CZipArchive::encWinZipAes256);
  EXPECT_TRUE(zip.TestFile(0));
  CZipMemFile out;
  zip.ExtractFile(0, out);
  zip.Close();
  ASSERT_EQ(out.GetLength(), shortData.size());
  EXPECT_EQ(std::memcmp(out.GetData(), shortData.data(), shortData.size()), 0);
}

}  // namespace
