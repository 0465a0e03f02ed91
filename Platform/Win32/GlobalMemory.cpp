#include "Platform/Win32/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

namespace {

// Requests beyond this are refused up front: they cannot be met, and the allocator would abort
// rather than fail under the sanitizers.
constexpr SIZE_T kMaxBlock = SIZE_T{1} << 38;

struct FreeDeleter {
  void operator()(std::byte* data) const { std::free(data); }
};
using Storage = std::unique_ptr<std::byte, FreeDeleter>;

// calloc leaves large zeroed blocks untouched until used, where value-initialising would write
// every page at once.
Storage AllocateZeroed(SIZE_T bytes) {
  return Storage(static_cast<std::byte*>(std::calloc(bytes == 0 ? 1 : bytes, 1)));
}

struct Block {
  Storage data;
  SIZE_T size = 0;
  SIZE_T capacity = 0;
  bool moveable = false;
  unsigned lockCount = 0;
};

// The live blocks by handle. A fixed block's handle is its data address; a moveable block's is
// (serial << 4) | 8, which no 16-byte-aligned address can equal.
class BlockTable {
 public:
  static BlockTable& Instance() {
    static BlockTable table;
    return table;
  }

  HGLOBAL Allocate(UINT flags, SIZE_T bytes) {
    if (bytes > kMaxBlock) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    Block block;
    block.data = AllocateZeroed(bytes);
    if (!block.data) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    block.size = bytes;
    block.capacity = bytes;
    block.moveable = (flags & GMEM_MOVEABLE) != 0;
    std::lock_guard lock(m_blocksMutex);
    HGLOBAL handle = block.moveable ? reinterpret_cast<HGLOBAL>((++m_serial << 4) | 8)
                                    : static_cast<HGLOBAL>(block.data.get());
    m_blocks.emplace(handle, std::move(block));
    return handle;
  }

  LPVOID Lock(HGLOBAL handle) {
    std::lock_guard lock(m_blocksMutex);
    Block* block = Find(handle);
    if (!block) return Fail(ERROR_INVALID_HANDLE);
    if (block->moveable) ++block->lockCount;
    return block->data.get();
  }

  BOOL Unlock(HGLOBAL handle) {
    std::lock_guard lock(m_blocksMutex);
    Block* block = Find(handle);
    if (!block) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (block->lockCount == 0) {
      SetLastError(ERROR_NOT_LOCKED);
      return FALSE;
    }
    if (--block->lockCount > 0) return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
  }

  SIZE_T Size(HGLOBAL handle) {
    std::lock_guard lock(m_blocksMutex);
    Block* block = Find(handle);
    if (!block) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    return block->size;
  }

  HGLOBAL ReAllocate(HGLOBAL handle, SIZE_T bytes, UINT flags) {
    std::lock_guard lock(m_blocksMutex);
    auto it = m_blocks.find(handle);
    if (it == m_blocks.end()) return Fail(ERROR_INVALID_HANDLE);
    if (flags & GMEM_MODIFY) return handle;  // attribute changes are not modelled
    if (bytes > kMaxBlock) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    Block& block = it->second;
    const bool mayMove = (flags & GMEM_MOVEABLE) != 0 || (block.moveable && block.lockCount == 0);
    if (!mayMove) {
      if (bytes > block.capacity) return Fail(ERROR_NOT_ENOUGH_MEMORY);
      if (bytes > block.size) std::memset(block.data.get() + block.size, 0, bytes - block.size);
      block.size = bytes;
      return handle;
    }
    // Move even when the size would fit, so that a caller holding a stale pointer shows up in
    // tests here rather than in production.
    Storage data = AllocateZeroed(bytes);
    if (!data) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(data.get(), block.data.get(), std::min(bytes, block.size));
    block.data = std::move(data);
    block.size = bytes;
    block.capacity = bytes;
    if (block.moveable) return handle;
    // A fixed block's handle is its address, so it changes with it.
    Block moved = std::move(block);
    m_blocks.erase(it);
    HGLOBAL newHandle = moved.data.get();
    m_blocks.emplace(newHandle, std::move(moved));
    return newHandle;
  }

  HGLOBAL Free(HGLOBAL handle) {
    std::lock_guard lock(m_blocksMutex);
    if (m_blocks.erase(handle) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return handle;
    }
    return nullptr;
  }

 private:
  static std::nullptr_t Fail(DWORD error) {
    SetLastError(error);
    return nullptr;
  }

  Block* Find(HGLOBAL handle) {
    auto it = m_blocks.find(handle);
    return it == m_blocks.end() ? nullptr : &it->second;
  }

  std::mutex m_blocksMutex;  // guards m_blocks and m_serial
  std::unordered_map<HGLOBAL, Block> m_blocks;
  std::uintptr_t m_serial = 0;
};

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  return BlockTable::Instance().Allocate(flags, bytes);
}
LPVOID GlobalLock(HGLOBAL block) { return BlockTable::Instance().Lock(block); }
BOOL GlobalUnlock(HGLOBAL block) { return BlockTable::Instance().Unlock(block); }
SIZE_T GlobalSize(HGLOBAL block) { return BlockTable::Instance().Size(block); }
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags) {
  return BlockTable::Instance().ReAllocate(block, bytes, flags);
}
HGLOBAL GlobalFree(HGLOBAL block) { return BlockTable::Instance().Free(block); }
