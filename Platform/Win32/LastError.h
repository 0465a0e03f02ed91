// Stands in for the thread's last-error slot (GetLastError/SetLastError) and the one place where
// errno values become Windows error numbers.
#pragma once

#include <filesystem>

#include "Platform/Win32/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD error);

namespace platform {
// Maps an errno value to the Windows error number the callers test.
DWORD ErrnoToWinError(int err);
// SetLastError(ErrnoToWinError(err)).
void SetLastErrorFromErrno(int err);
// As ErrnoToWinError for a call on |path|: a missing entry is ERROR_FILE_NOT_FOUND when its folder
// exists and ERROR_PATH_NOT_FOUND when the folder itself is missing, as Windows tells them apart.
DWORD PathErrnoToWinError(int err, const std::filesystem::path& path);
// SetLastError(PathErrnoToWinError(err, path)).
void SetLastErrorFromPathErrno(int err, const std::filesystem::path& path);
}  // namespace platform
