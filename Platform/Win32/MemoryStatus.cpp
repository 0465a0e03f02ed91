// Memory figures from the kernel.
#include "Platform/Win32/MemoryStatus.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

// Fills the caller's record from one sysinfo snapshot, after checking that dwLength names exactly
// this layout. Counts arrive in blocks of mem_unit bytes, so each is multiplied by it. A failure
// returns before any field is written.
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
  if (status == nullptr || status->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) {
    platform::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  const DWORDLONG unit = info.mem_unit;
  status->ullTotalPhys = info.totalram * unit;
  status->ullAvailPhys = (info.freeram + info.bufferram) * unit;
  status->ullTotalPageFile = (info.totalram + info.totalswap) * unit;
  status->ullAvailPageFile = (info.freeram + info.bufferram + info.freeswap) * unit;
  // Guards the division against a zero total. The free share rounds down, so the load rounds up: 2
  // GiB available of 8 gives 100 - 25 = 75.
  status->dwMemoryLoad =
      status->ullTotalPhys == 0
          ? 0
          : static_cast<DWORD>(100 - status->ullAvailPhys * 100 / status->ullTotalPhys);
  struct rlimit limit {};
  DWORDLONG space = 1ULL << 47;
  // Only a finite soft limit replaces the 2^47 default.
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    space = limit.rlim_cur;
  status->ullTotalVirtual = space;
  status->ullAvailVirtual = space;
  status->ullAvailExtendedVirtual = 0;
  return TRUE;
}
