// Folder and file operations of the helper library. None of them changes the process's current
// folder. Deletion never leaves the folder it was given: symbolic links inside it are removed
// themselves, never followed, and "." and ".." are never entered. Results report failures.
#pragma once

#include "Platform/AFX/CFileFind.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/FindFile.h"
#include "Platform/Win32/WinTypes.h"

namespace BWGlobalMFC {

// 0 when the last folder of |path| was created now (missing folders above it are created too);
// -1 when it already existed or could not be made. A trailing separator is ignored.
int BWCreateFolder(CString path);
// The same step; kept as its own export.
int BWCreateFolder_(CString path);
// Creates |path| (bIsFolder) or the folder that holds it; 1 when that folder exists afterwards,
// else 0.
int BWEnsureFolderIsCreated(LPCWSTR path, BOOL bIsFolder);
// Deletes a file (a link itself, never its target). A read-only file is deleted only with
// bClearAttributes, which clears the attribute first (as Windows refuses read-only files).
BOOL BWDeleteFileEx(const CString& path, BOOL bClearAttributes);
// Removes an empty folder; FALSE and a log line when it cannot.
BOOL BWDeleteFolderEx(const CString& folder, BOOL bClearAttributes);
// Deletes the files of |folder|; with bRecursive also its subfolders with everything in them;
// with bRemoveFolder the folder itself. TRUE only when everything asked for was removed (without
// bRecursive subfolders are left in place and do not count as failures). A missing folder gives
// FALSE. A link to a folder given as |folder| is not entered: with bRemoveFolder the link is
// removed, else FALSE.
BOOL BWEmptyDirectory(const CString& folder, BOOL bClearAttributes, BOOL bRecursive,
                      BOOL bRemoveFolder);
// Copies the files of |source| into |target| (created when missing), replacing files there; with
// bRecursive also the subfolders. Links to folders are not followed. 1 when every entry was
// copied, 0 when any failed or |target| lies inside |source|.
int BWCopyFolder(const CString& source, const CString& target, BOOL bRecursive);
// Renames (moves within one file system); FALSE and log lines on failure.
BOOL BWRenameFile(LPCWSTR from, LPCWSTR to);
BOOL BWGetFileFindData(const CString& path, WIN32_FIND_DATAW& data);
// The file's size, 0 when it is not found.
ULONGLONG BWGetFileSize(const CString& path);
// The size and the last-write time (a FILETIME as one 64-bit value); 0 and the time unchanged
// when not found.
ULONGLONG BWGetFileSizeDate(const CString& path, LONGLONG& lastWrite);
BOOL BWGetFileModificationDate(const CString& path, LONGLONG& lastWrite);
// TRUE for an entry that is a reparse point and also hidden and system.
BOOL IsJunctionPoint(CFileFind& found);
// Total bytes (bTotal) or the bytes free to the caller on the file system that holds |path|;
// 0 on failure.
ULONGLONG GetDiskFreeSpaceEx1(CString path, BOOL bTotal);

}  // namespace BWGlobalMFC
