// Stands in for the Windows file handle calls: CreateFileW and the reads, writes, seeks and sizes
// on the handle it returns (closed with CloseHandle, see HandleTable.h). Paths go through
// platform::ToFsPath. Failures set the Windows error numbers (GetLastError): 2 file not found,
// 3 path not found, 5 access denied (also for a folder opened as a file), 80 file exists
// (CREATE_NEW), 87 bad parameter, 112 disk full, 131 negative seek. Share modes are accepted and
// not enforced: Linux has no mandatory locks, so ERROR_SHARING_VIOLATION never arises here.
// Overlapped I/O, security attributes and template files are not supported (overlapped: 87).
// New files get mode 0666 less the umask, as other programs' files do.
// A name "\\.\pipe\NAME" opens the client end of a message pipe; ReadFile, WriteFile and
// FlushFileBuffers on pipe handles follow NamedPipes.h.
#pragma once

#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/WinTypes.h"

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD GENERIC_ALL = 0x10000000;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
inline constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
inline constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
inline constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
inline constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

struct SECURITY_ATTRIBUTES;  // accepted and ignored
struct OVERLAPPED;           // not supported: must be null
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPOVERLAPPED = OVERLAPPED*;
using PLARGE_INTEGER = LARGE_INTEGER*;

// INVALID_HANDLE_VALUE on failure. CREATE_ALWAYS and OPEN_ALWAYS set ERROR_ALREADY_EXISTS (183)
// on success when the file was there, else 0. A folder opens only with FILE_FLAG_BACKUP_SEMANTICS
// (for its times and attributes). FILE_FLAG_DELETE_ON_CLOSE removes the file when the handle
// closes; FILE_FLAG_WRITE_THROUGH makes each write durable.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES security, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// Reads up to |toRead| bytes; TRUE with 0 bytes at the end of the file.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
// FALSE when not every byte was written (|written| then says how many were).
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
               LPOVERLAPPED overlapped);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition,
                      DWORD moveMethod);
// The low 32 bits of the new position; INVALID_SET_FILE_POINTER with GetLastError() != 0 on
// failure.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
// INVALID_FILE_SIZE with GetLastError() != 0 on failure.
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
// Cuts or extends the file at the current position.
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);

struct FILETIME;
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
