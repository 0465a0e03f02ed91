// Stands in for OLE's compound-file functions (StgCreateDocfileOnILockBytes,
// StgOpenStorageOnILockBytes, StgOpenStorage, StgCreateStorageEx, StgCreateDocfile,
// StgIsStorageFile, WriteClassStg, ReadClassStg). Files are read whole and written whole: a commit
// replaces the file atomically (a new file beside it, then a rename), created with mode 0600.
// Not provided: STGFMT_FILE and STGFMT_NATIVE, sharing modes between processes (ignored), storage
// options, security descriptors (ignored).
// SaveStorageToFile is this stand-in's own: it writes a storage built in memory as a new file in
// one go, without the empty file that StgCreateDocfile writes first.
#pragma once

#include <filesystem>

#include "Platform/Com/Storage.h"
#include "Platform/Ole/LockBytes.h"

inline constexpr DWORD STGFMT_STORAGE = 0;
inline constexpr DWORD STGFMT_FILE = 3;
inline constexpr DWORD STGFMT_ANY = 4;
inline constexpr DWORD STGFMT_DOCFILE = 5;

struct STGOPTIONS {
  USHORT usVersion;
  USHORT reserved;
  ULONG ulSectorSize;
  const WCHAR* pwcsTemplateFile;
};
using PSECURITY_DESCRIPTOR = void*;

// A new, empty compound file on the lock bytes (written at once). STG_E_FILEALREADYEXISTS when the
// lock bytes hold data and `mode` lacks STGM_CREATE.
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* lockBytes, DWORD mode, DWORD reserved,
                                     IStorage** storage);
// The compound file on the lock bytes. STG_E_FILEALREADYEXISTS when they hold no compound file,
// STG_E_DOCFILECORRUPT when it is damaged.
HRESULT StgOpenStorageOnILockBytes(ILockBytes* lockBytes, IStorage* priority, DWORD mode,
                                   SNB exclude, DWORD reserved, IStorage** storage);
// The compound file at `name` (a Windows-style path). STG_E_FILENOTFOUND when it does not exist,
// otherwise as StgOpenStorageOnILockBytes.
HRESULT StgOpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                       DWORD reserved, IStorage** storage);
// A new compound file at `name`: replaces an existing file with STGM_CREATE, otherwise
// STG_E_FILEALREADYEXISTS. Only STGFMT_STORAGE and STGFMT_DOCFILE, and only IID_IStorage.
HRESULT StgCreateStorageEx(const WCHAR* name, DWORD mode, DWORD format, DWORD attributes,
                           STGOPTIONS* options, PSECURITY_DESCRIPTOR security, REFIID iid,
                           void** object);
HRESULT StgCreateDocfile(const OLECHAR* name, DWORD mode, DWORD reserved, IStorage** storage);
// S_OK when the file starts with the compound-file signature, S_FALSE when not,
// STG_E_FILENOTFOUND when it cannot be read.
HRESULT StgIsStorageFile(const OLECHAR* name);

HRESULT WriteClassStg(IStorage* storage, REFCLSID clsid);
HRESULT ReadClassStg(IStorage* storage, CLSID* clsid);

namespace platform::ole {

// Writes `storage` (one of this stand-in's storages, e.g. from MakeMemoryStorage; its tree as it is
// now, committed or not) as the compound file `file`, replacing it atomically (a hidden new file
// beside it, synced, then renamed) and durably. STG_E_INVALIDPARAMETER for another implementation's
// storage; `file` is left as it was on failure.
HRESULT SaveStorageToFile(IStorage* storage, const std::filesystem::path& file);

}  // namespace platform::ole
