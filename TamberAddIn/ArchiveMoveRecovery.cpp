#include "TamberAddIn/ArchiveMoveRecovery.h"

#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"
#include "TamberAddIn/ArchiveMove.h"
#include "TamberAddIn/ArchiveMoveJournal.h"
#include "TamberAddIn/ArchiveMoveSteps.h"

namespace {

using Outcome = ARCHIVE_MOVE_RECOVERY::Outcome;

ARCHIVE_MOVE_RECOVERY Failure(ARCHIVE_MOVE_RECOVERY result, DWORD dwError) {
  result.outcome = Outcome::Failed;
  result.dwError = dwError != ERROR_SUCCESS ? dwError : ERROR_GEN_FAILURE;
  return result;
}

}  // namespace

ARCHIVE_MOVE_RECOVERY FinishCutOffArchiveMove(const CString& strCustomOptionsPath,
                                              COptions& options) {
  ARCHIVE_MOVE_RECOVERY result;
  CArchiveMoveJournal journal(CArchiveMoveJournal::PathBeside(strCustomOptionsPath));
  CArchiveMoveJournal::Record record;
  const int nRead = journal.Read(record);
  if (nRead == 0) return result;
  LOGGER::CBWFuncLog log(u"FinishCutOffArchiveMove");
  if (nRead < 0) {
    BWLOG_CONDITION(log, u"the move journal cannot be read", LOGGER::SEVERITY_FATAL);
    return Failure(result, GetLastError());
  }
  result.strOldFolder = record.strOldFolder;
  result.strNewFolder = record.strNewFolder;
  const bool bForward = record.state == CArchiveMoveJournal::State::Moved;
  log.LogFormat(u"A move from %s to %s was cut off; it is %s", record.strOldFolder.GetString(),
                record.strNewFolder.GetString(), bForward ? u"finished" : u"undone");
  const DWORD dwMoved =
      bForward ? MoveArchiveRest(nullptr, record.list) : PutArchiveBack(nullptr, record.list);
  if (dwMoved != 0) {
    BWLOG_CONDITION(log, u"the archive could not be made whole", LOGGER::SEVERITY_FATAL);
    return Failure(result, dwMoved);
  }
  const CString& strWhole = bForward ? record.strNewFolder : record.strOldFolder;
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
