// Stands in for the corner of the shell namespace (shlobj.h) the programs reach: item lists of
// file-system paths, the desktop folder that parses a path into one, and the calls that read and
// free them. An item list here is one block of the task allocator (free it with CoTaskMemFree or
// ILFree) holding the path as it was given; only SHGetPathFromIDListW reads it. Not provided:
// virtual folders, relative lists, binding, enumeration, attributes or any other method of a
// shell folder besides ParseDisplayName.
#pragma once

#include <string_view>

#include "Platform/Com/Unknown.h"
#include "Platform/Win32/WinUser.h"

struct SHITEMID {
  USHORT cb;
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using PIDLIST_RELATIVE = ITEMIDLIST*;

struct IBindCtx;

inline constexpr IID IID_IShellFolder = {
    0x000214E6, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IShellFolder : IUnknown {
  // Parses |displayName|, a path of an existing file or folder, into a new item list in *list
  // (the caller frees it with the task allocator) and sets *eaten (when given) to the characters
  // parsed. A path that does not exist gives HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), a null or
  // empty one E_INVALIDARG, and *list null. |owner|, |context| and |attributes| are ignored.
  virtual HRESULT ParseDisplayName(HWND owner, IBindCtx* context, LPWSTR displayName, ULONG* eaten,
                                   PIDLIST_RELATIVE* list, ULONG* attributes) = 0;
};
using LPSHELLFOLDER = IShellFolder*;

// The desktop folder, the root that parses full paths; the caller releases the reference.
HRESULT SHGetDesktopFolder(IShellFolder** folder);
// Copies the path of |list| into |path| (MAX_PATH characters). FALSE with an empty |path| for a
// list it did not make or a path too long for MAX_PATH.
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path);
void ILFree(PIDLIST_ABSOLUTE list);

namespace platform::ui {

// A new item list of the task allocator holding |path|; null when memory is short.
PIDLIST_ABSOLUTE MakeItemList(std::u16string_view path);

}  // namespace platform::ui
