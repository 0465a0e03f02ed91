/*
 * Asks the platform for the time and the account, turning failures into 0 or empty text rather
 * than exceptions of its own.
 */
#include "Common/SQL/VersionStamp.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Win32/Time.h"
#include "Platform/Win32/UserNames.h"

namespace storage {

ULONGLONG CurrentUtcFileTime() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined; high
  // 1 and low 5 give 4294967301.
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
  ULONG size = 0;
  GetUserNameExW(NameSamCompatible, nullptr, &size);  // asks for the size needed
  if (size == 0) return CString();
  std::vector<char16_t> buffer(size + 1, u'\0');
  size = static_cast<ULONG>(buffer.size());
  if (!GetUserNameExW(NameSamCompatible, buffer.data(), &size)) return CString();
  // The clamp keeps the reserved last element out of the text whatever size comes back.
  return CString(std::u16string(buffer.data(), std::min<size_t>(size, buffer.size() - 1)));
}

}  // namespace storage
