// Stands in for GlobalMemoryStatusEx: physical memory from sysinfo(2), page file as swap, the
// virtual address space as the process's address-space limit (RLIMIT_AS, or 128 TiB without one).
#pragma once

#include "Platform/Win32/WinTypes.h"

struct MEMORYSTATUSEX {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  DWORDLONG ullTotalPhys;
  DWORDLONG ullAvailPhys;
  DWORDLONG ullTotalPageFile;
  DWORDLONG ullAvailPageFile;
  DWORDLONG ullTotalVirtual;
  DWORDLONG ullAvailVirtual;
  DWORDLONG ullAvailExtendedVirtual;
};
using LPMEMORYSTATUSEX = MEMORYSTATUSEX*;

// FALSE with ERROR_INVALID_PARAMETER when dwLength is not sizeof(MEMORYSTATUSEX).
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status);
