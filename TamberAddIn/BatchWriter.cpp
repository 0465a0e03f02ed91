// Writing a batch of captured messages to the archive database and the index.
//
// The batch's rows and index entries are written on a thread of their own while the walk
// captures the next batch (CBackgroundTask); the originals are touched on the run thread once
// that thread is through, so the order below holds for every batch.
//
// The original message is the only other copy of what the archive holds, so it is stamped,
// moved or deleted only after its row AND its index entry are durable: phase 1 commits the rows
// (one transaction per database file), phase 2 adds the index entries in one index transaction
// and commits it, and only then touches the messages. Whatever fails in between takes the rows
// of the messages concerned out again, so that the next run archives them once more instead of
// leaving rows that no message points to. The stamps are saved without waiting for the disk
// and flushed together at the end of the batch; only then is the batch's journal removed.
#include <malloc.h>

#include <algorithm>
#include <map>
#include <vector>

#include "Common/SQL/StorageResults.h"
#include "Common/SQL/VersionStamp.h"
#include "Platform/FastFind/FastFind.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/GlobalMemory.h"
#include "Platform/Win32/Synchronization.h"
#include "Platform/Win32/TextConversion.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/MapiCallHelpers.h"
#include "TamberAddIn/Resource.h"

namespace {

constexpr int kBodySummaryChars = 500;
// Threads that make the batch's HTML bodies text: the parsing would otherwise take longer than
// the walk's capture of the next batch.
constexpr unsigned kTextThreads = 3;

}  // namespace

namespace {

bool IsWritten(const MAIL_INFO& info) { return info.MessageID > 0 && !info.DBFilePath.IsEmpty(); }

void MarkUnwritten(MAIL_INFO& info) {
  info.MessageID = -1;
  info.DBFilePath.Empty();
}

}  // namespace

int CConnect::AddBatchRecord(MAIL_INFO& info) {
  const bool bSecured = (info.Flags & TAMBER_FLAG_SECURED) != 0;
  // A secured message leaves neither body text nor attachment names in the clear.
  const CString summary = bSecured ? CString() : info.Body.Left(kBodySummaryChars);
  const BYTE* pData = info.hData ? static_cast<const BYTE*>(GlobalLock(info.hData)) : nullptr;
  // The row's EntryDT is the batch journal's mark of it: taken here, so that the journal can
  // name it.
  const ULONGLONG ullEntryDT = storage::CurrentUtcFileTime();
  const int nRet = m_SQL.AddMessage(
      info.Sender, info.SenderMail, info.MailTo, info.Subject, summary, info.MessageDT,
      info.FolderPath, static_cast<int>(info.Flags), static_cast<int>(info.MessageSize),
      info.DataSize, pData, bSecured ? nullptr : &info.Attachments, ullEntryDT);
  if (info.hData) GlobalUnlock(info.hData);
  if (nRet == TAMBER_SUCCESS) {
    info.MessageID = m_SQL.GetLastRowIDInTBWMessages();
    info.DBFilePath = m_SQL.GetDBFilePath();
    info.EntryDT = ullEntryDT;
  }
  return nRet;
}

int CConnect::RollOverDatabase(BOOL bReportException) {
  LOGGER::CBWFuncLog log(u"CConnect::RollOverDatabase");
  const CString next = GetNextDBFilePath(m_SQL.GetDBFilePath());
  m_SQL.CloseDB();
  const int nRet = m_SQL.OpenDB(next);
  if (nRet != TAMBER_SUCCESS) {
    BWLOG_CONDITION(log, u"error in m_SQL.OpenDB", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"m_SQL.OpenDB - %s returned %d", next.GetString(), nRet);
    if (bReportException && nRet == TAMBER_ERROR_DB_EXCEPTION) ShowDBErrorMsg(next);
  }
  log.LogReturn(nRet);
  return nRet;
}

int CConnect::BeginBatchTransaction() {
  const int nRet = m_SQL.BeginTransaction();
  // Read once the transaction holds the file's write lock: a journal another writer leaves
  // after this cannot name rows of this file that are not yet committed.
  if (nRet == TAMBER_SUCCESS)
    m_SQL.SetRowFloor(HighestJournalRow(m_SQL.GetDBFilePath(), m_WritingBatch.journal));
  return nRet;
}

