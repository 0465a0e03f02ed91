// Special folders, path forms and module texts.
#include "Global_DLL/BWGlobalMFC/BWPaths.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Global_DLL/BWGlobalMFC/BWGlobalMFCApp.h"
#include "Global_DLL/BWGlobalMFC/BWPathText.h"
#include "Platform/Com/Bstr.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/ModuleFiles.h"
#include "Platform/Win32/WinError.h"

namespace BWGlobalMFC {

namespace {

constexpr ULONG_PTR kHtmlResourceType = 23;

// A resource's name as a file name in its type's folder: an integer id in decimal, a text as it
// is; nothing for a text that is not one plain file name (no way out of the library's folder).
std::optional<std::u16string> ResourceNamePart(LPCWSTR name) {
  // Null has to be caught first: IS_INTRESOURCE also holds for it and would turn it into the name
  // "0".
  if (name == nullptr) return std::nullopt;
  if (IS_INTRESOURCE(name)) {
    // For an integer resource the pointer value is the id and must not be dereferenced; 101
    // becomes "101".
    const std::string digits = std::to_string(reinterpret_cast<ULONG_PTR>(name));
    return std::u16string(digits.begin(), digits.end());
  }
  const std::u16string text(name);
  if (text.empty() || text == u"." || text == u".." ||
      text.find_first_of(u"/\\") != std::u16string::npos)
    return std::nullopt;
  return text;
}

// The folder of a resource type: "RT_HTML" (any case) and the HTML type's number are "HTML".
std::optional<std::u16string> ResourceTypePart(LPCWSTR type) {
  if (type == nullptr) return std::nullopt;
  // The integer case is decided first, so that CString never reads a small number as an address.
  // Type 23 and "rt_html" both give "HTML", while type 10 falls through to "10".
  if (IS_INTRESOURCE(type) ? reinterpret_cast<ULONG_PTR>(type) == kHtmlResourceType
                           : CString(type).CompareNoCase(u"RT_HTML") == 0)
    return u"HTML";
  return ResourceNamePart(type);
}

}  // namespace

CString BW_GetSpecialFolder(int csidl) {
  char16_t path[MAX_PATH] = {};
  int id = csidl;
  // The create flag is added to any id but the desktop's 0 and CSIDL_WINDOWS: 0x1A becomes 0x801A.
  if (csidl != CSIDL_WINDOWS && (csidl & ~CSIDL_FLAG_CREATE) != 0) id |= CSIDL_FLAG_CREATE;
  if (SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path) < 0) return CString();
  return WithoutTrailingSeparator(CString(path));
}

DWORD ShortPathToLongPath(LPCWSTR shortPath, LPWSTR out, DWORD outChars) {
  return GetLongPathNameW(shortPath, out, outChars);
}

// The path is checked for existence before the shell is asked. The BSTR is freed whether or not
// parsing succeeds, and a failed parse is turned into null, so the caller has a list to free only
// when the result is not null.
LPITEMIDLIST BW_GetPathIDList(CString path) {
  if (!PathFileExistsW(path.GetString())) return nullptr;
  platform::ComPtr<IShellFolder> desktop;
  if (FAILED(SHGetDesktopFolder(desktop.Out()))) return nullptr;
  BSTR name = SysAllocString(path.GetString());
  LPITEMIDLIST list = nullptr;
  if (name != nullptr &&
      FAILED(desktop->ParseDisplayName(nullptr, nullptr, name, nullptr, &list, nullptr))) {
    list = nullptr;
  }
  SysFreeString(name);
  return list;
}

CString BWMakeFile(LPCWSTR name, HINSTANCE module) {
  char16_t fileName[520] = {};
  // A null |module| is replaced by the library's own handle, because GetModuleFileNameW would take
  // null as the program's file.
  if (GetModuleFileNameW(module != nullptr ? module : BWGlobalMFCModule(), fileName, 520) == 0) {
    return CString();
  }
  CString full(fileName);
  if (name == nullptr || *name == 0) return full;
  // For a module "/opt/x/lib.so" and the name "a.txt" this gives "/opt/x/a.txt".
  return JoinPath(ParentFolder(full), CString(name));
}

CString BWGetResourceFile(HINSTANCE module, LPCWSTR name, LPCWSTR type) {
  const std::shared_ptr<platform::ui::ResourceModule> library =
      platform::ui::FindResourceModule(module);
  const std::optional<std::u16string> typePart = ResourceTypePart(type);
  const std::optional<std::u16string> namePart = ResourceNamePart(name);
  if (!library || !typePart || !namePart) {
    // The last error separates the two causes: an unknown module, or a name or type that cannot be
    // a resource file.
    SetLastError(library ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_MOD_NOT_FOUND);
    return CString();
  }
  std::ifstream in(
      library->Folder() / std::filesystem::path(*typePart) / std::filesystem::path(*namePart),
      std::ios::binary);
  if (!in) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return CString();
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The resource's bytes are UTF-16LE text; an odd last byte is no character.
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    // The low byte comes first: 41 00 gives 0x0041, "A". Without the unsigned casts a low byte
    // such as 0xE9 could be sign-extended and spoil the upper half.
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return CString(text);
}

CString BWGetResourceFile(LPCWSTR moduleFile, LPCWSTR name, LPCWSTR type) {
  HMODULE module = LoadLibraryExW(moduleFile, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return CString();
  // The text is copied out while the module is still loaded, because the lookup goes by its
  // handle; FreeLibrary follows on success and failure alike.
  CString text = BWGetResourceFile(module, name, type);
  FreeLibrary(module);
  return text;
}

CString MyLoadString(UINT id, HINSTANCE module) {
  AFX_MANAGE_STATE(BWGlobalMFCModuleState());
  std::vector<char16_t> buffer(256);
  for (;;) {
    int length = LoadStringW(module, id, buffer.data(), static_cast<int>(buffer.size()));
    // LoadStringW cuts a long text to the buffer size less one and reports that length, so exactly
    // 255 of 256 may be a cut text and is read again with 512. A missing string has length 0 and
    // ends the loop with an empty text.
    if (length < static_cast<int>(buffer.size()) - 1) return CString(buffer.data(), length);
    buffer.resize(buffer.size() + 256);
  }
}

}  // namespace BWGlobalMFC
