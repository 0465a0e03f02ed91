#include "Common/SQL/VersionStamp.h"

#include "Platform/Win32/Time.h"

namespace storage {

ULONGLONG CurrentUtcFileTime() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

ULONGLONG CurrentLocalFileTime() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  local.wMilliseconds = 0;  // to the second
  FILETIME stamp{};
  if (!SystemTimeToFileTime(&local, &stamp)) return 0;
  return (static_cast<ULONGLONG>(stamp.dwHighDateTime) << 32) | stamp.dwLowDateTime;
}

CString CurrentAccountName() {
  // INCOMPLETE: waits for the platform's GetUserNameExW (NameSamCompatible, "HOST\user").
  return CString();
}

}  // namespace storage