int CConnect::CommitBatchRows(size_t first, size_t end) {
  // Before the rows become durable, so that a run cut off after the commit can find them. Rows
  // that no journal names would be stored once more by the next run: without it, none is kept.
  const bool bJournal = WriteBatchJournal(m_WritingBatch, FALSE) != FALSE;
  if (!bJournal) {
    const std::filesystem::path journal =
        CBatchJournalFile::SlotPath(m_strArchiveLocation, m_WritingBatch.journal);
    ShowBatchJournalErrorMsg(platform::FromFsPath(journal).GetString());
  }
  const int nRet = bJournal ? m_SQL.CommitTransaction() : 0;
  if (nRet != TAMBER_SUCCESS) {
    // Nothing of this file's part of the batch is stored until a commit answered 1.
    m_SQL.RollbackTransaction();
    for (size_t i = first; i < end; ++i) MarkUnwritten(m_WritingBatch.records[i]);
  } else {
    // Durable rows need their containers and bodies no more: let go before the index entries
    // and the stamps, while the walk fills the next batch.
    for (size_t i = first; i < end; ++i) ReleaseRecordData(m_WritingBatch.records[i]);
  }
  return nRet;
}

int CConnect::WriteBatchRows() {
  LOGGER::CBWFuncLog log(u"CConnect::WriteBatchRows");
  int nRet = TAMBER_SUCCESS;
  size_t first = 0;         // first record of the part of the batch in the current file
  bool bFreshFile = false;  // the current file was opened for this part and holds none of it
  if (BeginBatchTransaction() != TAMBER_SUCCESS) nRet = TAMBER_ERROR_DB_EXCEPTION;
  for (size_t i = 0; nRet == TAMBER_SUCCESS && i < m_WritingBatch.records.size(); ++i) {
    if (!m_bRunning) {
      m_SQL.RollbackTransaction();
      for (size_t j = first; j < i; ++j) MarkUnwritten(m_WritingBatch.records[j]);
      return 2;
    }
    // A file opened for this batch takes at least one record, however small the limit.
    if (static_cast<ULONGLONG>(m_SQL.GetEstimatedSize()) >= m_Options.GetMaxDBFileSize() &&
        !bFreshFile) {
      BWLOG_CONDITION(log, u"if( m_SQL.GetEstimatedSize( ) >= m_Options.GetMaxDBFileSize( ) )",
                      LOGGER::SEVERITY_TRACE);
      nRet = CommitBatchRows(first, i);
      if (nRet == TAMBER_SUCCESS) nRet = RollOverDatabase(TRUE);
      if (nRet == TAMBER_SUCCESS) nRet = BeginBatchTransaction();
      first = i;
      bFreshFile = true;
      if (nRet != TAMBER_SUCCESS) break;
    }
    MAIL_INFO& info = m_WritingBatch.records[i];
    if (info.hData == nullptr) continue;  // its container could not be made
    const int nAdd = AddBatchRecord(info);
    if (nAdd == TAMBER_SUCCESS) {
      bFreshFile = false;
      continue;
    }
    log.WriteLog(CString(u"error in m_SQL.AddMessage"));
    log.LogFormat(u"m_SQL.AddMessage returned %d", nAdd);
    if (nAdd == TAMBER_ERROR_DB_FULL && !bFreshFile) {
      BWLOG_CONDITION(log, u"TAMBER_ERROR_DB_FULL == nRet", LOGGER::SEVERITY_TRACE);
      // SQLite ends the whole transaction on a full file: then this file's part of the batch is
      // gone and is written again, whole, into the next file.
      size_t redo = i;
      if (m_SQL.IsInTransaction()) {
        const int nCommit = CommitBatchRows(first, i);
        if (nCommit == 0) {
          nRet = 0;  // no journal: the run ends, as it does below
          break;
        }
        if (nCommit != TAMBER_SUCCESS) redo = first;
      } else {
        for (size_t j = first; j < i; ++j) MarkUnwritten(m_WritingBatch.records[j]);
        redo = first;
      }
      nRet = RollOverDatabase(FALSE);
      if (nRet == TAMBER_SUCCESS) nRet = BeginBatchTransaction();
      if (nRet != TAMBER_SUCCESS) break;
      first = redo;
      bFreshFile = true;
      i = redo - 1;  // the loop's increment brings it back to |redo|
      continue;
    }
    if (nAdd == TAMBER_ERROR_DB_FULL || nAdd == TAMBER_ERROR_DB_EXCEPTION) {
      // A fresh file that is full at once, or a database failure: the batch ends here; what
      // is still in the transaction is kept when SQLite kept it.
      if (!m_SQL.IsInTransaction()) {
        for (size_t j = first; j < i; ++j) MarkUnwritten(m_WritingBatch.records[j]);
      }
      ShowDBErrorMsg(m_SQL.GetDBFilePath());
      nRet = nAdd;
      break;
    }
    // Any other refusal passes this one message over; the next run offers it again.
  }
  if (m_SQL.IsInTransaction()) {
    const int nCommit = CommitBatchRows(first, m_WritingBatch.records.size());
    if (nCommit != TAMBER_SUCCESS) {
      if (nCommit != 0) ShowDBErrorMsg(m_SQL.GetDBFilePath());
      if (nRet == TAMBER_SUCCESS) nRet = nCommit;
    }
  }
  log.LogReturn(nRet);
  return nRet;
}

