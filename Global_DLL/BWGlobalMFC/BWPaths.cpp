// Special folders, path forms and module texts.
#include "Global_DLL/BWGlobalMFC/BWPaths.h"

#include <vector>

#include "Global_DLL/BWGlobalMFC/BWGlobalMFCApp.h"
#include "Global_DLL/BWGlobalMFC/BWPathText.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/ModuleFiles.h"
#include "Platform/Win32/WinError.h"

namespace BWGlobalMFC {

CString BW_GetSpecialFolder(int csidl) {
  char16_t path[MAX_PATH] = {};
  int id = csidl;
  if (csidl != CSIDL_WINDOWS && (csidl & ~CSIDL_FLAG_CREATE) != 0) id |= CSIDL_FLAG_CREATE;
  if (SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path) < 0) return CString();
  return WithoutTrailingSeparator(CString(path));
}

DWORD ShortPathToLongPath(LPCWSTR shortPath, LPWSTR out, DWORD outChars) {
  return GetLongPathNameW(shortPath, out, outChars);
}

LPITEMIDLIST BW_GetPathIDList(CString) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}

CString BWMakeFile(LPCWSTR name, HINSTANCE module) {
  char16_t fileName[520] = {};
  if (GetModuleFileNameW(module != nullptr ? module : BWGlobalMFCModule(), fileName, 520) == 0) {
    return CString();
  }
  CString full(fileName);
  if (name == nullptr || *name == 0) return full;
  return JoinPath(ParentFolder(full), CString(name));
}

CString BWGetResourceFile(HINSTANCE, LPCWSTR, LPCWSTR) {
  // Resource libraries here carry strings, dialogs and bitmaps only: no other resource types.
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return CString();
}

CString BWGetResourceFile(LPCWSTR moduleFile, LPCWSTR name, LPCWSTR type) {
  HMODULE module = LoadLibraryExW(moduleFile, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return CString();
  CString text = BWGetResourceFile(module, name, type);
  FreeLibrary(module);
  return text;
}

CString MyLoadString(UINT id, HINSTANCE module) {
  AFX_MANAGE_STATE(BWGlobalMFCModuleState());
  std::vector<char16_t> buffer(256);
  for (;;) {
    int length = LoadStringW(module, id, buffer.data(), static_cast<int>(buffer.size()));
    if (length < static_cast<int>(buffer.size()) - 1) return CString(buffer.data(), length);
    buffer.resize(buffer.size() + 256);
  }
}

}  // namespace BWGlobalMFC
