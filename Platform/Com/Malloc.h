// Stands in for COM's task allocator (IMalloc, CoTaskMemAlloc, CoTaskMemFree) over the C heap.
// Does not provide spying or heap walking; GetSize and DidAlloc know only blocks of this allocator.
#pragma once

#include "Platform/Com/Unknown.h"

inline constexpr IID IID_IMalloc = {
    0x00000002, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IMalloc : IUnknown {
  virtual void* Alloc(SIZE_T size) = 0;
  virtual void* Realloc(void* block, SIZE_T size) = 0;
  virtual void Free(void* block) = 0;
  virtual SIZE_T GetSize(void* block) = 0;
  virtual int DidAlloc(void* block) = 0;
  virtual void HeapMinimize() = 0;
};
using LPMALLOC = IMalloc*;

void* CoTaskMemAlloc(SIZE_T size);
void* CoTaskMemRealloc(void* block, SIZE_T size);
void CoTaskMemFree(void* block);
// The process's task allocator; the caller releases the reference.
HRESULT CoGetMalloc(DWORD context, IMalloc** malloc);

// Apartment set-up. Nothing is thread-bound here, so these only count calls: a second initialise
// on a thread answers S_FALSE, as COM does.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD flags);
void CoUninitialize();
HRESULT OleInitialize(void* reserved);
void OleUninitialize();
