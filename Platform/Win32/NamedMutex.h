// Stands in for named mutexes as the programs use them between each other: one program holds a
// mutex for as long as it runs (CreateMutexW), the others test whether it is there (OpenMutexW,
// then CloseHandle), and a mutex may guard work shared between threads or processes
// (WaitForSingleObject, ReleaseMutex). A named mutex is a lock file "mutex-<hex>" in the per-user
// runtime folder: every open handle keeps a shared flock on it, so the mutex exists exactly while
// some handle to it is open, in any process, and vanishes with the last one even when a holder
// crashes; its ownership is an open-file-description lock on the file's first byte, let go on
// ReleaseMutex, on close, or when the owner ends. Not provided: unnamed mutexes
// (ERROR_NOT_SUPPORTED), recursion (a second wait by the owner succeeds without counting),
// WAIT_ABANDONED (a mutex whose owner ended is simply free).
#pragma once

#include <string>

#include "Platform/Win32/Synchronization.h"

inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;

// A handle to the mutex |name|; |initialOwner| owns it when this call made it. When it existed
// already the handle is still made, not owning it, and the last error is ERROR_ALREADY_EXISTS, so
// that a program can tell that it runs a second time. Null with the last error when the runtime
// folder or the lock file cannot be used.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
// A handle when some handle to |name| is open now; null with ERROR_FILE_NOT_FOUND when none is.
HANDLE OpenMutexW(DWORD access, BOOL inheritHandle, LPCWSTR name);
// FALSE with ERROR_NOT_OWNER when this handle does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

namespace platform {
// The lock file that stands for the mutex |name|.
std::string NamedMutexFile(std::u16string_view name);
}  // namespace platform
