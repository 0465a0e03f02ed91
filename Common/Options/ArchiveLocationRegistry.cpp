// CArchiveLocationRegistry: the registry value "Location".
#include "Common/Options/ArchiveLocationRegistry.h"

#include "Common/Options/ProductSecrets.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/WinError.h"

// Stores one string value under a per-user registry key and reads it back. Write creates the key
// when it is absent, so it needs no earlier setup, while Read only opens it and fails when there
// is none. Each call opens its own key handle and closes it before judging the result, so no state
// stays between calls.
BOOL CArchiveLocationRegistry::Write(const CString& location, LOGGER::CBWFuncLog& log) {
  HKEY key = nullptr;
  LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, CProductSecrets::kProductKey, 0, nullptr,
                                REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS) {
    BWLOG_CONDITION(log, u"RegCreateKey Failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetLastError( ) = %d", result);
    log.LogReturn(0);
    return FALSE;
  }
  // The size is in bytes and counts the terminating zero: a 10-character path gives (10 + 1) * 2 =
  // 22.
  const DWORD bytes = static_cast<DWORD>((location.GetLength() + 1) * sizeof(char16_t));
  result =
      RegSetValueExW(key, u"Location", 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(static_cast<const char16_t*>(location)), bytes);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) {
    BWLOG_CONDITION(log, u"RegSetValueEx Failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetLastError( ) = %d", result);
    return FALSE;
  }
  log.LogReturn(1);
  return TRUE;
}

BOOL CArchiveLocationRegistry::Read(CString& location) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, CProductSecrets::kProductKey, 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return FALSE;
  DWORD type = 0;
  DWORD bytes = 0;
  LONG result = RegQueryValueExW(key, u"Location", nullptr, &type, nullptr, &bytes);
  std::u16string text;
  if (result == ERROR_SUCCESS && type == REG_SZ && bytes >= sizeof(char16_t)) {
    text.resize(bytes / sizeof(char16_t));
    result = RegQueryValueExW(key, u"Location", nullptr, &type,
                              reinterpret_cast<LPBYTE>(text.data()), &bytes);
  } else if (result == ERROR_SUCCESS) {
    result = ERROR_INVALID_DATA;
  }
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return FALSE;
  // The second query set bytes to the size it copied, so the text is cut to that. For 22 bytes
  // that is 11 characters, and dropping the zero leaves 10; text stored without a zero loses
  // nothing.
  text.resize(bytes / sizeof(char16_t));
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  location = CString(text);
  return TRUE;
}
