// Stands in for the thread's last-error slot (GetLastError/SetLastError) and the one place where
// errno values become Windows error numbers.
#pragma once

#include "Platform/Win32/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD error);

namespace platform {
// Maps an errno value to the Windows error number the callers test.
DWORD ErrnoToWinError(int err);
// SetLastError(ErrnoToWinError(err)).
void SetLastErrorFromErrno(int err);
}  // namespace platform