void CConnect::RemoveBatchRows(MAIL_INFO_VECTOR& batch, const std::vector<size_t>& records,
                               BOOL bFromIndex, const CString& strArchiveLocation, CSQL* pCurrent) {
  LOGGER::CBWFuncLog log(u"CConnect::RemoveBatchRows");
  std::map<CString, std::vector<size_t>> byFile;
  for (size_t i : records) {
    if (IsWritten(batch[i])) byFile[batch[i].DBFilePath].push_back(i);
  }
  const std::string indexFolder = strArchiveLocation.ToUtf8();
  for (auto& [path, rows] : byFile) {
    // The rows of another file are removed through an object of their own.
    CSQL other;
    const bool bCurrent = pCurrent && path == pCurrent->GetDBFilePath();
    CSQL& db = bCurrent ? *pCurrent : other;
    if (!bCurrent && other.OpenDB(path) != TAMBER_SUCCESS) {
      log.LogFormat(u"rows left in %s: %d", path.GetString(), static_cast<int>(rows.size()));
      continue;
    }
    for (size_t i : rows) {
      MAIL_INFO& info = batch[i];
      if (bFromIndex && BW_FastFindDeleteDocuments(indexFolder.c_str(), u"DB.ROW",
                                                   BatchRowText(info)) != BW_FF_OK) {
        // Its entry stays, so the row stays too: without it the row number would be used again
        // and the entry would find another message. The original is not stamped: at worst the
        // next run stores it a second time.
        log.LogFormat(u"row %s kept with its index entry", BatchRowText(info).GetString());
      } else if (db.DeleteMessage(info.MessageID) != TAMBER_SUCCESS) {
        // The row stays: its message is not stamped, so the next run stores it once more.
        log.LogFormat(u"row %s left behind", BatchRowText(info).GetString());
      }
      MarkUnwritten(info);
    }
    if (!bCurrent) other.CloseDB();
  }
}

