// Stands in for the shell's file operation (SHFileOperationW, shellapi.h) for the one kind the
// system runs through it: moving files (FO_MOVE), each source to its own destination
// (FOF_MULTIDESTFILES), without questions, missing destination folders made. A move within one
// file system is a rename; across file systems the file is copied beside its destination (mode
// 0600), synced, renamed over it, and only then is the source removed, so that a file is never
// lost half-way. The operation stops at the first file that cannot be moved; the files moved
// before it stay moved, as the shell leaves them. The progress display and the undo list are not
// provided; neither are FO_COPY, FO_DELETE, FO_RENAME (ERROR_NOT_SUPPORTED), wildcards, or one
// destination folder for many sources.
#pragma once

#include <filesystem>
#include <functional>

#include "Platform/Win32/WinUser.h"

inline constexpr UINT FO_MOVE = 0x0001;
inline constexpr UINT FO_COPY = 0x0002;
inline constexpr UINT FO_DELETE = 0x0003;
inline constexpr UINT FO_RENAME = 0x0004;

inline constexpr WORD FOF_MULTIDESTFILES = 0x0001;
inline constexpr WORD FOF_SILENT = 0x0004;
inline constexpr WORD FOF_NOCONFIRMATION = 0x0010;
inline constexpr WORD FOF_NOCONFIRMMKDIR = 0x0200;

struct SHFILEOPSTRUCTW {
  HWND hwnd = nullptr;
  UINT wFunc = 0;
  LPCWSTR pFrom = nullptr;  // paths, each ended by a zero, the list ended by one more
  LPCWSTR pTo = nullptr;    // the same form, one destination per source
  WORD fFlags = 0;
  BOOL fAnyOperationsAborted = FALSE;
  void* hNameMappings = nullptr;
  LPCWSTR lpszProgressTitle = nullptr;
};

// 0 when every file moved; else a Windows error number (the last error set too):
// ERROR_INVALID_PARAMETER for lists that do not pair up, ERROR_FILE_NOT_FOUND for a missing
// source, the error of the failed step otherwise.
int SHFileOperationW(SHFILEOPSTRUCTW* operation);

namespace platform {
// Removes what a move to |destination| across file systems leaves beside it when the process ends
// during the copy: the partial copy that was never renamed into place. The destination itself is
// not touched. True when none is left.
bool RemoveCutOffMoveCopy(LPCWSTR destination);

// Test seam: called before each source is moved; true makes that move fail (ERROR_WRITE_FAULT)
// as a full or failing disk would. Null removes it. Process-wide.
using FileOperationFault = std::function<bool(const std::filesystem::path& source)>;
void SetFileOperationFault(FileOperationFault fault);
}  // namespace platform
