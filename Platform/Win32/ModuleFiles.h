// Stands in for the calls that name a module's file and the long and short forms of a path:
// GetModuleFileNameW (null: the program; otherwise the handle of a loaded code module, which is
// its load address as on Windows), GetLongPathNameW and GetShortPathNameW. Linux file systems have
// no 8.3 names: both forms of an existing path are the path itself.
#pragma once

#include "Platform/Win32/WinTypes.h"

// Characters copied without the terminator; when the buffer is too small the name is cut to
// |size| - 1 characters and ERROR_INSUFFICIENT_BUFFER is set. 0 for an unknown module.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
// The length written (without the terminator), or the size needed (with it) when |size| is too
// small; 0 with ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when the path does not exist.
DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD size);
DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD size);

namespace platform {

// The handle of the code module (program or shared library) that holds |address|.
HMODULE ModuleOfAddress(const void* address);
// GetModuleFileNameW for a handle that is the base of an object the dynamic loader has mapped
// (or null: the program); code modules loaded through LoadCodeModule are named by their own table.
DWORD LoadedObjectFileName(HMODULE module, LPWSTR fileName, DWORD size);

}  // namespace platform