int CConnect::OpenIndexWriter() {
  if (m_pIndex) return TAMBER_SUCCESS;
  LOGGER::CBWFuncLog log(u"CConnect::OpenIndexWriter");
  auto index = std::make_unique<CIndex>();
  const std::string folder = m_strArchiveLocation.ToUtf8();
  const int nRet = index->Init(folder.c_str(), FALSE);
  if (nRet != TAMBER_SUCCESS) {
    BWLOG_CONDITION(log, u"m_pIndex->Init failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"m_strArchiveLocation = %s", m_strArchiveLocation.GetString());
    log.LogFormat(u"m_pIndex->Init returned : %d", nRet);
    ShowIndexerErrorMsg(m_strArchiveLocation);
  } else {
    m_pIndex = std::move(index);
  }
  log.LogReturn(nRet);
  return nRet;
}

int CConnect::IndexBatch() {
  LOGGER::CBWFuncLog log(u"CConnect::IndexBatch");
  std::vector<size_t> written;
  for (size_t i = 0; i < m_WritingBatch.records.size(); ++i) {
    if (IsWritten(m_WritingBatch.records[i])) written.push_back(i);
  }
  int nRet = OpenIndexWriter();
  if (nRet == TAMBER_SUCCESS) nRet = m_pIndex->BeginBatch();
  if (nRet != TAMBER_SUCCESS) {
    RemoveBatchRows(m_WritingBatch.records, written, FALSE, m_strArchiveLocation, &m_SQL);
    log.LogReturn(nRet);
    return nRet;
  }
  std::vector<size_t> failed;
  for (size_t i : written) {
    MAIL_INFO& info = m_WritingBatch.records[i];
    CString date;
    date.Format(u"%llu", static_cast<unsigned long long>(info.MessageDT));
    m_strIndexErrorText.Empty();
    const int nAdd = m_pIndex->AddBuffer(BatchRowText(info), info.Sender, info.MailTo, date,
                                         info.IndexSubject, info.IndexText);
    if (nAdd != TAMBER_SUCCESS) {
      BWLOG_CONDITION(log, u"if( TAMBER_SUCCESS != nAdd )", LOGGER::SEVERITY_FAILURE);
      failed.push_back(i);
      nRet = nAdd;
    }
  }
  const int nCommit = m_pIndex->CommitBatch();
  if (nCommit != TAMBER_SUCCESS) {
    // None of the batch's entries is in the index: none of its rows may stay.
    RemoveBatchRows(m_WritingBatch.records, written, FALSE, m_strArchiveLocation, &m_SQL);
    ShowIndexerErrorMsg(m_pIndex->GetIndexFolder());
    m_pIndex.reset();
    log.LogReturn(nCommit);
    return nCommit;
  }
  // Without a journal that says the entries are durable, a cut-off run would take the rows of
  // stamped originals away: then rather no journal (at worst a second row, never a lost one).
  // It no longer names the rows whose entries failed before they go.
  if (!WriteBatchJournal(m_WritingBatch, TRUE, failed)) RemoveBatchJournal(m_WritingBatch.journal);
  RemoveBatchRows(m_WritingBatch.records, failed, FALSE, m_strArchiveLocation, &m_SQL);
  if (nRet == -46) ShowIndexerErrorMsg(m_pIndex->GetIndexFolder());
  log.LogReturn(nRet);
  return nRet;
}

BOOL CConnect::FinishArchivedMessage(IMAPIFolder* pMapiFolder, IMessage* pMessage,
                                     const CString& strRowText, HRESULT* phrRefused) {
  LOGGER::CBWFuncLog log(u"CConnect::FinishArchivedMessage");
  HRESULT hrIgnored = S_OK;
  HRESULT& hrRefused = phrRefused ? *phrRefused : hrIgnored;
  hrRefused = S_OK;
  // Saved without waiting for the disk: the batch puts all its stamps there with one flush
  // before it counts as done (ProcessMessagesInMessagesVector).
  constexpr ULONG kSaveFlags = KEEP_OPEN_READWRITE | MAPI_DEFERRED_ERRORS;
  SPropValue prop{};
  prop.ulPropTag = m_ulPropInfoTag;
  prop.Value.lpszW = const_cast<LPWSTR>(strRowText.GetString());
  HRESULT hr = pMessage->SetProps(1, &prop, nullptr);
  if (FAILED(hr)) {
    BWLOG_CONDITION(log, u"Info.pMessage->SetProps failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"SetProps returned 0x%08lx", static_cast<unsigned long>(hr));
    hrRefused = hr;
    return FALSE;
  }
  const int nDelete = IsMessageShouldBeDeleted(pMessage);
  if (nDelete == -1) {
    BWLOG_CONDITION(log, u"if( -1 == nDelete )", LOGGER::SEVERITY_TRACE);
    if (DeleteMsg(pMapiFolder, pMessage, TRUE) == 1) return TRUE;
    // Not deleted: it must at least carry its stamps, or the next run stores it again.
  } else if (nDelete == 1) {
    BWLOG_CONDITION(log, u"1 == nDelete", LOGGER::SEVERITY_TRACE);
    // Moved without TamberPropInfo, so that the folder-items sink leaves the row as it is.
    SPropTagArray tags{1, {m_ulPropInfoTag}};
    pMessage->DeleteProps(&tags, nullptr);
    hr = pMessage->SaveChanges(kSaveFlags);
    if (FAILED(hr)) {
      LogMailStoreRefusal(log, u"Info.pMessage->SaveChanges failed", hr);
      hrRefused = hr;
      return FALSE;
    }
    DeleteMsg(pMapiFolder, pMessage, FALSE);
    return TRUE;
  }
  hr = pMessage->SaveChanges(kSaveFlags);
  if (FAILED(hr)) {
    LogMailStoreRefusal(log, u"Info.pMessage->SaveChanges failed", hr);
    hrRefused = hr;
    return FALSE;
  }
  return TRUE;
}

void CConnect::EndBatch() {
  const bool bHeldRecords = !m_MailsVector.empty();
  FreeMailsVector();
  // A batch frees tens of megabytes in blocks of every size; without giving the freed pages
  // back, the heap's free space grows with the number of messages archived. A batch handed to
  // the writing thread was trimmed for when it was released.
  if (bHeldRecords) malloc_trim(0);
}

void CConnect::HandOverBatch(IMAPIFolder* pMapiFolder) {
  m_WritingBatch.records = std::move(m_MailsVector);
  m_MailsVector.clear();
  m_dwMailsVectorSize = 0;
  m_WritingBatch.folder = platform::ComPtr<IMAPIFolder>::Share(pMapiFolder);
  // The journal names the store, so that only a profile that has it finishes the batch.
  CMapiBuffer<SPropValue> store;
  m_WritingBatch.storeID =
      pMapiFolder && SUCCEEDED(HrGetOneProp(pMapiFolder, PR_STORE_ENTRYID, store.Out()))
          ? EntryIdText(store->Value.bin)
          : m_strCurrentStoreID;
  m_WritingBatch.archiveGUID = m_strBatchArchiveGUID;
  m_WritingBatch.journal = m_journalSlots[static_cast<size_t>(m_nNextJournal)];
  m_nNextJournal ^= 1;
  m_WritingBatch.broken = false;
}

int CConnect::WriteBatchDurably() {
  LOGGER::CBWFuncLog log(u"CConnect::WriteBatchDurably");
  m_strDBErrorText.Empty();
  int nRet = TAMBER_SUCCESS;
  try {
    TakePackedContainers();
    CompleteRecordTexts(m_WritingBatch.records, kTextThreads);
    if (m_hSQLTransactionRunningEvent) ResetEvent(m_hSQLTransactionRunningEvent);
    nRet = WriteBatchRows();
    if (m_hSQLTransactionRunningEvent) SetEvent(m_hSQLTransactionRunningEvent);
    if (std::any_of(m_WritingBatch.records.begin(), m_WritingBatch.records.end(), IsWritten)) {
      // Once rows are committed the batch is finished even when the client is going away:
      // leaving them without stamps would store the messages twice.
      const int nIndex = IndexBatch();
      if (nIndex != TAMBER_SUCCESS && (nRet == TAMBER_SUCCESS || nRet == 2)) nRet = nIndex;
    }
  } catch (...) {
    BWLOG_CONDITION(log, u"catch( ... )", LOGGER::SEVERITY_FAILURE);
    if (m_SQL.IsInTransaction()) m_SQL.RollbackTransaction();
    if (m_hSQLTransactionRunningEvent) SetEvent(m_hSQLTransactionRunningEvent);
    // What is durable stays as the journal says, for the next start to finish.
    m_WritingBatch.broken = true;
    nRet = 0;
  }
  log.LogReturn(nRet);
  return nRet;
}

WRITTEN_BATCH CConnect::TakeWrittenBatch(int& nRet) {
  nRet = m_batchWrite.Wait(TAMBER_SUCCESS);
  return std::exchange(m_WritingBatch, WRITTEN_BATCH{});
}

int CConnect::StampWrittenBatch(WRITTEN_BATCH& batch) {
  LOGGER::CBWFuncLog log(u"CConnect::StampWrittenBatch");
  int nRet = TAMBER_SUCCESS;
  try {
    std::vector<size_t> unfinished;
    // Why the store did not keep the first unfinished message, or that it is full: a full store
    // is what the user is told of before any one message.
    HRESULT hrFirstRefused = S_OK;
    int nFinished = 0;
    for (size_t i = 0; i < batch.records.size(); ++i) {
      MAIL_INFO& info = batch.records[i];
      if (!IsWritten(info)) continue;
      HRESULT hrRefused = S_OK;
      if (FinishArchivedMessage(batch.folder.get(), info.pMessage, BatchRowText(info),
                                &hrRefused)) {
        ++nFinished;
      } else {
        if (unfinished.empty() || hrRefused == STG_E_MEDIUMFULL) hrFirstRefused = hrRefused;
        unfinished.push_back(i);
      }
    }
    // The next batch may be writing through m_SQL meanwhile: these rows go through files of
    // their own. The journal stops naming them first, so that a cut-off run never stamps an
    // original with a row that is gone or another message's by then; when it cannot be written,
    // the rows stay for the next start to finish (at worst a row whose original is unstamped).
    const bool bRowsStay = !unfinished.empty() && !WriteBatchJournal(batch, TRUE, unfinished);
    if (!unfinished.empty() && !bRowsStay)
      RemoveBatchRows(batch.records, unfinished, TRUE, m_strArchiveLocation, nullptr);
    if (nFinished > 0 && m_hEvent) SetEvent(m_hEvent);
    // One disk flush for the batch's stamps, moves and deletions; until it is through, the
    // batch is not done. When it fails the journal stays and the run ends here, so that the
    // next start stamps again whatever did not reach the disk.
    const HRESULT hr = nFinished > 0 ? batch.folder->SaveChanges(KEEP_OPEN_READWRITE) : S_OK;
    if (FAILED(hr)) {
      LogMailStoreRefusal(log, u"the batch's stamps could not be synced", hr);
      nRet = 0;
    } else if (!bRowsStay) {
      RemoveBatchJournal(batch.journal);
    }
    const bool bStoreFull =
        !unfinished.empty() && (hrFirstRefused == STG_E_MEDIUMFULL || SUCCEEDED(hrFirstRefused));
    if (FAILED(hr) || !unfinished.empty()) {
      // Those messages are not archived (their rows went) or not yet finished (the journal
      // stays): the user learns that the mail store refuses the change.
      log.LogFormat(u"messages whose stamps were not saved: %d",
                    static_cast<int>(unfinished.size()));
      if (FAILED(hr) || bStoreFull) {
        ShowMailStoreErrorMsg(DisplayNameOf(m_pCurrentMsgStore));
      } else {
        // A store that refuses one message for a reason of its own (access denied, the message
        // gone) is not full: the user learns which message and why.
        ShowUnsavedMarkMsg(bRowsStay ? IDS_UNSAVED_MARK_NOTICE : IDS_UNMARKED_NOT_ARCHIVED,
                           batch.records[unfinished.front()].Subject,
                           DisplayNameOf(m_pCurrentMsgStore), hrFirstRefused);
      }
    }
    // A full store that takes none of the batch's stamps would take none of the next batch's
    // either: the walk ends rather than archive and remove every message. A message refused for
    // a reason of its own (access denied, gone) holds up no other: a folder may hold it alone.
    if (nFinished == 0 && bStoreFull) nRet = 0;
  } catch (...) {
    BWLOG_CONDITION(log, u"catch( ... )", LOGGER::SEVERITY_FAILURE);
    nRet = 0;
  }
  log.LogReturn(nRet);
  return nRet;
}

void CConnect::ReleaseBatch(WRITTEN_BATCH& batch) {
  batch.folder.Reset();
  if (batch.records.empty()) return;
  for (MAIL_INFO& record : batch.records) ReleaseRecordResources(record);
  batch.records.clear();
  // A batch frees megabytes in blocks of every size: given back, or the heap's free space grows
  // with the number of messages archived.
  malloc_trim(0);
}

int CConnect::FinishBatchWrite() {
  if (!m_batchWrite.InFlight()) return TAMBER_SUCCESS;
  int nRet = TAMBER_SUCCESS;
  WRITTEN_BATCH written = TakeWrittenBatch(nRet);
  if (!written.broken) {
    const int nStamped = StampWrittenBatch(written);
    if (nRet == TAMBER_SUCCESS) nRet = nStamped;
  }
  ReleaseBatch(written);
  return nRet;
}

void CConnect::ReleaseWritingBatch() {
  int nIgnored = 0;
  WRITTEN_BATCH written = TakeWrittenBatch(nIgnored);
  ReleaseBatch(written);
}

int CConnect::WriteBatchBesideWalk(IMAPIFolder* pMapiFolder) {
  int nRet = TAMBER_SUCCESS;
  WRITTEN_BATCH written;
  if (m_batchWrite.InFlight()) written = TakeWrittenBatch(nRet);
  // The next batch is written while this thread stamps the one before it; after a failure the
  // walk ends, and the captured batch stays unwritten.
  if (nRet == TAMBER_SUCCESS && m_bRunning && !m_MailsVector.empty()) {
    HandOverBatch(pMapiFolder);
    m_batchWrite.Start([this] { return WriteBatchDurably(); });
  }
  if (!written.records.empty() && !written.broken) {
    const int nStamped = StampWrittenBatch(written);
    if (nRet == TAMBER_SUCCESS) nRet = nStamped;
  }
  ReleaseBatch(written);
  if (nRet == TAMBER_SUCCESS && !m_bRunning) nRet = 2;
  return nRet;
}

int CConnect::ProcessMessagesInMessagesVector(IMAPIFolder* pMapiFolder) {
  const int nRet = WriteBatchBesideWalk(pMapiFolder);
  const int nLast = FinishBatchWrite();
  return nRet != TAMBER_SUCCESS ? nRet : nLast;
}
