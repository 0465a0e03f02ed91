// One move of the archive to another folder that a cut at any moment leaves recoverable. Begin
// writes the move journal (state Moving) before the first file moves; MoveFiles moves them;
// Commit marks the journal Moved once every file is in the new folder; the caller then points the
// options and the registry at the new folder and Finish removes the journal and the emptied old
// folders. A failure before Commit is undone with PutBack. A process that ends anywhere in
// between leaves the journal, from which the next start finishes the move (after Commit) or
// undoes it (before), so that the options always come to name the folder of the whole archive.
// Used on one thread.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"
#include "TamberAddIn/ArchiveMoveJournal.h"

class CArchiveMove {
 public:
  // A move from |strOldFolder| to |strNewFolder| recorded in the journal at |strJournalPath|.
  CArchiveMove(const CString& strJournalPath, const CString& strOldFolder,
               const CString& strNewFolder);

  // Lists what moves and writes the journal. FALSE when it could not be written: nothing has
  // moved and no move may start.
  BOOL Begin();
  // Moves the files: 1 moved (or nothing to move), 0 failed, -1 the user aborted. On 0 and -1
  // the files moved so far stay where they are until PutBack.
  int MoveFiles(HWND hOwner);
  // After a failed MoveFiles or Commit: every moved file back, then the journal removed. FALSE
  // when a file could not be put back; the journal stays for the next start to finish.
  BOOL PutBack(HWND hOwner);
  // Marks the move done in the journal. FALSE when that could not be written (PutBack then).
  BOOL Commit();
  // Once the options name the new folder: the journal and the emptied old folders go.
  void Finish();

  // The error of the step that failed last.
  DWORD Error() const { return m_dwError; }
  const CString& OldFolder() const { return m_record.strOldFolder; }
  const CString& NewFolder() const { return m_record.strNewFolder; }

 private:
  BOOL Failed();

  CArchiveMoveJournal m_journal;
  CArchiveMoveJournal::Record m_record;
  DWORD m_dwError = 0;
};

// Removes the archive's "Data" folder and then the folder itself, each only when empty.
void RemoveEmptyArchiveFolders(const CString& strFolder);
