// What the start does with a move of the archive that its process did not live to end, before
// anything opens the archive: a move whose files had all arrived (journal state Moved) is
// finished, any other is undone, and the options and the registry value "Location" are pointed at
// the folder that then holds the whole archive. The journal goes only when that is done; when it
// cannot be, the journal stays, so that the next start tries again, and no run may start meanwhile.
#pragma once

#include "Common/Options/COptions.h"
#include "Platform/Win32/CString.h"

struct ARCHIVE_MOVE_RECOVERY {
  enum class Outcome {
    None,      // no move was cut off
    Undone,    // the archive is whole in the old folder again
    Finished,  // the archive is whole in the new folder
    Failed,    // the archive may be split between the folders; dwError says why
  };
  Outcome outcome = Outcome::None;
  CString strOldFolder;
  CString strNewFolder;
  DWORD dwError = 0;
};

// Finishes or undoes the move recorded beside |strCustomOptionsPath|, sets the archive location
// of |options| to the folder of the whole archive and saves the custom options there (which
// writes the registry value too).
ARCHIVE_MOVE_RECOVERY FinishCutOffArchiveMove(const CString& strCustomOptionsPath,
                                              COptions& options);
