// Moving the archive's files from one archive folder to another with one shell move operation:
// the full-text index files of the folder, and in its "Data" folder the numbered archive
// databases, the configuration database "conf" (it holds the encrypted archive key) and
// "GUID.dat", and the batch journals of a run that was cut off; each database's journal files go
// with it, since a database without its hot journal is a damaged one. A move that fails half-way is rolled back, so that one whole archive remains.
#pragma once

#include <vector>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

// Two parallel lists: each source and its destination.
struct ARCHIVE_MOVE_LIST {
  std::vector<CString> vecSources;
  std::vector<CString> vecDestinations;
};

// The files of the archive at |strOldFolder| that exist now, each with its place under
// |strNewFolder|: index files, numbered databases, conf and GUID.dat, journals beside them.
ARCHIVE_MOVE_LIST BuildArchiveMoveList(const CString& strOldFolder, const CString& strNewFolder);

// Characters of the double-zero-terminated form of |paths|: the sum of (length + 1), plus 1.
size_t GetMultiSzLength(const std::vector<CString>& paths);
// Writes that form into |pszBuffer| (GetMultiSzLength characters).
void BuildMultiSz(char16_t* pszBuffer, const std::vector<CString>& paths);

// Moves the archive (the list above) with |hOwner| owning the operation: 1 moved or nothing to
// move, 0 failed, -1 the user aborted. On 0 and -1 every file already moved has been put back.
int MoveArchiveData(HWND hOwner, const CString& strOldFolder, const CString& strNewFolder);
