// Stands in for the kernel's threads (processthreadsapi.h): CreateThread over std::thread, the
// thread handle as a waitable object with its exit code, and thread priorities mapped to Linux:
// THREAD_PRIORITY_IDLE runs the thread under SCHED_IDLE, the other levels below normal raise its
// nice value (LOWEST +10, BELOW_NORMAL +5), NORMAL and above run it at the process's own nice
// value (raising a priority above normal needs rights a user does not have). A thread is never
// killed: TerminateThread answers FALSE with ERROR_NOT_SUPPORTED, the owner asks it to stop and
// waits. A thread whose handles are all closed runs on, detached, until its procedure returns.
// GetCurrentThread gives the calling thread's pseudo handle, as on Windows: the priority calls
// take it for any thread, also one not made by CreateThread (a worker of a std::thread pool).
// Not provided: suspended creation, stack sizes, thread-local storage slots.
#pragma once

#include "Platform/Win32/Synchronization.h"
#include "Platform/Win32/WinTypes.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;
inline constexpr DWORD CREATE_SUSPENDED = 0x4;

// Null with the last error when no thread can be started (or |flags| asks for a suspended one).
// |threadId| receives the id that GetCurrentThreadId answers on the new thread.
HANDLE CreateThread(void* attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId);
// The calling thread's pseudo handle; valid only in the priority calls below, on that thread.
HANDLE GetCurrentThread();
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
BOOL TerminateThread(HANDLE thread, DWORD exitCode);

namespace platform {
// Threads made by CreateThread that have not returned yet, except those at
// THREAD_PRIORITY_LOWEST, which serve requests and never end by themselves. The mail-client host
// takes this to tell when the add-in has nothing left to do.
int BusyThreadCount();
// Test hook: the next CreateThread calls fail with ERROR_NOT_ENOUGH_MEMORY (count; 0 ends it).
void FailNextThreadCreations(int count);
}  // namespace platform
