// Stands in for the loader's code libraries (libloaderapi.h) as the COM in-process server loader
// and the add-in need them: a shared library loaded with dlopen becomes an HMODULE (a handle of
// the handle table), its exports are found with GetProcAddress, and GetModuleFileNameW names its
// file (null: the program's own file). When the library exports DllMain it is called with
// DLL_PROCESS_ATTACH after loading and DLL_PROCESS_DETACH before unloading, as the loader does;
// attach failing (FALSE) unloads it again. Loading the same file twice gives the same handle and
// needs two frees. Resource-only libraries are Platform/Ui/ResourceLibrary.h's.
// Not provided: search paths, LoadLibraryExW flags, thread attach/detach notifications.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Win32/WinTypes.h"

using FARPROC = void (*)();
inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;

FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// Characters copied without the terminator; 0 with the last error on failure. A buffer too
// small gets the path cut and ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

namespace platform {
// Null with ERROR_MOD_NOT_FOUND (and the loader's text in |error|) when the library cannot be
// loaded or its DllMain refuses.
HMODULE LoadCodeModule(const std::filesystem::path& file, std::string* error = nullptr);
// Calls DllMain's detach and unloads once the last load is freed. FALSE for no such module.
BOOL FreeCodeModule(HMODULE module);
// The file of a loaded code module.
std::optional<std::filesystem::path> CodeModulePath(HMODULE module);
}  // namespace platform
