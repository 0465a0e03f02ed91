// Stands in for the Windows calls on files and folders by name: delete, move, copy, existence,
// folders, attributes, unique temporary names and free space. Paths go through platform::ToFsPath.
// Failures set the Windows error numbers: 2 file not found, 3 path not found, 5 access denied,
// 80 file exists, 145 folder not empty, 183 already exists. Not provided: ACLs, hard links,
// alternate data streams, the hidden/system attributes as settable flags (a name starting with
// '.' reads as hidden).
#pragma once

#include "Platform/Win32/FileHandle.h"
#include "Platform/Win32/WinTypes.h"

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

using PULARGE_INTEGER = ULARGE_INTEGER*;

// A folder is refused with ERROR_ACCESS_DENIED.
BOOL DeleteFileW(LPCWSTR fileName);
// Renames a file or folder. Without MOVEFILE_REPLACE_EXISTING an existing target fails with
// ERROR_ALREADY_EXISTS; with MOVEFILE_COPY_ALLOWED a file moves across file systems by copy.
// With MOVEFILE_WRITE_THROUGH it returns once the move is on the disk (the copy and the target's
// folder synced).
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);
// MoveFileExW(existing, target, MOVEFILE_COPY_ALLOWED).
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target);
// Copies a file. With failIfExists an existing target fails with ERROR_FILE_EXISTS. The copy is
// made beside the target and renamed over it at the end, so a failure (disk full) never leaves a
// half-written target.
BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists);
// TRUE for an existing file or folder (links followed).
BOOL PathFileExistsW(LPCWSTR path);
// The new folder gets mode 0777 less the umask. ERROR_ALREADY_EXISTS when it exists,
// ERROR_PATH_NOT_FOUND when its parent is missing.
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
// ERROR_DIR_NOT_EMPTY (145) for a folder with entries.
BOOL RemoveDirectoryW(LPCWSTR path);
// INVALID_FILE_ATTRIBUTES on failure. FILE_ATTRIBUTE_DIRECTORY for folders; READONLY when the
// owner may not write; HIDDEN for names starting with '.'; NORMAL for a file with none of these.
DWORD GetFileAttributesW(LPCWSTR path);
// Only FILE_ATTRIBUTE_READONLY has an effect (the owner's write permission); others are accepted.
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);
// With unique == 0 creates an empty file "<prefix up to 3 chars><4 hex digits>.tmp" in |path|
// (mode 0600, never an existing one) and returns its number; with unique != 0 only forms that
// name. |tempFileName| must hold MAX_PATH characters. 0 on failure.
UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR tempFileName);
BOOL GetDiskFreeSpaceExW(LPCWSTR directory, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalBytes, PULARGE_INTEGER totalFreeBytes);

namespace platform {
// True when both paths reach one file or folder, links followed: the same device and inode (what
// the volume serial number and file index of GetFileInformationByHandle tell on Windows). Two
// names of one file are not two copies of it: removing one may remove the only one. False when
// either path cannot be reached.
bool SameFile(LPCWSTR one, LPCWSTR other);
}  // namespace platform
