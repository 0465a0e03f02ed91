// Stands in for MAPI's memory functions (MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer,
// MAPIGetDefaultMalloc) and its initialisation calls (MAPIInitialize/MAPIUninitialize and
// ScInitMapiUtil/DeinitMapiUtil). A buffer owns every block allocated "more" on it; freeing the
// buffer frees them all. Thread-safe. The initialisation calls only count: there is no profile or
// subsystem to start.
#pragma once

#include "Platform/Com/Malloc.h"
#include "Platform/Mapi/MapiDefs.h"

using ALLOCATEBUFFER = SCODE(ULONG size, LPVOID* buffer);
using ALLOCATEMORE = SCODE(ULONG size, LPVOID parent, LPVOID* buffer);
using FREEBUFFER = ULONG(LPVOID buffer);
using LPALLOCATEBUFFER = ALLOCATEBUFFER*;
using LPALLOCATEMORE = ALLOCATEMORE*;
using LPFREEBUFFER = FREEBUFFER*;

// Zeroed memory, 16-byte aligned. MAPI_E_NOT_ENOUGH_MEMORY when short, MAPI_E_INVALID_PARAMETER
// for a null out pointer.
SCODE MAPIAllocateBuffer(ULONG size, LPVOID* buffer);
// A block freed with `parent`, which must come from MAPIAllocateBuffer (or MAPIAllocateMore, whose
// root buffer then owns it).
SCODE MAPIAllocateMore(ULONG size, LPVOID parent, LPVOID* buffer);
// Frees a buffer and every block allocated more on it; null is allowed. Returns 0.
ULONG MAPIFreeBuffer(LPVOID buffer);
// The task allocator (not reference counted).
LPMALLOC MAPIGetDefaultMalloc();

struct MAPIINIT_0 {
  ULONG ulVersion;
  ULONG ulFlags;
};
HRESULT MAPIInitialize(LPVOID init);
void MAPIUninitialize();
SCODE ScInitMapiUtil(ULONG flags);
void DeinitMapiUtil();
