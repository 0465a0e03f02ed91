// Special folders, long path forms, module files and module resources.
#pragma once

#include "Platform/Ui/CommonDialogs.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

namespace BWGlobalMFC {

// The folder of |csidl| without a trailing separator (created when missing, except the desktop,
// 0); empty when the platform has no such folder.
CString BW_GetSpecialFolder(int csidl);
// The long form of |shortPath| (here the path itself, since Linux has no 8.3 names): the length
// written, or the size needed when |outChars| is too small; 0 when the path does not exist.
DWORD ShortPathToLongPath(LPCWSTR shortPath, LPWSTR out, DWORD outChars);
// The shell item list of |path| when it exists (the caller frees it with ILFree or
// CoTaskMemFree), parsed by the desktop folder; null otherwise.
LPITEMIDLIST BW_GetPathIDList(CString path);
// The full name of |module|'s file (the helper library's own when null), or with |name| the
// path of |name| in that file's folder.
CString BWMakeFile(LPCWSTR name, HINSTANCE module);
// The text (UTF-16LE bytes) of a resource of |type| ("RT_HTML", the HTML type's number, another
// type name or number) named |name| (a name or a number): the file <type>/<name> of the resource
// library's folder, HTML for the HTML type. Empty when the library or resource is missing, or
// the name is not one plain file name; the second form loads the library by its file first.
CString BWGetResourceFile(HINSTANCE module, LPCWSTR name, LPCWSTR type);
CString BWGetResourceFile(LPCWSTR moduleFile, LPCWSTR name, LPCWSTR type);
// String |id| of |module|, of any length; empty when missing.
CString MyLoadString(UINT id, HINSTANCE module);

}  // namespace BWGlobalMFC
