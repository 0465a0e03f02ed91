// Lock bytes over a global memory block: the block follows the data exactly as it grows and
// shrinks, a storage saved into it leaves precisely the compound file there, and a dead block makes
// the calls fail instead of crashing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/Ole/StgApi.h"
#include "Platform/Win32/GlobalMemory.h"
#include "tests/Platform/Ole/OleTestSupport.h"
#include "tests/Support/TestRoot.h"

namespace {

using platform::ComPtr;
using tamber::test::ReadStream;
using tamber::test::WriteStream;

ULARGE_INTEGER At(std::uint64_t value) {
  ULARGE_INTEGER at;
  at.QuadPart = value;
  return at;
}

HGLOBAL BlockOf(ILockBytes* bytes) {
  HGLOBAL block = nullptr;
  EXPECT_EQ(GetHGlobalFromILockBytes(bytes, &block), S_OK);
  return block;
}

TEST(LockBytesTest, BlockSizeFollowsTheData) {
  // Fixed and moveable blocks: a fixed block's handle changes when it moves.
  for (UINT flags : {GMEM_MOVEABLE | GMEM_ZEROINIT, GMEM_FIXED | GMEM_ZEROINIT}) {
    ComPtr<ILockBytes> bytes;
    ASSERT_EQ(CreateILockBytesOnHGlobal(GlobalAlloc(flags, 0), TRUE, bytes.Out()), S_OK);
    ULONG done = 0;
    ASSERT_EQ(bytes->WriteAt(At(0), "abcd", 4, &done), S_OK);
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(GlobalSize(BlockOf(bytes.get())), 4u);
    // A write past the end grows the block to exactly its end; the gap reads as zeros.
    ASSERT_EQ(bytes->WriteAt(At(10), "xy", 2, &done), S_OK);
    EXPECT_EQ(GlobalSize(BlockOf(bytes.get())), 12u);
    char buffer[16] = {};
    ASSERT_EQ(bytes->ReadAt(At(0), buffer, sizeof buffer, &done), S_OK);
    EXPECT_EQ(std::string(buffer, done), std::string("abcd\0\0\0\0\0\0xy", 12));
    // Reading at or past the end gives nothing.
    ASSERT_EQ(bytes->ReadAt(At(12), buffer, sizeof buffer, &done), S_OK);
    EXPECT_EQ(done, 0u);
    ASSERT_EQ(bytes->ReadAt(At(1000), buffer, sizeof buffer, &done), S_OK);
    EXPECT_EQ(done, 0u);
    ASSERT_EQ(bytes->SetSize(At(3)), S_OK);
    EXPECT_EQ(GlobalSize(BlockOf(bytes.get())), 3u);
    STATSTG stat{};
    ASSERT_EQ(bytes->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 3u);
    ASSERT_EQ(bytes->SetSize(At(0)), S_OK);
    EXPECT_EQ(GlobalSize(BlockOf(bytes.get())), 0u);
    ASSERT_EQ(bytes->WriteAt(At(0), "z", 1, &done), S_OK);
    EXPECT_EQ(GlobalSize(BlockOf(bytes.get())), 1u);
  }
}

TEST(LockBytesTest, SavedStorageLeavesExactlyTheCompoundFile) {
  tamber::test::TestRoot root;
  const std::string big(100000, 'b');
  const std::u16string path = (root.path() / "same.cfb").u16string();
  {
    // The same tree written to a file, for the expected size.
    ComPtr<IStorage> file;
    ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               file.Out()),
              S_OK);
    ASSERT_EQ(WriteStream(file.get(), u"small", "s"), S_OK);
    ASSERT_EQ(file->Commit(STGC_DEFAULT), S_OK);
  }
  const auto smallSize = std::filesystem::file_size(std::filesystem::path(path));

  ComPtr<ILockBytes> bytes;
  ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.Out()), S_OK);
  ComPtr<IStorage> storage;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(
                bytes.get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED,
                0, storage.Out()),
            S_OK);
  ASSERT_EQ(WriteStream(storage.get(), u"small", "s"), S_OK);
  ASSERT_EQ(WriteStream(storage.get(), u"big", big), S_OK);
  ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
  const SIZE_T grown = GlobalSize(BlockOf(bytes.get()));
  EXPECT_GT(grown, big.size());

  // Shrinking the content shrinks the block to the new file, byte for byte what a file gets.
  ASSERT_EQ(storage->DestroyElement(u"big"), S_OK);
  ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
  HGLOBAL block = BlockOf(bytes.get());
  EXPECT_EQ(GlobalSize(block), smallSize);
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  std::string expected{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  auto* data = static_cast<const char*>(GlobalLock(block));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(data, GlobalSize(block)), expected);
  GlobalUnlock(block);

  // And it reopens from the block alone.
  storage.Reset();
  ComPtr<IStorage> reopened;
  ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.get(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                       nullptr, 0, reopened.Out()),
            S_OK);
  EXPECT_EQ(ReadStream(reopened.get(), u"small"), "s");
  EXPECT_EQ(ReadStream(reopened.get(), u"big"), "<missing>");
}

TEST(LockBytesTest, ForeignObjectsAndDeadBlocksFail) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
  ComPtr<ILockBytes> bytes;
  ASSERT_EQ(CreateILockBytesOnHGlobal(block, FALSE, bytes.Out()), S_OK);
  ASSERT_EQ(GlobalFree(block), nullptr);
  ULONG done = 1;
  EXPECT_TRUE(FAILED(bytes->WriteAt(At(0), "abc", 3, &done)));
  EXPECT_EQ(done, 0u);
  char buffer[4];
  HRESULT read = bytes->ReadAt(At(0), buffer, sizeof buffer, &done);
  EXPECT_TRUE(FAILED(read) || done == 0);
  ComPtr<IStorage> storage;
  EXPECT_TRUE(FAILED(
      StgOpenStorageOnILockBytes(bytes.get(), nullptr, STGM_READ, nullptr, 0, storage.Out())));
  EXPECT_FALSE(storage);
  EXPECT_TRUE(FAILED(
      StgCreateDocfileOnILockBytes(bytes.get(), STGM_CREATE | STGM_READWRITE, 0, storage.Out())));

  // Only our own lock bytes have a block.
  HGLOBAL none = reinterpret_cast<HGLOBAL>(1);
  EXPECT_EQ(GetHGlobalFromILockBytes(nullptr, &none), E_INVALIDARG);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
