// Stands in for named mutexes as the system uses them between programs: one program holds a mutex
// for as long as it runs (CreateMutexW), the others only test whether it is there (OpenMutexW,
// then CloseHandle). A named mutex is a lock file in the per-user runtime folder held with flock:
// it is "there" exactly while some handle made by CreateMutexW keeps it locked, and it vanishes
// with the holder, even when the holder crashes. Not provided: waiting on a mutex, ReleaseMutex,
// ownership counts, unnamed mutexes (ERROR_NOT_SUPPORTED).
#pragma once

#include <string>

#include "Platform/Win32/Synchronization.h"

inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;

// A handle that holds the mutex |name| until it is closed. When another handle holds it already,
// the handle is still made (it does not hold the mutex) and the last error is ERROR_ALREADY_EXISTS.
// Null with the last error when the runtime folder or the lock file cannot be used.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
// A handle when some CreateMutexW handle holds |name| now; null with ERROR_FILE_NOT_FOUND when
// none does.
HANDLE OpenMutexW(DWORD access, BOOL inheritHandle, LPCWSTR name);

namespace platform {
// The lock file that stands for the mutex |name| (its UTF-8 bytes in hexadecimal, so that any
// name is a safe file name).
std::string NamedMutexFile(std::u16string_view name);
}  // namespace platform
