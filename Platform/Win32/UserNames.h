// Stands in for the Windows user and computer names: GetUserNameW (the login name of the
// effective user), GetComputerNameW (the host name up to its first dot, in upper case as NetBIOS
// names are) and GetUserNameExW in the NameSamCompatible form "HOST\user". Other name formats
// fail with ERROR_NONE_MAPPED. There are no domains here: the computer stands in for the domain.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

enum EXTENDED_NAME_FORMAT {
  NameUnknown = 0,
  NameFullyQualifiedDN = 1,
  NameSamCompatible = 2,
  NameDisplay = 3,
  NameUniqueId = 6,
  NameCanonical = 7,
  NameUserPrincipal = 8,
};

inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
inline constexpr DWORD UNLEN = 256;

// |size| is the buffer's capacity in characters on entry. On success it becomes the length
// (GetUserNameW: with the terminator; the others: without). A buffer too small fails with
// ERROR_INSUFFICIENT_BUFFER (GetUserNameW), ERROR_BUFFER_OVERFLOW (GetComputerNameW) or
// ERROR_MORE_DATA (GetUserNameExW), |size| then the capacity needed with the terminator.
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);
BOOLEAN GetUserNameExW(EXTENDED_NAME_FORMAT format, LPWSTR buffer, PULONG size);

namespace platform {

CString UserName();
CString ComputerName();

}  // namespace platform
