// What the start does with a move of the archive that its process did not live to end, before
// anything opens the archive: a move whose files had all arrived (journal state Moved) is
// finished, any other is undone, and the options and the registry value "Location" are pointed at
// the folder that then holds the whole archive. Nothing is taken on the journal's word alone: every
// file it lists must be found in one of the two folders before anything moves, and on the whole
// side afterwards. The journal goes only when that is done; when it cannot be (a file would not
// move, or listed files are in neither folder), the journal stays, so that the next start tries
// again, and no run may start meanwhile. A journal that cannot be used at all (unreadable, or none
// of the files it lists exists) is set aside under another name, kept for the user, and the
// options stay as they are.
#pragma once

#include <vector>

#include "Common/Options/COptions.h"
#include "Platform/Win32/CString.h"

struct ARCHIVE_MOVE_RECOVERY {
  enum class Outcome {
    None,        // no move was cut off
    Undone,      // the archive is whole in the old folder again
    Finished,    // the archive is whole in the new folder
    Failed,      // the archive may be split between the folders; dwError says why
    Incomplete,  // files of the archive are in neither folder (vecMissing); nothing moved
    SetAside,    // the journal could not be used and is now strSetAsidePath; nothing moved
  };
  Outcome outcome = Outcome::None;
  CString strOldFolder;  // empty when the journal could not be read
  CString strNewFolder;
  CString strJournalPath;           // the journal the start found
  CString strSetAsidePath;          // SetAside: where it was kept
  std::vector<CString> vecMissing;  // Incomplete: the listed files found in neither folder
  DWORD dwError = 0;  // Failed; SetAside: why the journal could not be read (0: it names nothing)
};

// Finishes or undoes the move recorded beside |strCustomOptionsPath|, sets the archive location
// of |options| to the folder of the whole archive and saves the custom options there (which
// writes the registry value too). The options are never pointed at a folder that holds no
// archive while the folder they name holds one.
ARCHIVE_MOVE_RECOVERY FinishCutOffArchiveMove(const CString& strCustomOptionsPath,
                                              COptions& options);

// True when |strFolder| holds an archive: its identifier GUID.dat, or rows in a database.
bool FolderHoldsArchive(const CString& strFolder);
