// The task allocator keeps each block's size in a header so GetSize can answer.
#include "Platform/Com/Malloc.h"

#include <cstdlib>
#include <cstring>

namespace {

// The header keeps the payload 16-byte aligned, as malloc does.
struct alignas(16) BlockHeader {
  SIZE_T size;
  std::uint32_t magic;
};
constexpr std::uint32_t kMagic = 0x4D414C43;

// Steps back one header (16 bytes) from the payload, so it holds only for a non-null pointer that
// CoTaskMemAlloc or CoTaskMemRealloc returned.
BlockHeader* HeaderOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

class TaskMalloc final : public platform::ComObject<IMalloc> {
 public:
  // The process allocator lives for the whole process; counting is kept but never frees it.
  ULONG Release() override { return 1; }
  void* Alloc(SIZE_T size) override { return CoTaskMemAlloc(size); }
  void* Realloc(void* block, SIZE_T size) override { return CoTaskMemRealloc(block, size); }
  void Free(void* block) override { CoTaskMemFree(block); }
  SIZE_T GetSize(void* block) override {
    // Null answers the largest SIZE_T, because 0 is a possible size of a real block.
    return block ? HeaderOf(block)->size : static_cast<SIZE_T>(-1);
  }
  int DidAlloc(void* block) override { return block && HeaderOf(block)->magic == kMagic ? 1 : 0; }
  void HeapMinimize() override {}

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IMalloc; }
};

thread_local int t_comInitCount = 0;

}  // namespace

void* CoTaskMemAlloc(SIZE_T size) {
  // Without this check the sum below would wrap: the largest SIZE_T plus 16 would ask malloc for
  // just 15 bytes.
  if (size > static_cast<SIZE_T>(-1) - sizeof(BlockHeader)) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  header->size = size;
  header->magic = kMagic;
  return header + 1;
}

void* CoTaskMemRealloc(void* block, SIZE_T size) {
  if (!block) return CoTaskMemAlloc(size);
  if (size > static_cast<SIZE_T>(-1) - sizeof(BlockHeader)) return nullptr;
  auto* header =
      static_cast<BlockHeader*>(std::realloc(HeaderOf(block), sizeof(BlockHeader) + size));
  // A failed realloc leaves the old block as it was, so the caller still owns it and its header
  // keeps the old size.
  if (!header) return nullptr;
  // realloc carries the magic over with the contents; only the size has to be renewed.
  header->size = size;
  return header + 1;
}

void CoTaskMemFree(void* block) {
  if (block) std::free(HeaderOf(block));
}

HRESULT CoGetMalloc(DWORD, IMalloc** malloc) {
  if (!malloc) return E_INVALIDARG;
  // Never deleted, so the pointer outlives static destruction. No AddRef is needed, since Release
  // gives nothing back.
  static TaskMalloc* const s_malloc = new TaskMalloc();  // process-lifetime singleton
  *malloc = s_malloc;
  return S_OK;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, 0); }
// An S_FALSE call counts too: after two calls the count is 2 and takes two CoUninitialize calls to
// return to 0.
HRESULT CoInitializeEx(void*, DWORD) { return t_comInitCount++ == 0 ? S_OK : S_FALSE; }
void CoUninitialize() {
  // A count below zero would make the next first initialise answer S_FALSE.
  if (t_comInitCount > 0) --t_comInitCount;
}
HRESULT OleInitialize(void* reserved) { return CoInitialize(reserved); }
void OleUninitialize() { CoUninitialize(); }
