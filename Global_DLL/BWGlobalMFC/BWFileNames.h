// Free names for files and folders about to be written, temporary files and folders, GUID texts
// and folder listings. Existence is tested by a file search on the candidate; a name chosen here
// may be taken by another process before it is used, except the temporary file and folder, which
// are created here atomically.
#pragma once

#include "Platform/AFX/CStringArray.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

namespace BWGlobalMFC {

// The path itself, else "base(n).ext" for n = 1, 2 ... (the first that does not exist).
CString BW_FindFileAndRenameIfExist(CString path);
// "base.001", "base.002" ... or "base.<prefix>001" ...; a path ending in a three-digit number
// counts on from it. With bReturnLast the last existing name before the free one.
CString BWFindFileAndRenameIfExist00X(CString path, int bReturnLast, CString prefix);
// The path itself, else "Copy of name", then "Copy (2) of name", "Copy (3) of name" ... in the
// path's folder.
CString BWFindFileAndRenameIfExist_Copy(const CString& path);
// |name| itself, else "name(1)", "name(2)" ... : the first not in |list| (ignoring case). An
// empty or missing list gives |name|.
CString BWCheckRepeatedString(CString name, CStringArray* list);
// parent\0000000<start>, parent\<start + 1> ... as eight digits: the first that does not exist
// (not created).
CString BWCreateUniqueFolder(const CString& parent, int start);
// With |name|: folder + name. Without: a new empty file "KLVxxxx" + extension (".tmp" when none
// is given) created atomically with mode 0600 in |folder| (the private temporary folder when
// empty); the caller writes it and removes it. Empty when no file could be created.
CString BW_MakeTempFile(CString name, CString extension, CString folder);
// A new empty folder "KLVxxxx" (mode 0700) made atomically in |parent| (the private temporary
// folder when null or empty); empty when none could be made.
CString MakeBWTempFolder(LPCWSTR parent);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", or with bPlain the 32 digits alone.
CString BWCreateStringGUID(BOOL bPlain);
// The names of |folder|'s subfolders (bFiles FALSE; "." and ".." left out) or of its files that
// are neither hidden nor system (bFiles TRUE, matching |pattern| when given). FALSE with |out|
// unchanged when the search finds nothing; else |out| is emptied first.
BOOL EnumFilesAndFolders(CStringArray* out, const CString& folder, LPCWSTR pattern, BOOL bFiles);
BOOL BWEnumFilesAndFolders(CStringArray* out, CString folder, CString pattern, BOOL bFiles);
// Appends the files of |folder| matching |pattern| that are neither hidden nor system, as names
// or full paths. FALSE when the search finds nothing.
BOOL BWEnumAllFiles(CString folder, CStringArray* out, CString pattern, BOOL bFullPath);

}  // namespace BWGlobalMFC
