#include "TamberAddIn/ArchiveMoveRecovery.h"

#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"
#include "TamberAddIn/ArchiveHoldings.h"
#include "TamberAddIn/ArchiveMove.h"
#include "TamberAddIn/ArchiveMoveJournal.h"
#include "TamberAddIn/ArchiveMoveSteps.h"
#include "TamberAddIn/FileSetAside.h"

namespace {

using Outcome = ARCHIVE_MOVE_RECOVERY::Outcome;

bool Exists(const CString& strPath) {
  return GetFileAttributesW(strPath) != INVALID_FILE_ATTRIBUTES;
}

ARCHIVE_MOVE_RECOVERY Failure(ARCHIVE_MOVE_RECOVERY result, DWORD dwError) {
  result.outcome = Outcome::Failed;
  result.dwError = dwError != ERROR_SUCCESS ? dwError : ERROR_GEN_FAILURE;
  return result;
}

// The journal goes aside and the options stay as they are; a journal that cannot even be moved
// stays where it is, and the archive is taken as split until it can.
ARCHIVE_MOVE_RECOVERY SetAside(ARCHIVE_MOVE_RECOVERY result, DWORD dwReason,
                               LOGGER::CBWFuncLog& log) {
  // Under its new name no later start takes it again, while the user can still read it.
  result.strSetAsidePath = SetFileAside(result.strJournalPath);
  if (result.strSetAsidePath.IsEmpty()) {
    BWLOG_CONDITION(log, u"the move journal could not be set aside", LOGGER::SEVERITY_FATAL);
    return Failure(result, GetLastError());
  }
  log.LogFormat(u"the move journal was set aside as %s", result.strSetAsidePath.GetString());
  result.outcome = Outcome::SetAside;
  result.dwError = dwReason;
  return result;
}

}  // namespace

bool FolderHoldsArchive(const CString& strFolder) {
  if (strFolder.IsEmpty()) return false;
  return Exists(strFolder + u"\\Data\\GUID.dat") ||
         CArchiveHoldings::Rows(strFolder, false) != CArchiveHoldings::Answer::None;
}

ARCHIVE_MOVE_RECOVERY FinishCutOffArchiveMove(const CString& strCustomOptionsPath,
                                              COptions& options) {
  ARCHIVE_MOVE_RECOVERY result;
  CArchiveMoveJournal journal(CArchiveMoveJournal::PathBeside(strCustomOptionsPath));
  CArchiveMoveJournal::Record record;
  const int nRead = journal.Read(record);
  if (nRead == 0) return result;
  LOGGER::CBWFuncLog log(u"FinishCutOffArchiveMove");
  result.strJournalPath = journal.Path();
  if (nRead < 0) {
    const DWORD dwError = GetLastError();
    BWLOG_CONDITION(log, u"the move journal cannot be read", LOGGER::SEVERITY_FATAL);
    return SetAside(result, dwError != ERROR_SUCCESS ? dwError : ERROR_INVALID_DATA, log);
  }
  result.strOldFolder = record.strOldFolder;
  result.strNewFolder = record.strNewFolder;
  const bool bForward = record.state == CArchiveMoveJournal::State::Moved;
  log.LogFormat(u"A move from %s to %s was cut off; it is %s", record.strOldFolder.GetString(),
                record.strNewFolder.GetString(), bForward ? u"finished" : u"undone");

  // What the journal lists, looked for in both folders before anything moves.
  const ARCHIVE_MOVE_LIST& list = record.list;
  size_t nFound = 0;
  for (size_t i = 0; i < list.vecSources.size(); ++i) {
    if (Exists(list.vecSources[i]) || Exists(list.vecDestinations[i])) {
      ++nFound;
    } else {
      result.vecMissing.push_back(bForward ? list.vecDestinations[i] : list.vecSources[i]);
    }
  }
  if (!list.vecSources.empty() && nFound == 0) {
    // Both folders gone or emptied: the journal speaks of an archive that is not there, and
    // following it would only point the options at an empty folder.
    BWLOG_CONDITION(log, u"none of the files the move journal lists exists",
                    LOGGER::SEVERITY_FAILURE);
    result.vecMissing.clear();
    return SetAside(result, 0, log);
  }
  if (!result.vecMissing.empty()) {
    // Moving the rest would not make the archive whole: everything stays where it is, so that the
    // user can put the missing files back and the next start ends the move then.
    BWLOG_CONDITION(log, u"files of the archive are in neither folder", LOGGER::SEVERITY_FATAL);
    for (const CString& strMissing : result.vecMissing)
      log.LogFormat(u"missing: %s", strMissing.GetString());
    result.outcome = Outcome::Incomplete;
    return result;
  }
  const CString& strWhole = bForward ? record.strNewFolder : record.strOldFolder;
  const CString strNamed = options.GetArchiveLocation();
  if (!FolderHoldsArchive(strWhole) && FolderHoldsArchive(strNamed)) {
    // The move had nothing of an archive to carry, while the options name one: they stay.
    BWLOG_CONDITION(log, u"the move journal would point away from the archive",
                    LOGGER::SEVERITY_FAILURE);
    return SetAside(result, 0, log);
  }

  // Both folders one directory (one a link to the other, made after the cut): every file is in
  // both already, and moving or removing any of them could only lose it.
  const bool bOneFolder = platform::SameFile(record.strOldFolder, record.strNewFolder);
  if (bOneFolder) {
    log.WriteLog(CString(u"both folders are one directory: nothing moves"));
  } else if (const DWORD dwMoved =
                 bForward ? MoveArchiveRest(nullptr, list) : PutArchiveBack(nullptr, list);
             dwMoved != 0) {
    BWLOG_CONDITION(log, u"the archive could not be made whole", LOGGER::SEVERITY_FATAL);
    return Failure(result, dwMoved);
  }
  for (size_t i = 0; i < list.vecSources.size(); ++i) {
    const CString& strThere = bForward ? list.vecDestinations[i] : list.vecSources[i];
    if (!Exists(strThere)) {
      log.LogFormat(u"%s did not arrive", strThere.GetString());
      return Failure(result, ERROR_FILE_NOT_FOUND);
    }
  }
  options.SetArchiveLocation(strWhole);
  // The options must name the whole archive on the disk before the journal that says where it
  // is may go.
  if (!options.SaveCustomOptions(strCustomOptionsPath) || !SyncSavedFile(strCustomOptionsPath)) {
    BWLOG_CONDITION(log, u"the options could not be saved", LOGGER::SEVERITY_FATAL);
    return Failure(result, GetLastError());
  }
  journal.Remove();
  if (bForward) {
    RemoveEmptyArchiveFolders(record.strOldFolder);
  } else {
    RemoveDirectoryW(record.strNewFolder + u"\\Data");
  }
  result.outcome = bForward ? Outcome::Finished : Outcome::Undone;
  return result;
}
