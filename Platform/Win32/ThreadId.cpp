// The kernel's thread id, read once per thread.
#include "Platform/Win32/ThreadId.h"

#include <sys/syscall.h>
#include <unistd.h>

DWORD GetCurrentThreadId() {
  thread_local const DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
  return id;
}
