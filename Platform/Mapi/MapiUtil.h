// Stands in for MAPI's utility functions that the system calls: HrGetOneProp, FreeProws,
// FreePadrlist and OpenStreamOnFile. OpenStreamOnFile reads the whole file into a memory stream
// and, for a writable stream, writes it back on Commit; the prefix argument is not supported.
#pragma once

#include "Platform/Com/Stream.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiInterfaces.h"

// One property; MAPI_E_NOT_FOUND when absent (the PT_ERROR value is freed, not returned). The
// caller frees the value with MAPIFreeBuffer.
HRESULT HrGetOneProp(LPMAPIPROP object, ULONG tag, LPSPropValue* value);
// Frees every row's values and the set; null is allowed.
void FreeProws(LPSRowSet rows);
void FreePadrlist(LPADRLIST list);

inline constexpr ULONG SOF_UNIQUEFILENAME = 0x80000000u;
HRESULT OpenStreamOnFile(LPALLOCATEBUFFER allocate, LPFREEBUFFER free, ULONG flags,
                         const char* fileName, const char* prefix, LPSTREAM* stream);
