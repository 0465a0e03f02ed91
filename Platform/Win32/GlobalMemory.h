// Stands in for the Windows global memory blocks (GlobalAlloc and friends), which the storage
// layer uses to hand messages to its callers. A fixed block's handle is its address, as on Windows.
// A moveable block's handle is an opaque value that is never a valid address; its data may move on
// every GlobalReAlloc while it is unlocked. Every handle is checked against the table of live
// blocks, so a freed or foreign handle fails with ERROR_INVALID_HANDLE instead of crashing.
// Thread-safe. New bytes (at allocation and growth) are always zero. Not provided: discardable
// blocks (GMEM_DISCARDABLE is ignored), GMEM_MODIFY attribute changes, GlobalHandle, GlobalFlags.
#pragma once

#include "Platform/Win32/WinTypes.h"

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_NOCOMPACT = 0x0010;
inline constexpr UINT GMEM_NODISCARD = 0x0020;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_MODIFY = 0x0080;
inline constexpr UINT GMEM_DISCARDABLE = 0x0100;
inline constexpr UINT GMEM_SHARE = 0x2000;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Null on failure (ERROR_NOT_ENOUGH_MEMORY).
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's data, valid until the block is reallocated or freed; each lock of a moveable block
// must be matched by GlobalUnlock. Null for an invalid handle.
LPVOID GlobalLock(HGLOBAL block);
// TRUE while the block stays locked; FALSE with NO_ERROR once unlocked, FALSE with
// ERROR_NOT_LOCKED when it was not locked, FALSE with ERROR_INVALID_HANDLE for a bad handle.
BOOL GlobalUnlock(HGLOBAL block);
// The size asked for; 0 for a bad handle (ERROR_INVALID_HANDLE).
SIZE_T GlobalSize(HGLOBAL block);
// The block's handle after resizing (a fixed block gets a new handle when it moves), or null on
// failure, the block then unchanged. A locked block moves only when |flags| has GMEM_MOVEABLE; a
// fixed block only with GMEM_MOVEABLE as well.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
// Null on success; the handle itself on failure (ERROR_INVALID_HANDLE).
HGLOBAL GlobalFree(HGLOBAL block);
