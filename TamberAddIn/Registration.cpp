// Applies the add-in's registration table to HKEY_CLASSES_ROOT.
#include "TamberAddIn/Registration.h"

#include <string>
#include <utility>
#include <vector>

#include "Common/Utility/CUtility.h"
#include "Platform/Com/ComServer.h"
#include "Platform/Com/Guid.h"
#include "Platform/Win32/CodeModules.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/WinError.h"
#include "TamberAddIn/Connect.h"

// The version numbers end up in the registry path and helpText becomes the default value of that
// key. Unregistration builds the path from the same numbers, so after changing them it no longer
// finds a version key written under the old ones.
const TYPELIB_RESOURCE g_TypeLibResource = {
    u"TamberAddInLib", u"TamberAddIn 1.0 Type Library", 1, 0, u"Connect", u"Connect Class"};

namespace {

constexpr char16_t kProgId[] = u"TamberAddIn.Connect.1";
constexpr char16_t kVersionIndependentProgId[] = u"TamberAddIn.Connect";
constexpr char16_t kClassName[] = u"Connect Class";

// Writes the default value of HKCR\<key> (and, when |name| is given, that value instead).
bool WriteText(const std::u16string& key, const char16_t* name, const std::u16string& value) {
  HKEY handle = nullptr;
  // Missing parent keys are created along the way, so a path such as TypeLib\{GUID}\1.0\0\win32
  // needs no earlier call for its "0" level. An existing key is simply opened.
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                      nullptr) != ERROR_SUCCESS)
    return false;
  // REG_SZ data is sized in bytes and includes the closing zero: the text "0" is stored as (1 + 1)
  // * 2 = 4 bytes.
  LONG result =
      RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
  RegCloseKey(handle);
  return result == ERROR_SUCCESS;
}

// Makes a key without writing a value, for Programmable, which works as a marker by being present.
bool MakeKey(const std::u16string& key) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                      nullptr) != ERROR_SUCCESS)
    return false;
  RegCloseKey(handle);
  return true;
}

// A missing key counts as removed.
bool RemoveTree(const std::u16string& key) {
  LONG result = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
  return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

// GetModuleFileNameW returns a length of 0 on failure, so the result is then an empty string,
// which RegisterConnectClass tests for.
std::u16string ModuleFile(HINSTANCE hModule) {
  char16_t path[MAX_PATH + 1] = {};
  DWORD length = GetModuleFileNameW(hModule, path, MAX_PATH);
  return std::u16string(path, length);
}

// The folder of a module file, without its last separator.
std::u16string FolderOf(const std::u16string& file) {
  // "C:\App\x.dll" gives "C:\App". A name without a separator, the empty one of a failed lookup
  // included, gives an empty folder, which RegisterInstallFolder refuses.
  const size_t slash = file.find_last_of(u"/\\");
  return slash == std::u16string::npos ? std::u16string() : file.substr(0, slash);
}

std::u16string ClassKey() { return u"CLSID\\" + platform::FormatGuid(CLSID_Connect); }

// With version 1 and 0 this yields TypeLib\{GUID}\1.0, one level below the GUID key that other
// versions of the library would share.
std::u16string TypeLibKey() {
  const auto& lib = g_TypeLibResource;
  return u"TypeLib\\" + platform::FormatGuid(LIBID_TamberAddInLib) + u"\\" +
         platform::Utf8ToUtf16(std::to_string(lib.majorVersion) + "." +
                               std::to_string(lib.minorVersion));
}

}  // namespace

