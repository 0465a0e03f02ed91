// The "data deleted" flag of the user options: set when the archived data were deleted on the
// security page, it asks for a new, empty index in place of one that may still name the deleted
// rows. It is cleared on the disk as soon as that index exists, and it never empties an index of
// an archive that holds rows: those rows are findable only through it.
#include "Platform/Logging/BWLog.h"
#include "TamberAddIn/ArchiveHoldings.h"
#include "TamberAddIn/ArchiveMoveJournal.h"
#include "TamberAddIn/Connect.h"

BOOL CConnect::IsNewIndexDue() {
  if (!m_Options.IsDataDeleted()) return FALSE;
  // Rows in the archive were written after the deletion (a database that cannot be read is taken
  // to hold some): the flag has outlived its purpose.
  if (CArchiveHoldings::Rows(m_strArchiveLocation, false) == CArchiveHoldings::Answer::None)
    return TRUE;
  LOGGER::CBWFuncLog log(u"CConnect::IsNewIndexDue");
  log.WriteLog(CString(u"the archive holds rows again: its index is kept"));
  EndDataDeletion();
  return FALSE;
}

void CConnect::EndDataDeletion() {
  LOGGER::CBWFuncLog log(u"CConnect::EndDataDeletion");
  m_Options.SetDataDeleted(FALSE);
  if (m_strUserOptionsPath.IsEmpty()) return;
  // On the disk before anything is indexed: a later start that still read the flag would empty
  // the index again.
  if (!m_Options.SaveUserOptions(m_strUserOptionsPath) || !SyncSavedFile(m_strUserOptionsPath))
    BWLOG_CONDITION(log, u"the user options could not be saved", LOGGER::SEVERITY_FAILURE);
}
