/*
 * Derives a user name and a computer name from the POSIX account and host calls and hands them out
 * in the Windows manner, through a buffer and its size. The three API functions reject a null
 * size, build the name as a CString and let one helper either copy it or report the capacity
 * needed. After a successful copy each function sets the size itself, because they count the
 * terminator differently.
 */
#include "Platform/Win32/UserNames.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

namespace platform {

CString UserName() {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  // The strings of the entry live in the local buffer, so the name must be copied into a CString
  // before returning.
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
      found->pw_name) {
    return CString::FromUtf8(found->pw_name);
  }
  // A user without a passwd entry (containers): the numeric id is still a stable name.
  return CString::FromUtf8(std::to_string(geteuid()));
}

CString ComputerName() {
  // The last byte is held back from gethostname and stays zero, so a cut-off name still ends.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return CString(u"LOCALHOST");
  std::string_view name(host);
  // Without a dot, find gives npos and the whole name stays; "box7.lan" becomes "BOX7".
  name = name.substr(0, name.find('.'));
  CString text = CString::FromUtf8(name);
  text.MakeUpper();
  return text;
}

}  // namespace platform

namespace {

// Copies |text| when it fits in |*size| characters with its terminator; else sets |*size| to
// the capacity needed and |tooSmall| as the error.
bool Deliver(const CString& text, LPWSTR buffer, DWORD* size, DWORD tooSmall) {
  DWORD needed = static_cast<DWORD>(text.GetLength()) + 1;
  // A null buffer acts as a size query: for "ann" it fails and reports 4.
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(tooSmall);
    return false;
  }
  std::copy(text.str().begin(), text.str().end(), buffer);
  buffer[text.GetLength()] = u'\0';
  return true;
}

}  // namespace

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CString name = platform::UserName();
  if (!Deliver(name, buffer, size, ERROR_INSUFFICIENT_BUFFER)) return FALSE;
  *size = static_cast<DWORD>(name.GetLength()) + 1;
  return TRUE;
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CString name = platform::ComputerName();
  if (!Deliver(name, buffer, size, ERROR_BUFFER_OVERFLOW)) return FALSE;
  *size = static_cast<DWORD>(name.GetLength());
  return TRUE;
}

BOOLEAN GetUserNameExW(EXTENDED_NAME_FORMAT format, LPWSTR buffer, PULONG size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (format != NameSamCompatible) {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  CString name = platform::ComputerName() + u'\\' + platform::UserName();
  if (!Deliver(name, buffer, size, ERROR_MORE_DATA)) return FALSE;
  *size = static_cast<ULONG>(name.GetLength());
  return TRUE;
}
