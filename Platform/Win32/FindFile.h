// Stands in for the Windows folder walk: FindFirstFileW, FindNextFileW and FindClose with
// WIN32_FIND_DATAW. The pattern is a folder and a name mask with '*' and '?', matched without
// regard to case as on Windows ("*.*" matches every name, with or without a dot). Entries come in
// name order (by upper-cased code units, as NTFS lists them), "." and ".." included as Windows
// lists them. The folder is read once at FindFirstFileW; later changes are not seen. Links are
// followed; a dangling link is listed as a file of size 0. Not provided: short (8.3) names,
// FindFirstFileExW.
#pragma once

#include "Platform/Win32/FileHandle.h"
#include "Platform/Win32/Time.h"
#include "Platform/Win32/WinTypes.h"

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  char16_t cFileName[MAX_PATH];
  char16_t cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// The first match, or INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (no match) or
// ERROR_PATH_NOT_FOUND (no such folder).
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
// FALSE with ERROR_NO_MORE_FILES after the last match.
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
BOOL FindClose(HANDLE find);

namespace platform {

// Whether |name| matches the Windows mask |mask| ('*', '?', case-insensitive).
bool MatchesWildcard(std::u16string_view mask, std::u16string_view name);

}  // namespace platform
