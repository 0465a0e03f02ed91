// Lock bytes over a global memory block. The handle of a moveable block survives GlobalReAlloc, but
// a fixed one may not, so the current handle is always the one GlobalReAlloc last returned.
#include "Platform/Ole/LockBytes.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Platform/Win32/GlobalMemory.h"

namespace {

// Implements lock bytes, storage addressed by byte offset, on a Win32 global memory block. The two
// functions at the end create such an object and get the block's current handle back from it.
// Reads and writes lock the block just for the length of one copy, and a change of size goes
// through one helper that stores the handle GlobalReAlloc returns. The interface ID defined here
// lets the handle lookup recognise its own objects through QueryInterface before it casts to the
// concrete class.
inline constexpr IID IID_HGlobalLockBytes = {
    0x7A3B2C91, 0x54E0, 0x4F6B, {0x9D, 0x2E, 0x61, 0x0C, 0x3F, 0x88, 0x12, 0xA4}};

// A lock held for one call; unlocks on scope exit.
class BlockLock {
 public:
  // A failed GlobalLock leaves the data pointer null, and the destructor then skips the unlock, so
  // lock and unlock calls stay paired.
  explicit BlockLock(HGLOBAL block)
      : m_block(block), m_data(static_cast<std::uint8_t*>(GlobalLock(block))) {}
  ~BlockLock() {
    if (m_data) GlobalUnlock(m_block);
  }
  BlockLock(const BlockLock&) = delete;
  BlockLock& operator=(const BlockLock&) = delete;
  std::uint8_t* data() const { return m_data; }

 private:
  HGLOBAL m_block;
  std::uint8_t* m_data;
};

class HGlobalLockBytes final : public platform::ComObject<ILockBytes> {
 public:
  HGlobalLockBytes(HGLOBAL block, bool deleteOnRelease)
      : m_block(block), m_deleteOnRelease(deleteOnRelease) {}
  ~HGlobalLockBytes() override {
    if (m_deleteOnRelease) GlobalFree(m_block);
  }

  HGLOBAL block() const { return m_block; }

  HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG size, ULONG* read) override {
    if (read) *read = 0;
    if (!buffer && size > 0) return STG_E_INVALIDPOINTER;
    SIZE_T total = GlobalSize(m_block);
    // Returning here for an offset at or past the end keeps the subtraction below from wrapping.
    // With 100 bytes, a read of 20 at offset 90 yields 10 and still returns S_OK.
    if (offset.QuadPart >= total || size == 0) return S_OK;
    auto count = static_cast<ULONG>(std::min<std::uint64_t>(size, total - offset.QuadPart));
    BlockLock lock(m_block);
    if (!lock.data()) return STG_E_READFAULT;
    std::memcpy(buffer, lock.data() + offset.QuadPart, count);
    if (read) *read = count;
    return S_OK;
  }

  HRESULT WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG size, ULONG* written) override {
    if (written) *written = 0;
    if (!buffer && size > 0) return STG_E_INVALIDPOINTER;
    // Written as a subtraction so that the sum below is computed only once it is known to fit
    // SIZE_T.
    if (offset.QuadPart > std::numeric_limits<SIZE_T>::max() - size) return STG_E_MEDIUMFULL;
    std::uint64_t end = offset.QuadPart + size;
    if (end > GlobalSize(m_block)) {
      // Growth must finish before the lock below is taken, because it may replace m_block and move
      // the data.
      HRESULT hr = Resize(end);
      if (FAILED(hr)) return hr;
    }
    if (size > 0) {
      BlockLock lock(m_block);
      if (!lock.data()) return STG_E_WRITEFAULT;
      std::memcpy(lock.data() + offset.QuadPart, buffer, size);
    }
    if (written) *written = size;
    return S_OK;
  }

  HRESULT Flush() override { return S_OK; }
  HRESULT SetSize(ULARGE_INTEGER size) override { return Resize(size.QuadPart); }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_LOCKBYTES;
    stat->cbSize.QuadPart = GlobalSize(m_block);
    return S_OK;
  }

 protected:
  bool Implements(REFIID iid) const override {
    return iid == IID_ILockBytes || iid == IID_HGlobalLockBytes;
  }

 private:
  HRESULT Resize(std::uint64_t size) {
    if (size > std::numeric_limits<SIZE_T>::max()) return STG_E_MEDIUMFULL;
    if (size == GlobalSize(m_block)) return S_OK;
    // When GlobalReAlloc fails the old block stays valid, so m_block changes only after success.
    HGLOBAL resized = GlobalReAlloc(m_block, static_cast<SIZE_T>(size), GMEM_MOVEABLE);
    if (!resized) return STG_E_MEDIUMFULL;
    m_block = resized;
    return S_OK;
  }

  HGLOBAL m_block;
  bool m_deleteOnRelease;
};

}  // namespace

HRESULT CreateILockBytesOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, ILockBytes** lockBytes) {
  if (!lockBytes) return E_INVALIDARG;
  *lockBytes = nullptr;
  if (!block) {
    // With deleteOnRelease false the caller has to fetch this new handle through
    // GetHGlobalFromILockBytes and free it.
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
    if (!block) return E_OUTOFMEMORY;
  }
  *lockBytes = new HGlobalLockBytes(block, deleteOnRelease != FALSE);
  return S_OK;
}

HRESULT GetHGlobalFromILockBytes(ILockBytes* lockBytes, HGLOBAL* block) {
  if (!block) return E_INVALIDARG;
  *block = nullptr;
  if (!lockBytes) return E_INVALIDARG;
  void* own = nullptr;
  if (FAILED(lockBytes->QueryInterface(IID_HGlobalLockBytes, &own))) return E_INVALIDARG;
  auto* hglobal = static_cast<HGlobalLockBytes*>(static_cast<ILockBytes*>(own));
  *block = hglobal->block();
  // Drops the reference QueryInterface added; the caller gets the handle without owning the block
  // through it.
  hglobal->Release();
  return S_OK;
}
