// COptionFields: the runs of elements both option sets write and read alike.
#include "Common/Options/FolderSelection.h"
#include "Common/Options/OptionDefaults.h"
#include "Common/Options/OptionFields.h"

// Moves the shared option members to and from their XML elements, one run of elements at a time.
// Each writing method has a reading partner that uses the same element names, so a renamed element
// must change in both or saved values are no longer found. Values go straight between the members
// and the writer or reader, with range checks only for the database size and the idle time.
void COptionFields::WriteCustomOptions(COptionWriter& writer) const {
  writer.AddULongLong(u"m_ullMaxDBFileSize", m_ullMaxDBFileSize);
  writer.AddLong(u"m_lIdleTime", m_lIdleTime);
  writer.AddBool(u"m_bCompressed", m_bCompressed);
  writer.AddBool(u"m_bLastSessionPaused", m_bLastSessionPaused);
  writer.AddBool(u"m_bDontShowPausedWarning", m_bDontShowPausedWarning);
  writer.AddBool(u"m_bAlwaysStartAsAuto", m_bAlwaysStartAsAuto);
  writer.AddText(u"m_strArchiveLocation", m_strArchiveLocation);
  writer.AddBool(u"m_bEnableLogging", m_bEnableLogging);
}

// |ullMaxSizeLimit| serves both as the largest size accepted and as the replacement for a size
// that is out of range.
void COptionFields::ReadCustomOptions(COptionReader& reader, ULONGLONG ullMaxSizeLimit) {
  // The conversion stores into the member at once, so the range check has to follow it. A missing
  // element or an empty text skips the block and keeps the size already held.
  if (reader.Find(u"m_ullMaxDBFileSize") &&
      COptionValues::StringToULongLong(reader.Value(), m_ullMaxDBFileSize)) {
    // Zero also stands for text without digits: "abc" converts to 0 and so becomes the limit. "-1"
    // converts to the largest 64-bit value and is cut down to the limit as well.
    if (m_ullMaxDBFileSize == 0 || m_ullMaxDBFileSize > ullMaxSizeLimit) {
      m_ullMaxDBFileSize = ullMaxSizeLimit;
    }
  }
  if (reader.Find(u"m_lIdleTime")) {
    // Read into a local first, so that a rejected value never reaches the member: "0", "-5" or
    // "abc" leaves the idle time as it was, while "90" replaces it.
    LONG idle = 0;
    if (COptionValues::StringToLong(reader.Value(), idle) && idle > 0) m_lIdleTime = idle;
  }
  reader.ReadBool(u"m_bCompressed", m_bCompressed);
  reader.ReadBool(u"m_bLastSessionPaused", m_bLastSessionPaused);
  reader.ReadBool(u"m_bDontShowPausedWarning", m_bDontShowPausedWarning);
  reader.ReadBool(u"m_bAlwaysStartAsAuto", m_bAlwaysStartAsAuto);
  reader.ReadText(u"m_strArchiveLocation", m_strArchiveLocation);
  reader.ReadBool(u"m_bEnableLogging", m_bEnableLogging);
}

void COptionFields::WriteSelectionAndDates(COptionWriter& writer) const {
  writer.AddBool(u"m_bAllFolders", m_bAllFolders);
  // The folder tree is written straight into the writer's document, so its element must be entered
  // first. Without the matching LeaveElement the options that follow would land inside the
  // selection.
  writer.EnterElement(u"m_vecSelectedFolders");
  CFolderSelection::SaveFolderTree(writer.Document(), m_vecSelectedFolders);
  writer.LeaveElement();
  writer.AddBool(u"m_bAllMails", m_bAllMails);
  writer.AddBool(u"m_bUseFromDate", m_bUseFromDate);
  writer.AddBool(u"m_bUseToDate", m_bUseToDate);
  writer.AddULongLong(u"m_ullDateFrom", m_ullDateFrom);
  writer.AddULongLong(u"m_ullDateTo", m_ullDateTo);
  writer.AddBool(u"m_bDeleteArchived", m_bDeleteArchived);
  writer.AddBool(u"m_bPermanentDeletion", m_bPermanentDeletion);
}

void COptionFields::ReadSelectionAndDates(COptionReader& reader) {
  reader.ReadBool(u"m_bAllFolders", m_bAllFolders);
  // Works on the held tree itself; a selection found in the document replaces it.
  CFolderSelection::ReadSelection(reader, m_vecSelectedFolders);
  reader.ReadBool(u"m_bAllMails", m_bAllMails);
  reader.ReadBool(u"m_bUseFromDate", m_bUseFromDate);
  reader.ReadBool(u"m_bUseToDate", m_bUseToDate);
  reader.ReadULongLong(u"m_ullDateFrom", m_ullDateFrom);
  reader.ReadULongLong(u"m_ullDateTo", m_ullDateTo);
  reader.ReadBool(u"m_bDeleteArchived", m_bDeleteArchived);
  reader.ReadBool(u"m_bPermanentDeletion", m_bPermanentDeletion);
}

void COptionFields::WriteDeletionRules(COptionWriter& writer) const {
  writer.AddULongLong(u"m_ullDateDeleteBefore", m_ullDateDeleteBefore);
  writer.AddBool(u"m_bDeleteMovedToDeletedFolder", m_bDeleteMovedToDeletedFolder);
  writer.AddBool(u"m_bDeleteMovedToJunkFolder", m_bDeleteMovedToJunkFolder);
  writer.AddLong(u"m_enmPGPHandling", m_enmPGPHandling);
}

void COptionFields::ReadDeletionRules(COptionReader& reader) {
  reader.ReadULongLong(u"m_ullDateDeleteBefore", m_ullDateDeleteBefore);
  reader.ReadBool(u"m_bDeleteMovedToDeletedFolder", m_bDeleteMovedToDeletedFolder);
  reader.ReadBool(u"m_bDeleteMovedToJunkFolder", m_bDeleteMovedToJunkFolder);
  reader.ReadLong(u"m_enmPGPHandling", m_enmPGPHandling);
}

void COptionFields::WriteAccessOptions(COptionWriter& writer) const {
  WriteToolbarPosition(writer, m_ToolbarPosition);
  writer.AddBool(u"m_bUseAccessPassword", m_bUseAccessPassword);
  writer.AddText(u"m_strAccessPassword", m_strAccessPassword);
  writer.AddBool(u"m_bDataDeleted", m_bDataDeleted);
  // m_strLinkGeneral and m_lLinkSourceID are read when present, never written.
}

void COptionFields::ReadAccessOptions(COptionReader& reader) {
  ReadToolbarPosition(reader, m_ToolbarPosition);
  reader.ReadBool(u"m_bUseAccessPassword", m_bUseAccessPassword);
  reader.ReadText(u"m_strAccessPassword", m_strAccessPassword);
  reader.ReadBool(u"m_bDataDeleted", m_bDataDeleted);
  reader.ReadText(u"m_strLinkGeneral", m_strLinkGeneral);
  reader.ReadLong(u"m_lLinkSourceID", m_lLinkSourceID);
}
