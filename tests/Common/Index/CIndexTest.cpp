#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Index/CIndex.h"
#include "Platform/FastFind/FastFind.h"
#include "tests/Support/TestRoot.h"

namespace {

std::vector<std::u16string> Search(const std::string& folder, const char16_t* query) {
  std::vector<std::u16string> hits;
  BW_FastFindSearch(
      folder.c_str(), query,
      [](int, int, int, const char16_t* hit, void* user) {
        static_cast<std::vector<std::u16string>*>(user)->emplace_back(hit);
        return 1;
      },
      &hits);
  return hits;
}

TEST(CIndex, WritesMessagesIntoTheArchiveFoldersIndex) {
  tamber::test::TestRoot root;
  const std::string folder = root.path().string();
  {
    CIndex index;
    ASSERT_EQ(index.Init(folder.c_str(), TRUE), 1);
    EXPECT_EQ(index.GetIndexFolder(), CString(std::u16string(folder.begin(), folder.end())));
    EXPECT_EQ(index.AddBuffer(u"3.1520", u"Zed <zed@example.org>", u"Ann", u"45000",
                              u"Quarterly report", u"Quarterly report attached"),
              1);
    EXPECT_EQ(index.Optimize(), 1);
    // A second Init on the same object closes the first writer (the leak checker would see it)
    // and adds to the same index.
    ASSERT_EQ(index.Init(folder.c_str(), FALSE), 1);
    EXPECT_EQ(index.AddBuffer(u"3.1521", u"", u"", u"0", u"", u"report two"), 1);
  }
  EXPECT_EQ(Search(folder, u"REPORT"), (std::vector<std::u16string>{u"3.1520", u"3.1521"}));
  EXPECT_EQ(Search(folder, u"ZED"), std::vector<std::u16string>{});  // FROM is not searched
}

TEST(CIndex, WithoutAWriterNothingReachesTheEngine) {
  tamber::test::TestRoot root;
  CIndex never;  // destroys without a writer
  EXPECT_EQ(never.AddBuffer(u"1.1", u"", u"", u"", u"", u"x"), CIndex::kNoWriter);
  EXPECT_EQ(never.Optimize(), CIndex::kNoWriter);

  CIndex index;
  EXPECT_EQ(index.Init(nullptr, TRUE), -1);
  EXPECT_TRUE(index.GetIndexFolder().IsEmpty());
  EXPECT_EQ(index.AddBuffer(u"1.1", u"", u"", u"", u"", u"x"), CIndex::kNoWriter);

  // A folder that does not exist: the engine's failure comes back, the folder is kept.
  const std::string missing = (root.path() / "no" / "such").string();
  EXPECT_EQ(index.Init(missing.c_str(), TRUE), BW_FF_FAILED);
  EXPECT_EQ(index.GetIndexFolder(), CString(std::u16string(missing.begin(), missing.end())));
  EXPECT_EQ(index.Optimize(), CIndex::kNoWriter);
}

TEST(CIndex, BatchEntriesAreFoundOnlyAfterTheirCommit) {
  tamber::test::TestRoot root;
  const std::string folder = root.path().string();
  CIndex index;
  ASSERT_EQ(index.Init(folder.c_str(), TRUE), 1);

  ASSERT_EQ(index.BeginBatch(), 1);
  EXPECT_EQ(index.BeginBatch(), BW_FF_INVALID_ARG);  // one batch at a time
  EXPECT_EQ(index.AddBuffer(u"1.1", u"", u"", u"0", u"", u"harbour one"), 1);
  // A failing entry (no key) leaves the batch's other entries in place.
  EXPECT_NE(index.AddBuffer(u"", u"", u"", u"0", u"", u"harbour broken"), 1);
  EXPECT_EQ(index.AddBuffer(u"1.2", u"", u"", u"0", u"", u"harbour two"), 1);
  EXPECT_EQ(Search(folder, u"harbour"), std::vector<std::u16string>{});  // not yet committed
  ASSERT_EQ(index.CommitBatch(), 1);
  EXPECT_EQ(Search(folder, u"harbour"), (std::vector<std::u16string>{u"1.1", u"1.2"}));

  // Rolled back, and left open when the writer closes: neither reaches the index.
  ASSERT_EQ(index.BeginBatch(), 1);
  EXPECT_EQ(index.AddBuffer(u"1.3", u"", u"", u"0", u"", u"harbour three"), 1);
  EXPECT_EQ(index.RollbackBatch(), 1);
  EXPECT_EQ(index.CommitBatch(), BW_FF_INVALID_ARG);
  ASSERT_EQ(index.BeginBatch(), 1);
  EXPECT_EQ(index.AddBuffer(u"1.4", u"", u"", u"0", u"", u"harbour four"), 1);
  ASSERT_EQ(index.Init(folder.c_str(), FALSE), 1);
  EXPECT_EQ(Search(folder, u"harbour"), (std::vector<std::u16string>{u"1.1", u"1.2"}));
  // Without a batch each entry is committed on its own, as before.
  EXPECT_EQ(index.AddBuffer(u"1.5", u"", u"", u"0", u"", u"harbour five"), 1);
  EXPECT_EQ(Search(folder, u"harbour"), (std::vector<std::u16string>{u"1.1", u"1.2", u"1.5"}));
  CIndex none;
  EXPECT_EQ(none.BeginBatch(), CIndex::kNoWriter);
}

}  // namespace
