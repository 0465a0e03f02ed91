// The first-run flag: the per-user registry value "FIRST".
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/WinError.h"
#include "TamberAddIn/Connect.h"

namespace {
constexpr char16_t kProductKey[] = u"Software\\Brindlewick\\Tamber Archive for Outlook 2";
constexpr char16_t kFirstRunValue[] = u"FIRST";
}  // namespace

// Answers FALSE only when the value was read and is 0; a missing key, a missing value or a failed
// read all count as a first run.
BOOL CConnect::IsFirstRun() {
  LOGGER::CBWFuncLog log(u"CConnect::IsFirstRun");
  HKEY hKey = nullptr;
  LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, kProductKey, 0, KEY_READ, &hKey);
  if (result != ERROR_SUCCESS) {
    BWLOG_CONDITION(log, u"RegOpenKeyEx Failed", LOGGER::SEVERITY_FAILURE);
    // Registry functions return their error code instead of setting the last error, so the logged
    // number is the result itself.
    log.LogFormat(u"GetLastError( ) = %d", static_cast<int>(result));
    log.LogReturn(TRUE);
    return TRUE;
  }
  DWORD dwFirstRun = 1;
  DWORD size = sizeof dwFirstRun;
  result = RegQueryValueExW(hKey, kFirstRunValue, nullptr, nullptr,
                            reinterpret_cast<LPBYTE>(&dwFirstRun), &size);
  RegCloseKey(hKey);
  if (result != ERROR_SUCCESS) {
    BWLOG_CONDITION(log, u"RegQueryValueEx Failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetLastError( ) = %d", static_cast<int>(result));
    // A failed query may have touched the buffer, so the default is put back.
    dwFirstRun = 1;
  }
  BOOL bFirstRun = TRUE;
  if (0 == dwFirstRun) {
    log.WriteLog(CString(u"if( 0 == dwFirstRun )"));
    bFirstRun = FALSE;
  }
  log.LogReturn(bFirstRun);
  return bFirstRun;
}

// Stores the number as given: 0 makes later IsFirstRun calls answer FALSE, and any other value
// makes them answer TRUE.
BOOL CConnect::SetAsFirstRun(DWORD dwValue) {
  LOGGER::CBWFuncLog log(u"CConnect::SetAsFirstRun");
  HKEY hKey = nullptr;
  // Opens the key or creates it when missing, so this also works where IsFirstRun could not open
  // it. Other values under the key stay as they are.
  LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                &hKey, nullptr);
  if (result != ERROR_SUCCESS) {
    BWLOG_CONDITION(log, u"RegCreateKey Failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetLastError( ) = %d", static_cast<int>(result));
    log.LogReturn(FALSE);
    return FALSE;
  }
  result = RegSetValueExW(hKey, kFirstRunValue, 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&dwValue), sizeof dwValue);
  RegCloseKey(hKey);
  if (result != ERROR_SUCCESS) {
    BWLOG_CONDITION(log, u"RegSetValueEx Failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetLastError( ) = %d", static_cast<int>(result));
    log.LogReturn(FALSE);
    return FALSE;
  }
  log.LogReturn(TRUE);
  return TRUE;
}
