/*
 * Tries up to 999 names beside the file and stops at the first that works.
 */
#include "TamberAddIn/FileSetAside.h"

#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

CString SetFileAside(const CString& strPath) {
  for (int n = 1; n < 1000; ++n) {
    CString strAside = strPath + u".unusable";
    if (n > 1) {
      CString strNumber;
      strNumber.Format(u"%d", n);
      strAside += strNumber;
    }
    if (GetFileAttributesW(strAside) != INVALID_FILE_ATTRIBUTES) continue;
    if (MoveFileExW(strPath, strAside, MOVEFILE_WRITE_THROUGH)) return strAside;
    // A name taken since the attribute check just moves on to the next number; other errors end
    // the search.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return CString();
  }
  SetLastError(ERROR_ALREADY_EXISTS);
  return CString();
}
