// CUtility: the temporary folder, the install path from the registry and special folders.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/CodeModules.h"
#include "Platform/Win32/HtmlHelp.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/WinError.h"

namespace {

// The set, get and remove methods below share this one key, so they must go on using the same
// name.
constexpr const char16_t* kAppPathsKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tamber Archive for Outlook 2";
constexpr int kWindowsFolder = 36;

}  // namespace

CString CUtility::GetTempFolder() {
  // Without a buffer GetTempPathW returns the size needed, terminator included; the second call
  // returns the length without it, or again a needed size when the buffer is too small.
  const DWORD needed = GetTempPathW(0, nullptr);
  if (needed == 0) return CString();
  std::vector<char16_t> buffer(needed + 1, u'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  // The folder may have changed between the two calls: a length that does not fit is no path.
  if (length == 0 || length >= buffer.size()) return CString();
  return CString(std::u16string(buffer.data(), length));
}

// Asks for the size of the value first, then reads it. strModulePath is set only on success, so
// after FALSE it still holds what the caller put there.
BOOL CUtility::GetModulePathFromRegistry(CString& strModulePath) {
  LOGGER::CBWFuncLog log(u"CUtility::GetModulePathFromRegistry");
  HKEY key = nullptr;
  LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppPathsKey, 0, KEY_QUERY_VALUE, &key);
  if (status != static_cast<LONG>(ERROR_SUCCESS)) {
    BWLOG_CONDITION(log, u"RegOpenKeyEx Failed", LOGGER::SEVERITY_FAILURE);
    // Registry functions return their error code directly, so status is the code to log.
    log.LogFormat(u"GetLastError( ) = %d", static_cast<int>(status));
    log.LogReturn(FALSE);
    return FALSE;
  }
  DWORD size = 0;
  status = RegQueryValueExW(key, u"Path", nullptr, nullptr, nullptr, &size);
  if (status != static_cast<LONG>(ERROR_SUCCESS)) {
    BWLOG_CONDITION(log, u"if( ! pszModulePath )", LOGGER::SEVERITY_FAILURE);
    log.LogReturn(FALSE);
    RegCloseKey(key);
    return FALSE;
  }
  // Room for the value as stored plus a terminator of our own: a stored text need not end in
  // one, and its byte count may be odd.
  std::vector<char16_t> buffer(size / sizeof(char16_t) + 2, u'\0');
  // Offers one unit less than allocated, so the last stays zero. For "C:\A" stored with its
  // terminator, size is 10 bytes, the buffer has 5 + 2 = 7 units, and 6 of them (12 bytes) are
  // offered.
  DWORD read = static_cast<DWORD>((buffer.size() - 1) * sizeof(char16_t));
  // A value that has outgrown the buffer since its size was asked makes this call fail, and the
  // method returns FALSE.
  status = RegQueryValueExW(key, u"Path", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer.data()),
                            &read);
  RegCloseKey(key);
  BOOL result = FALSE;
  if (status != static_cast<LONG>(ERROR_SUCCESS)) {
    BWLOG_CONDITION(log, u"RegQueryValueEx Failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetLastError( ) = %d", static_cast<int>(status));
  } else {
    // Only the characters the value really holds, up to its first terminator.
    const size_t units = std::min<size_t>(read / sizeof(char16_t), buffer.size() - 1);
    std::u16string text(buffer.data(), units);
    // c_str() ends in a zero even when the stored value does not, so the length found never
    // exceeds units.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    strModulePath = CString(text);
    result = TRUE;
  }
  log.LogReturn(result);
  return result;
}

// Creates the key if needed and writes both values, a null argument as an empty text. Once the
// first write has failed, ok keeps the second from being tried.
BOOL CUtility::SetModulePathInRegistry(const char16_t* pszFolder, const char16_t* pszProgramFile) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAppPathsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != static_cast<LONG>(ERROR_SUCCESS))
    return FALSE;
  bool ok = true;
  for (const auto& [name, value] :
       {std::pair{u"Path", pszFolder}, std::pair{u"", pszProgramFile}}) {
    const std::u16string text = value ? value : u"";
    // The size is in bytes and counts the terminator: "C:\A" is written as 10 bytes.
    ok = ok && RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))) ==
                   static_cast<LONG>(ERROR_SUCCESS);
  }
  RegCloseKey(key);
  return ok ? TRUE : FALSE;
}

// Deletes the key only while it still names pszFolder, so a registration for another folder
// survives and the call still returns TRUE.
BOOL CUtility::RemoveModulePathFromRegistry(const char16_t* pszFolder) {
  CString strInstalled;
  if (!GetModulePathFromRegistry(strInstalled)) return TRUE;
  if (strInstalled != CString(pszFolder ? pszFolder : u"")) return TRUE;
  const LONG status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAppPathsKey);
  // A key that vanished between the read and the delete counts as removed.
  return status == static_cast<LONG>(ERROR_SUCCESS) ||
         status == static_cast<LONG>(ERROR_FILE_NOT_FOUND);
}

CString CUtility::GetSpecialFolderPath(int nCSIDL) {
  // The Windows folder is never created; 0 asks without the create flag, as the shell is asked.
  const int folder = nCSIDL == 0 || nCSIDL == kWindowsFolder ? nCSIDL : nCSIDL | CSIDL_FLAG_CREATE;
  char16_t path[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path) != 0) return CString();
  path[MAX_PATH - 1] = u'\0';
  return CString(path);
}

// The pointer is valid only while hModule stays loaded, which is up to the caller.
CUtility::PFNSHGETFOLDERPATHW CUtility::GetSHGetFolderPathProc(HMODULE hModule) {
  if (hModule == nullptr) return nullptr;
  return reinterpret_cast<PFNSHGETFOLDERPATHW>(GetProcAddress(hModule, "SHGetFolderPathW"));
}

// "a.chm" with the topic "b.htm" becomes the target "a.chm::/b.htm"; without a topic the file
// alone is passed.
HWND CUtility::OpenHelpTopic(HWND hWnd, const char16_t* pszHelpFile, const char16_t* pszTopic) {
  if (pszHelpFile == nullptr) return nullptr;
  CString strTarget(pszHelpFile);
  if (pszTopic != nullptr) {
    strTarget += u"::/";
    strTarget += pszTopic;
  }
  return HtmlHelpW(hWnd, strTarget, HH_DISPLAY_TOPIC, 0);
}
