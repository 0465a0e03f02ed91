// Stands in for COM's stream interfaces (objidl.h): ISequentialStream, IStream and STATSTG, the
// element description that streams and storages report, with the STGM_ mode flags. Interfaces
// only; the implementations live in Platform/Ole.
#pragma once

#include "Platform/Com/Bstr.h"
#include "Platform/Com/Unknown.h"
#include "Platform/Win32/Time.h"

// Declares the contract for reading and writing one element as a sequence of bytes, with the flags
// and the record that storages share. ISequentialStream moves data from the current position
// onward, and IStream adds seeking, resizing, copying, transactions and cloning. Stat fills a
// STATSTG, whose type field tells streams from storages. A mode is built by combining one access
// value, one sharing value and optional creation flags, for example STGM_READWRITE with
// STGM_SHARE_EXCLUSIVE gives 0x12.
inline constexpr IID IID_ISequentialStream = {
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
inline constexpr IID IID_IStream = {
    0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Access and sharing modes.
inline constexpr DWORD STGM_DIRECT = 0x00000000;
// Zero, so a bit test cannot find it; reading is recognised by the absence of STGM_WRITE and
// STGM_READWRITE.
inline constexpr DWORD STGM_READ = 0x00000000;
inline constexpr DWORD STGM_WRITE = 0x00000001;
inline constexpr DWORD STGM_READWRITE = 0x00000002;
inline constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
// The sharing values are one field, not separate bits: 0x30 contains both 0x20 and 0x10, so mask
// with 0x70 and compare for equality.
inline constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
inline constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
inline constexpr DWORD STGM_PRIORITY = 0x00040000;
inline constexpr DWORD STGM_CREATE = 0x00001000;
inline constexpr DWORD STGM_CONVERT = 0x00020000;
// Also zero: it is the behaviour when STGM_CREATE and STGM_CONVERT are absent.
inline constexpr DWORD STGM_FAILIFTHERE = 0x00000000;
inline constexpr DWORD STGM_TRANSACTED = 0x00010000;
inline constexpr DWORD STGM_DELETEONRELEASE = 0x04000000;
inline constexpr DWORD STGM_SIMPLE = 0x08000000;

// Element kinds of STATSTG::type.
inline constexpr DWORD STGTY_STORAGE = 1;
inline constexpr DWORD STGTY_STREAM = 2;
inline constexpr DWORD STGTY_LOCKBYTES = 3;

inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

inline constexpr DWORD STGC_DEFAULT = 0;
inline constexpr DWORD STGC_OVERWRITE = 1;
inline constexpr DWORD STGC_ONLYIFCURRENT = 2;

// pwcsName, when filled, is allocated with CoTaskMemAlloc and freed by the caller.
struct STATSTG {
  LPOLESTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  GUID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

struct ISequentialStream : IUnknown {
  // |read| receives the bytes actually delivered, which can be fewer than |size| at the end of the
  // stream.
  virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG size, ULONG* written) = 0;
};

struct IStream : ISequentialStream {
  // |move| is signed: -10 with STREAM_SEEK_END lands ten bytes before the end, and 0 with
  // STREAM_SEEK_CUR just reports the position.
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER newSize) = 0;
  virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                         ULARGE_INTEGER* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
  virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
  // By COM's contract the clone shares the bytes but has a seek position of its own.
  virtual HRESULT Clone(IStream** clone) = 0;
};
using LPSTREAM = IStream*;