HRESULT RegisterConnectClass(HINSTANCE hModule) {
  std::u16string file = ModuleFile(hModule);
  if (file.empty()) return SELFREG_E_CLASS;
  std::u16string clsid = platform::FormatGuid(CLSID_Connect);
  std::u16string classKey = ClassKey();
  // The chain stops at the first failure and does not roll back what was already written.
  // RemoveTree must come before the writes under classKey, or it would delete them; it clears
  // stale subkeys of an earlier registration. The ProgID keys are overwritten in place instead.
  bool ok =
      WriteText(kProgId, nullptr, kClassName) &&
      WriteText(std::u16string(kProgId) + u"\\CLSID", nullptr, clsid) &&
      WriteText(kVersionIndependentProgId, nullptr, kClassName) &&
      WriteText(std::u16string(kVersionIndependentProgId) + u"\\CLSID", nullptr, clsid) &&
      WriteText(std::u16string(kVersionIndependentProgId) + u"\\CurVer", nullptr, kProgId) &&
      RemoveTree(classKey) && WriteText(classKey, nullptr, kClassName) &&
      WriteText(classKey + u"\\ProgID", nullptr, kProgId) &&
      WriteText(classKey + u"\\VersionIndependentProgID", nullptr, kVersionIndependentProgId) &&
      MakeKey(classKey + u"\\Programmable") &&
      WriteText(classKey + u"\\InprocServer32", nullptr, file) &&
      WriteText(classKey + u"\\InprocServer32", u"ThreadingModel", u"Apartment") &&
      WriteText(classKey + u"\\TypeLib", nullptr, platform::FormatGuid(LIBID_TamberAddInLib));
  if (!ok) return SELFREG_E_CLASS;
  std::u16string libKey = TypeLibKey();
  // Unlike FolderOf, this keeps the last separator: "C:\App\x.dll" gives "C:\App\". Without a
  // separator npos + 1 wraps to 0 and the folder is empty.
  std::u16string folder = file.substr(0, file.find_last_of(u"/\\") + 1);
  // The class keys are already in place here, so SELFREG_E_TYPELIB means that the class was
  // registered but its library was not.
  ok = RemoveTree(libKey) && WriteText(libKey, nullptr, g_TypeLibResource.helpText) &&
       WriteText(libKey + u"\\0\\win32", nullptr, file) &&
       WriteText(libKey + u"\\FLAGS", nullptr, u"0") &&
       WriteText(libKey + u"\\HELPDIR", nullptr, folder);
  return ok ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT UnregisterConnectClass() {
  // Since missing keys pass, unregistering twice, or after a registration that stopped halfway,
  // still succeeds.
  bool ok = RemoveTree(kProgId) && RemoveTree(kVersionIndependentProgId) && RemoveTree(ClassKey());
  if (!ok) return SELFREG_E_CLASS;
  // The library's version key goes; its GUID key goes too once no other version is left.
  if (!RemoveTree(TypeLibKey())) return SELFREG_E_TYPELIB;
  std::u16string guidKey = u"TypeLib\\" + platform::FormatGuid(LIBID_TamberAddInLib);
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, guidKey.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS) {
    char16_t name[64];
    DWORD size = 64;
    // Asking for subkey 0 is enough to tell whether one exists. Any result but
    // ERROR_NO_MORE_ITEMS, such as a name too long for the buffer, counts as not empty and keeps
    // the key.
    bool empty = RegEnumKeyExW(handle, 0, name, &size, nullptr, nullptr, nullptr, nullptr) ==
                 ERROR_NO_MORE_ITEMS;
    RegCloseKey(handle);
    // The result is ignored: a GUID key left behind does not make the unregistration fail.
    if (empty) RemoveTree(guidKey);
  }
  return S_OK;
}

// DllRegisterServer calls this after the class registration succeeded, so a failure here leaves
// the class registered.
HRESULT RegisterInstallFolder(HINSTANCE hModule) {
  const std::u16string folder = FolderOf(ModuleFile(hModule));
  if (folder.empty()) return SELFREG_E_CLASS;
  // The tray program as the search buttons start it; programs carry no suffix here, and a start
  // of "<folder>\\X.exe" runs "<folder>/X".
  const std::u16string program = folder + u"\\TamberSearchforArchive.exe";
  return CUtility::SetModulePathInRegistry(folder.c_str(), program.c_str()) ? S_OK
                                                                            : SELFREG_E_CLASS;
}

HRESULT UnregisterInstallFolder(HINSTANCE hModule) {
  const std::u16string folder = FolderOf(ModuleFile(hModule));
  return CUtility::RemoveModulePathFromRegistry(folder.c_str()) ? S_OK : SELFREG_E_CLASS;
}
