// Each block carries a header: the root buffer's header links the blocks allocated more on it, and
// a "more" block points at its root so a chain stays flat.
#include "Platform/Mapi/MapiAllocator.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr std::uint32_t kRootMagic = 0x4D415042;  // "MAPB"
constexpr std::uint32_t kMoreMagic = 0x4D41504D;  // "MAPM"

struct alignas(16) BlockHeader {
  std::uint32_t magic;
  BlockHeader* root;  // self for a root buffer
  BlockHeader* next;  // next "more" block of the root's chain
};

std::mutex g_chainMutex;  // guards the `next` links of every chain
std::atomic<int> g_initCount{0};

BlockHeader* HeaderOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

BlockHeader* NewBlock(ULONG size, std::uint32_t magic) {
  auto* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + size));
  if (header) header->magic = magic;
  return header;
}

}  // namespace

SCODE MAPIAllocateBuffer(ULONG size, LPVOID* buffer) {
  if (!buffer) return MAPI_E_INVALID_PARAMETER;
  *buffer = nullptr;
  BlockHeader* header = NewBlock(size, kRootMagic);
  if (!header) return MAPI_E_NOT_ENOUGH_MEMORY;
  header->root = header;
  *buffer = header + 1;
  return S_OK;
}

SCODE MAPIAllocateMore(ULONG size, LPVOID parent, LPVOID* buffer) {
  if (!buffer || !parent) return MAPI_E_INVALID_PARAMETER;
  *buffer = nullptr;
  BlockHeader* parentHeader = HeaderOf(parent);
  if (parentHeader->magic != kRootMagic && parentHeader->magic != kMoreMagic) {
    return MAPI_E_INVALID_PARAMETER;
  }
  BlockHeader* header = NewBlock(size, kMoreMagic);
  if (!header) return MAPI_E_NOT_ENOUGH_MEMORY;
  BlockHeader* root = parentHeader->root;
  header->root = root;
  {
    std::lock_guard lock(g_chainMutex);
    header->next = root->next;
    root->next = header;
  }
  *buffer = header + 1;
  return S_OK;
}

ULONG MAPIFreeBuffer(LPVOID buffer) {
  if (!buffer) return 0;
  BlockHeader* root = HeaderOf(buffer);
  // Freeing a "more" block alone is an error in MAPI; it stays with its root.
  if (root->magic != kRootMagic) return 0;
  BlockHeader* chain;
  {
    std::lock_guard lock(g_chainMutex);
    chain = root->next;
  }
  while (chain) {
    BlockHeader* next = chain->next;
    chain->magic = 0;
    std::free(chain);
    chain = next;
  }
  root->magic = 0;
  std::free(root);
  return 0;
}

LPMALLOC MAPIGetDefaultMalloc() {
  IMalloc* malloc = nullptr;
  CoGetMalloc(1, &malloc);
  return malloc;
}

HRESULT MAPIInitialize(LPVOID) {
  ++g_initCount;
  return S_OK;
}

void MAPIUninitialize() {
  if (g_initCount > 0) --g_initCount;
}

SCODE ScInitMapiUtil(ULONG) { return MAPIInitialize(nullptr); }
void DeinitMapiUtil() { MAPIUninitialize(); }
