// Moving the archive's files from one archive folder to another with one shell move operation:
// the full-text index files of the folder, and in its "Data" folder the numbered archive
// databases, the configuration database "conf" (it holds the encrypted archive key) and
// "GUID.dat", and the batch journals of a run that was cut off; each database's journal files go
// with it, since a database without its hot journal is a damaged one. A move that fails half-way is
// rolled back, so that one whole archive remains; ArchiveMoveSteps.h makes a move that is cut off
// recoverable too.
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

// Moves every file of |list| at once, the journals beside each database with it: 1 moved or
// nothing to move, 0 failed, -1 the user aborted; on 0 and -1 the last error says why, and the
// files moved before the failure stay moved (PutArchiveBack takes them back).
int MoveArchiveFiles(HWND hOwner, const ARCHIVE_MOVE_LIST& list);
// Takes every file of |list| that is at its destination back to its source. A source that is
// still there wins over its destination: a destination with the same bytes is the copy of a move
// across file systems that had not yet removed its source, and goes; one with other bytes is
// kept beside it, and the answer is ERROR_FILE_EXISTS. A destination that is the source's own
// file under another name (through a link) stays: it is the source. A partial copy left beside a
// destination by a move cut off in its copy goes. 0 when every file is back.
DWORD PutArchiveBack(HWND hOwner, const ARCHIVE_MOVE_LIST& list);
// Moves the files of |list| still at their source, where their destination is free. 0 or the
// error of the move.
DWORD MoveArchiveRest(HWND hOwner, const ARCHIVE_MOVE_LIST& list);

// Moves the archive (the list above) with |hOwner| owning the operation: 1 moved or nothing to
// move, 0 failed, -1 the user aborted. On 0 and -1 every file already moved has been put back.
int MoveArchiveData(HWND hOwner, const CString& strOldFolder, const CString& strNewFolder);
