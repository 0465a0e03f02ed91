// The journal of a batch in flight (CBatchJournalFile), so that a run cut off between committing
// a batch and finishing its originals (the client killed, the machine off) leaves neither lost
// mail nor a second row for the same message, and no original where the user's rules say it must
// not stay. Two batches can be in flight, one being written while the one before it is finished:
// they take turns with two journals.
//
// The journal is written whole before each commit of the batch's rows, listing the rows (each
// with the EntryDT its insert wrote, which tells the row from another message's that took the
// same id), the originals' entry identifiers and search keys (which a move keeps), the store
// they are in and the archive: state "rows". Once the index entries are committed it is written
// again: state "indexed". It is removed when the batch is finished; a row that must go (its
// original could not be stamped) is taken out of the journal before it goes. What a run does with
// a journal it finds at its start is in BatchReplay.cpp.
//
// A row id that a journal names is never given to another message while the journal lives:
// rows are numbered the largest + 1, and the rows of a "rows" journal whose commit a kill cut off
// were never committed, so every writer of the archive (another mail profile sharing it too)
// numbers its rows above the highest a journal names in its file.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Logging/BWLog.h"
#include "TamberAddIn/BatchJournalFile.h"
#include "TamberAddIn/Connect.h"

namespace {

namespace fs = std::filesystem;

// The last part of a database path: its file number's text ("3" of "...\Data\3").
CString FileNameOf(const CString& path) {
  int cut = -1;
  for (int i = 0; i < path.GetLength(); ++i) {
    if (path[i] == u'\\' || path[i] == u'/') cut = i;
  }
  return path.Mid(cut + 1);
}

}  // namespace

CString CConnect::BatchRowText(const MAIL_INFO& info) {
  CString text;
  text.Format(u"%s.%lld", FileNameOf(info.DBFilePath).GetString(),
              static_cast<long long>(info.MessageID));
  return text;
}

BOOL CConnect::WriteBatchJournal(const WRITTEN_BATCH& batch, BOOL bIndexed,
                                 const std::vector<size_t>& leftOut) {
  CBatchJournalFile journal;
  journal.m_bIndexed = bIndexed != FALSE;
  journal.m_strStoreID = batch.storeID;
  journal.m_strArchiveGUID = batch.archiveGUID;
  // Written on the batch-writing thread: the originals' identifiers come from the records, not
  // from the messages.
  for (size_t i = 0; i < batch.records.size(); ++i) {
    const MAIL_INFO& info = batch.records[i];
    if (info.MessageID <= 0 || info.DBFilePath.IsEmpty() || info.EntryID.IsEmpty()) continue;
    if (std::find(leftOut.begin(), leftOut.end(), i) != leftOut.end()) continue;
    CBatchJournalFile::Entry entry;
    entry.strRowText = BatchRowText(info);
    entry.strEntryID = info.EntryID;
    entry.ullEntryDT = info.EntryDT;
    entry.strSearchKey = info.SearchKey;
    journal.m_entries.push_back(std::move(entry));
  }
  const BOOL bOK = journal.Write(CBatchJournalFile::SlotPath(m_strArchiveLocation, batch.journal))
                       ? TRUE
                       : FALSE;
  if (!bOK) {
    LOGGER::CBWFuncLog log(u"CConnect::WriteBatchJournal");
    BWLOG_CONDITION(log, u"the batch journal could not be written", LOGGER::SEVERITY_FAILURE);
  }
  return bOK;
}

void CConnect::RemoveBatchJournal(int nSlot) {
  std::error_code ec;
  fs::remove(CBatchJournalFile::SlotPath(m_strArchiveLocation, nSlot), ec);
}

LONGLONG CConnect::HighestJournalRow(const CString& strDBFilePath, int nOwnSlot) const {
  const CString strFile = FileNameOf(strDBFilePath);
  LONGLONG llHighest = 0;
  for (int nSlot : CBatchJournalFile::UsedSlots(m_strArchiveLocation)) {
    // The batch's own journal is written anew for the rows being added.
    if (nSlot == nOwnSlot) continue;
    CBatchJournalFile journal;
    if (journal.Read(CBatchJournalFile::SlotPath(m_strArchiveLocation, nSlot)) !=
        CBatchJournalFile::ReadResult::Read)
      continue;
    for (const CBatchJournalFile::Entry& entry : journal.m_entries) {
      if (entry.llRow > llHighest && CString::FromUtf8(std::to_string(entry.llFile)) == strFile)
        llHighest = entry.llRow;
    }
  }
  return llHighest;
}
