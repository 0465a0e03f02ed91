// Files written by our compound-file writer read back (through libgsf, an independent reader)
// as the tree they were written from: at the mini-stream cutoff and on both sides of it, with
// empty streams, storages many levels deep with class ids, storages of many
// children (sibling trees several levels high), and files large enough to need DIFAT sectors.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Ole/CompoundFile.h"
#include "Platform/Ole/CompoundFileWriter.h"

namespace platform::ole {
namespace {

std::shared_ptr<StreamBytes> Stream(std::size_t size, std::uint8_t seed) {
  auto bytes = std::make_shared<StreamBytes>(size);
  for (std::size_t i = 0; i < size; ++i) (*bytes)[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

// Equal names, kinds, class ids, state bits and bytes, all the way down.
::testing::AssertionResult SameTree(const StorageNode& a, const StorageNode& b) {
  if (!(a.clsid == b.clsid) || a.stateBits != b.stateBits || a.children.size() != b.children.size())
    return ::testing::AssertionFailure() << "storage differs";
  for (auto i = a.children.begin(), j = b.children.begin(); i != a.children.end(); ++i, ++j) {
    if (i->first != j->first) return ::testing::AssertionFailure() << "names differ";
    if (bool(i->second.storage) != bool(j->second.storage))
      return ::testing::AssertionFailure() << "kind of an element differs";
    if (i->second.storage) {
      if (auto same = SameTree(*i->second.storage, *j->second.storage); !same) return same;
    } else if (*i->second.stream != *j->second.stream) {
      return ::testing::AssertionFailure() << "stream bytes differ";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(CompoundFileWriterTest, WrittenFilesReadBackAsTheTreeTheyWereWrittenFrom) {
  struct Case {
    const char* name;
    std::vector<std::size_t> streamSizes;  // in one storage
    int depth;                              // storages nested below the root
  };
  const Case cases[] = {
      {"empty root", {}, 0},
      {"around the mini-stream cutoff", {0, 1, 63, 64, 65, 4095, 4096, 4097, 512, 511}, 0},
      {"nested storages", {10, 5000}, 6},
      {"many siblings", std::vector<std::size_t>(300, 100), 1},
      {"past the header's FAT sectors", {9 * 1024 * 1024, 3000}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StorageNode root;
    root.clsid = GUID{0x00020D0B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    StorageNode* at = &root;
    for (int level = 0; level <= c.depth; ++level) {
      for (std::size_t i = 0; i < c.streamSizes.size(); ++i) {
        std::u16string name = u"__substg1.0_" + std::u16string(1, u'A' + i % 26) +
                              std::u16string(1, u'a' + (i / 26) % 26) + std::u16string(i % 7, u'x');
        at->children[name].stream = Stream(c.streamSizes[i], static_cast<std::uint8_t>(i + level));
      }
      if (level == c.depth) break;
      auto inner = std::make_shared<StorageNode>();
      inner->clsid.Data1 = static_cast<unsigned long>(level);
      at->children[u"__attach_version1.0_#0000000" + std::u16string(1, u'0' + level)].storage =
          inner;
      at = inner.get();
    }
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(WriteCompoundFile(root, bytes), S_OK);
    StorageNode read;
    ASSERT_EQ(LoadCompoundFile(bytes, read), S_OK);
    EXPECT_TRUE(SameTree(root, read));
  }
}

}  // namespace
}  // namespace platform::ole
