/*
 * Pins down the handle rules of the global memory calls. A moveable block is reached through
 * GlobalLock and keeps its handle when it grows, while a fixed block's handle is its address and
 * changes when the block moves. Failures are read from the return value together with
 * GetLastError, and the last test runs the whole cycle on several threads at once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Platform/Win32/GlobalMemory.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

namespace {

TEST(GlobalMemoryTest, MoveableBlockIsZeroedMovesOnReAllocAndKeepsItsData) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
  ASSERT_NE(block, nullptr);
  auto* data = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(data, data + 16), std::vector<unsigned char>(16, 0));
  std::memcpy(data, "0123456789abcdef", 16);
  // FALSE here means the lock count has dropped to zero, not that the call failed; NO_ERROR is
  // what tells the two apart.
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), NO_ERROR);

  HGLOBAL grown = GlobalReAlloc(block, 64, GMEM_MOVEABLE);
  EXPECT_EQ(grown, block);  // a moveable block keeps its handle
  EXPECT_EQ(GlobalSize(grown), 64u);
  auto* moved = static_cast<unsigned char*>(GlobalLock(grown));
  // The grown block has a new address, so a pointer from a lock taken before GlobalReAlloc must
  // not be used afterwards.
  EXPECT_NE(moved, data);
  EXPECT_EQ(std::memcmp(moved, "0123456789abcdef", 16), 0);
  // Byte 63 lies in the added part, beyond the 16 bytes written, and reads as zero.
  EXPECT_EQ(moved[63], 0);
  GlobalUnlock(grown);
  EXPECT_EQ(GlobalFree(grown), nullptr);
}

TEST(GlobalMemoryTest, FixedBlockHandleIsItsAddress) {
  HGLOBAL block = GlobalAlloc(GPTR, 8);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalLock(block), block);
  // Without GMEM_MOVEABLE the block may grow only in place, so the call fails and the old block
  // stays valid for the next attempt.
  EXPECT_EQ(GlobalReAlloc(block, 1 << 20, 0), nullptr);  // may not move
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  HGLOBAL moved = GlobalReAlloc(block, 1 << 20, GMEM_MOVEABLE);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(GlobalSize(block), 0u);  // the old handle is gone
  EXPECT_EQ(GlobalFree(moved), nullptr);
}

TEST(GlobalMemoryTest, BadHandlesFailWithoutCrashing) {
  HGLOBAL block = GlobalAlloc(GHND, 4);
  ASSERT_EQ(GlobalFree(block), nullptr);
  int local = 0;
  // Three kinds of bad handle: one already freed, an address that was never allocated, and null.
  for (HGLOBAL bad : {block, static_cast<HGLOBAL>(&local), static_cast<HGLOBAL>(nullptr)}) {
    SetLastError(0);
    EXPECT_EQ(GlobalLock(bad), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GlobalUnlock(bad));
    EXPECT_EQ(GlobalSize(bad), 0u);
    EXPECT_EQ(GlobalReAlloc(bad, 8, GMEM_MOVEABLE), nullptr);
    // GlobalFree hands the handle back on failure and returns null on success.
    EXPECT_EQ(GlobalFree(bad), bad);
  }
  EXPECT_EQ(GlobalAlloc(GHND, ~SIZE_T{0}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  HGLOBAL unlocked = GlobalAlloc(GHND, 4);
  EXPECT_FALSE(GlobalUnlock(unlocked));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  GlobalFree(unlocked);
}

TEST(GlobalMemoryTest, ThreadsAllocateAndFreeConcurrently) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) {
        HGLOBAL block = GlobalAlloc(GHND, 32);
        auto* data = static_cast<char*>(GlobalLock(block));
        data[0] = 'x';
        GlobalUnlock(block);
        // The lock is undone before the block grows, and the data is reached through a fresh lock
        // because its address may have changed.
        block = GlobalReAlloc(block, 64, GMEM_MOVEABLE);
        EXPECT_EQ(static_cast<char*>(GlobalLock(block))[0], 'x');
        GlobalUnlock(block);
        EXPECT_EQ(GlobalFree(block), nullptr);
      }
    });
  }
  for (auto& thread : threads) thread.join();
}

}  // namespace
