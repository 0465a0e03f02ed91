// CProductSecrets: machine-hive settings with built-in defaults.
#include "Common/Options/ProductSecrets.h"

#include <algorithm>
#include <vector>

#include "Platform/Win32/Registry.h"
#include "Platform/Win32/WinError.h"

namespace {

// The built-in values; files written with them must keep opening.
constexpr const char16_t* kBuiltInContainerPassword = u"k!*!m5tnepz^%";
constexpr const char16_t* kBuiltInOptionsKey = u"pwqz!&*mvtr";
constexpr const char16_t* kBuiltInConfigFilesPassword = u"Tq8mZ3kR7vWx";

}  // namespace

// Writing and reading the container both ask here, so a container written before the registry
// value changes will not open under the new one.
CString CProductSecrets::GetOptionsContainerPassword() {
  return ReadMachineSetting(kContainerPasswordValue, kBuiltInContainerPassword);
}

CString CProductSecrets::GetOptionsKey() {
  return ReadMachineSetting(kOptionsKeyValue, kBuiltInOptionsKey);
}

CString CProductSecrets::GetConfigFilesPassword() {
  return ReadMachineSetting(kConfigFilesPasswordValue, kBuiltInConfigFilesPassword);
}

CString CProductSecrets::ReadMachineSetting(const char16_t* valueName, const char16_t* builtIn) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return CString(builtIn);
  }
  // Starts as the built-in text, so every failure below simply falls through to it.
  CString result(builtIn);
  DWORD type = 0;
  DWORD size = 0;
  // The first query passes no buffer and only fetches the type and the size in bytes. Other types
  // and sizes too small for one character keep the built-in text.
  if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size >= sizeof(char16_t)) {
    // One zeroed character more than the data needs, since a registry string may be stored without
    // its terminator: 10 bytes give 6 characters.
    std::vector<char16_t> buffer(size / sizeof(char16_t) + 1, u'\0');
    // |size| still holds the first query's byte count, so a value that has grown since then fails
    // here and the built-in text stays.
    if (RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()),
                         &size) == ERROR_SUCCESS) {
      const CString text(buffer.data());
      if (!text.IsEmpty()) result = text;
    }
    // The buffer held a secret: do not leave it in freed memory.
    std::fill(buffer.begin(), buffer.end(), u'\0');
  }
  RegCloseKey(key);
  return result;
}
