/*
 * Keeps one record for the whole move: Begin fills its file list, MoveFiles and PutBack both work
 * from that list, and Commit writes the record again with its state changed. A step that fails
 * leaves its code for Error().
 */
#include "TamberAddIn/ArchiveMoveSteps.h"

#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"
#include "TamberAddIn/ArchiveMove.h"

CArchiveMove::CArchiveMove(const CString& strJournalPath, const CString& strOldFolder,
                           const CString& strNewFolder)
    : m_journal(strJournalPath) {
  m_record.strOldFolder = strOldFolder;
  m_record.strNewFolder = strNewFolder;
}

BOOL CArchiveMove::Failed() {
  m_dwError = GetLastError();
  // ERROR_GEN_FAILURE keeps Error() nonzero when the failed step set no last error.
  if (m_dwError == ERROR_SUCCESS) m_dwError = ERROR_GEN_FAILURE;
  return FALSE;
}

BOOL CArchiveMove::Begin() {
  LOGGER::CBWFuncLog log(u"CArchiveMove::Begin");
  m_record.state = CArchiveMoveJournal::State::Moving;
  m_record.list = BuildArchiveMoveList(m_record.strOldFolder, m_record.strNewFolder);
  if (m_journal.Write(m_record)) return TRUE;
  BWLOG_CONDITION(log, u"the move journal could not be written", LOGGER::SEVERITY_FAILURE);
  return Failed();
}

int CArchiveMove::MoveFiles(HWND hOwner) {
  const int nResult = MoveArchiveFiles(hOwner, m_record.list);
  if (nResult != 1) Failed();
  return nResult;
}

BOOL CArchiveMove::PutBack(HWND hOwner) {
  if (DWORD dwError = PutArchiveBack(hOwner, m_record.list); dwError != 0) {
    m_dwError = dwError;
    return FALSE;
  }
  // RemoveDirectoryW fails on a folder that still holds something, so other files there stay.
  RemoveDirectoryW(m_record.strNewFolder + u"\\Data");
  m_journal.Remove();
  return TRUE;
}

BOOL CArchiveMove::Commit() {
  m_record.state = CArchiveMoveJournal::State::Moved;
  return m_journal.Write(m_record) ? TRUE : Failed();
}

void CArchiveMove::Finish() {
  // The journal goes first: a cut after this leaves at worst the old folders, with no move to
  // recover.
  m_journal.Remove();
  RemoveEmptyArchiveFolders(m_record.strOldFolder);
}

void RemoveEmptyArchiveFolders(const CString& strFolder) {
  // Data goes first, since its parent is not empty while it exists.
  RemoveDirectoryW(strFolder + u"\\Data");
  RemoveDirectoryW(strFolder);
}
