// Stands in for OLE's ILockBytes and the lock bytes over a global memory block
// (CreateILockBytesOnHGlobal, GetHGlobalFromILockBytes). The block's size is always the size of
// the data: a storage saved into it leaves exactly the compound file's bytes there. Region locking
// is not supported (STG_E_INVALIDFUNCTION).
#pragma once

#include "Platform/Com/Stream.h"

inline constexpr IID IID_ILockBytes = {
    0x0000000A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct ILockBytes : IUnknown {
  virtual HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG size, ULONG* read) = 0;
  virtual HRESULT WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG size,
                          ULONG* written) = 0;
  virtual HRESULT Flush() = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
  virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
  virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};
using LPLOCKBYTES = ILockBytes*;

// Lock bytes over `block`, or over a new moveable, zero-initialised block when `block` is null.
// With `deleteOnRelease` the block is freed with the last reference; otherwise it stays the
// caller's. A handle that is not a live block makes the later reads and writes fail.
HRESULT CreateILockBytesOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, ILockBytes** lockBytes);
// The block under lock bytes made by CreateILockBytesOnHGlobal; E_INVALIDARG for any other object.
HRESULT GetHGlobalFromILockBytes(ILockBytes* lockBytes, HGLOBAL* block);
