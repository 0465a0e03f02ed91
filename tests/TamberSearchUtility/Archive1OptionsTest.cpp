// archive1::COptions: the version-1 user options read from their container in memory.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Common/Options/ProductSecrets.h"
#include "Common/Utility/CUtility.h"
#include "Platform/ZipEngine/CZipArchive.h"
#include "Platform/ZipEngine/CZipMemFile.h"
#include "TamberSearchUtility/Archive1/COptions.h"
#include "tests/Support/TestRoot.h"

namespace {

namespace fs = std::filesystem;

std::u16string U16(const fs::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());
}

// A container holding |xml| as its one entry, under |password|.
void WriteContainer(const fs::path& file, const std::string& xml, const char16_t* password) {
  // The source works on the bytes of |xml| and takes its length from size(), so no terminator ends
  // up in the entry. The cast is needed because the parameter isn't const.
  CZipMemFile source(reinterpret_cast<BYTE*>(const_cast<char*>(xml.data())),
                     static_cast<UINT>(xml.size()), 0);
  CZipArchive zip;
  zip.Open(U16(file).c_str(), CZipArchive::zipCreate);
  // The password has to be set before the entry is added, since it applies to what is written
  // afterwards.
  zip.SetPassword(password);
  zip.AddNewFile(source, u"usroptions", 6);
  zip.Close();
}

// Counts the direct entries, without descending, and takes a folder that doesn't exist as holding
// 0.
size_t EntriesIn(const fs::path& folder) {
  if (!fs::exists(folder)) return 0;
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(Archive1OptionsTest, ReadsTheContainerWithoutWritingThePlainOptions) {
  tamber::test::TestRoot root;
  const fs::path file = root.path() / "usroptions.vqx";
  WriteContainer(file,
                 "<?xml version=\"1.0\"?><UserOptions>"
                 "<m_bUseAccessPassword Value=\"true\"/><m_strAccessPassword Value=\"Zugang\"/>"
                 "<m_lLinkSourceID Value=\"12ab\"/></UserOptions>",
                 CProductSecrets::GetOptionsContainerPassword());
  const fs::path temp = fs::path(CUtility::GetTempFolder().ToUtf8());
  // Counted after the container is written and before it is loaded, so a difference at the end can
  // come from the load.
  const size_t before = EntriesIn(temp);
  archive1::COptions options;
  ASSERT_TRUE(options.LoadUserOptions(U16(file).c_str()));
  EXPECT_TRUE(options.IsUsingAccessPassword());
  EXPECT_EQ(CString(u"Zugang"), options.GetAccessPassword());
  // The stored text is 12ab: the number is read up to the first character that isn't a digit.
  EXPECT_EQ(12, options.GetLinkSourceID());
  EXPECT_EQ(before, EntriesIn(temp));
}

// Covers four failures: a different password, the right password around XML that breaks off inside
// a tag, a file that is no container, and no file. The options object is new for each name, so a
// flag that is set can't come from an earlier pass.
TEST(Archive1OptionsTest, LeavesTheOptionsAloneWhenTheContainerDoesNotOpen) {
  tamber::test::TestRoot root;
  const fs::path wrong = root.path() / "wrong.vqx";
  WriteContainer(wrong, "<UserOptions><m_bUseAccessPassword Value=\"TRUE\"/></UserOptions>",
                 u"another password");
  const fs::path broken = root.path() / "broken.vqx";
  WriteContainer(broken, "<UserOptions><m_bUseAccessPassword Value=\"TRUE\"",
                 CProductSecrets::GetOptionsContainerPassword());
  std::ofstream(root.path() / "text.vqx") << "plain text";
  for (const char* name : {"wrong.vqx", "broken.vqx", "text.vqx", "missing.vqx"}) {
    archive1::COptions options;
    EXPECT_FALSE(options.LoadUserOptions(U16(root.path() / name).c_str())) << name;
    EXPECT_FALSE(options.IsUsingAccessPassword()) << name;
  }
}

}  // namespace
