// Stands in for the shell's special folders (SHGetFolderPathW, SHGetSpecialFolderPathW) and
// GetTempPathW. With TAMBER_ROOT set (see PrivateFolders.h) every folder lies under that root;
// otherwise:
//   CSIDL_APPDATA        $XDG_CONFIG_HOME (~/.config)
//   CSIDL_LOCAL_APPDATA  $XDG_DATA_HOME (~/.local/share)
//   CSIDL_PERSONAL       $XDG_DOCUMENTS_DIR (~/Documents)
//   CSIDL_WINDOWS        <state root>/Windows (the folder of the system's own .ini-style files)
//   CSIDL_PROGRAM_FILES  <state root>/ProgramFiles
//   temp (GetTempPathW)  the private temporary folder (PrivateFolders.h), ending in '/'
// Paths come back with '/' separators and no trailing separator (GetTempPathW excepted, as on
// Windows). Other CSIDL values fail with E_INVALIDARG.
#pragma once

#include <filesystem>
#include <optional>

#include "Platform/Win32/WinTypes.h"

// The same alias as Platform/Com/HResult.h, which holds the HRESULT codes (S_OK, E_FAIL ...).
using HRESULT = LONG;

inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_MYDOCUMENTS = CSIDL_PERSONAL;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_WINDOWS = 0x0024;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;

// Fills |path| (MAX_PATH characters). With CSIDL_FLAG_CREATE the folder is created when missing.
// S_OK, E_INVALIDARG for an unknown folder, E_FAIL when the path does not fit or cannot be made.
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create);
// The length written (without the terminator), or the size needed (with it) when |bufferLength|
// is too small; 0 on failure.
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);

namespace platform {

// The folder of a CSIDL value (flags stripped); nullopt for a value not listed above.
std::optional<std::filesystem::path> SpecialFolderPath(int csidl);

}  // namespace platform
