// Stands in for COM's structured-storage interfaces (objidl.h): IStorage and IEnumSTATSTG.
// Interfaces only; the implementation and the Stg* functions live in Platform/Ole.
#pragma once

#include "Platform/Com/Stream.h"

// Declares the contract for a tree of named elements, where a storage holds streams and further
// storages. A caller creates or opens a child through its parent and receives it in the last
// parameter, as a counted reference to release. EnumElements hands out an enumerator that
// describes the children as STATSTG records. The order of the virtual methods is the binary
// interface, so implementers and callers must be built against the same order.
inline constexpr IID IID_IStorage = {
    0x0000000B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IEnumSTATSTG = {
    0x0000000D, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

using SNB = LPOLESTR*;

struct IEnumSTATSTG : IUnknown {
  // |elements| must have room for |count| records; each name filled in is the caller's to free
  // with CoTaskMemFree.
  virtual HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumSTATSTG** clone) = 0;
};

struct IStorage : IUnknown {
  virtual HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                               IStream** stream) = 0;
  // The mode comes third here but second in CreateStream, so the two argument lists cannot be
  // swapped.
  virtual HRESULT OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                             IStream** stream) = 0;
  virtual HRESULT CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                IStorage** storage) = 0;
  virtual HRESULT OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                              DWORD reserved, IStorage** storage) = 0;
  virtual HRESULT CopyTo(DWORD excludedIidCount, const IID* excludedIids, SNB excludedNames,
                         IStorage* target) = 0;
  virtual HRESULT MoveElementTo(const OLECHAR* name, IStorage* target, const OLECHAR* newName,
                                DWORD flags) = 0;
  // Takes the STGC_ values declared with the streams.
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                               IEnumSTATSTG** elements) = 0;
  virtual HRESULT DestroyElement(const OLECHAR* name) = 0;
  virtual HRESULT RenameElement(const OLECHAR* oldName, const OLECHAR* newName) = 0;
  virtual HRESULT SetElementTimes(const OLECHAR* name, const FILETIME* created,
                                  const FILETIME* accessed, const FILETIME* modified) = 0;
  virtual HRESULT SetClass(REFCLSID clsid) = 0;
  // By COM's contract only the bits set in |mask| change: state 0x6 with bits 0x1 and mask 0x3
  // becomes 0x5.
  virtual HRESULT SetStateBits(DWORD bits, DWORD mask) = 0;
  // With STATFLAG_NONAME the name is left out, which spares the caller freeing it.
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};
using LPSTORAGE = IStorage*;
