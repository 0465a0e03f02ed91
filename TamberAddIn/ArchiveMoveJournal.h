// The record of an archive move under way, kept beside the option files from before the first
// file moves until the options name the folder that holds the whole archive. A move that its
// process did not live to end is finished or undone from this record at the next start
// (ArchiveMoveRecovery.h). Each write replaces the record whole and is on the disk when Write
// returns: a kill or a power cut leaves the last record written, never part of one.
#pragma once

#include "Platform/Win32/CString.h"
#include "TamberAddIn/ArchiveMove.h"

class CArchiveMoveJournal {
 public:
  enum class State {
    Moving,  // files may be in either folder; the options name the old one
    Moved,   // every file is in the new folder; the options may still name the old one
  };
  struct Record {
    State state = State::Moving;
    CString strOldFolder;
    CString strNewFolder;
    ARCHIVE_MOVE_LIST list;  // what moves, as the move built it before its first file
  };

  // The journal of the add-in whose custom options file is |strCustomOptionsPath|: in the same
  // folder. Empty when that path names no folder.
  static CString PathBeside(const CString& strCustomOptionsPath);

  explicit CArchiveMoveJournal(CString strPath) : m_strPath(std::move(strPath)) {}

  // Replaces the record with |record| and syncs it. FALSE, with the last error, when it could
  // not be written; an earlier record then stays as it was.
  BOOL Write(const Record& record);
  // 1 with |record| filled, 0 when there is no journal, -1 when one is there but cannot be read
  // (the last error says why; ERROR_INVALID_DATA for a record this code did not write).
  int Read(Record& record) const;
  // Removes the journal; TRUE when none is left. The removal need not reach the disk at once: a
  // record that comes back after a power cut is finished again to the same end.
  BOOL Remove();
  const CString& Path() const { return m_strPath; }

 private:
  CString m_strPath;
};

// Puts a file that another writer saved (the option files) on the disk, so that the journal
// that depends on it may go. FALSE, with the last error, when it cannot.
BOOL SyncSavedFile(const CString& strPath);
