// The journal of a batch in flight (CBatchJournalFile), so that a run cut off between committing
// a batch and finishing its originals (the client killed, the machine off) leaves neither lost
// mail nor a second row for the same message, and no original where the user's rules say it must
// not stay. Two batches can be in flight, one being written while the one before it is finished:
// they take turns with two journals.
//
// The journal is written whole before each commit of the batch's rows, listing the rows, the
// originals' entry identifiers and the store they are in: state "rows". Once the index entries
// are committed it is written again: state "indexed". It is removed when the batch is finished.
// A run that finds one at its start finishes the interrupted batch first, when the journal's
// store is one of this profile's (a journal of another profile's store stays as it is):
//   "rows"     the rows may be committed but their index entries not: the rows and any index
//              entries are removed, and the originals (unstamped) are archived again as usual;
//   "indexed"  rows and entries are durable: each original still in its store is finished as the
//              batch would have finished it (stamped, moved to Deleted Items or deleted, by the
//              deletion options). Only once that is on the disk does the journal go; otherwise it
//              stays, the user is told, and the run ends, since walking the store would take
//              those originals a second time.
#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Platform/FastFind/FastFind.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Win32/FilePath.h"
#include "TamberAddIn/BatchJournalFile.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/MapiCallHelpers.h"

namespace {

namespace fs = std::filesystem;

// Column order of the store list (CConnect::GetPSTsSet).
enum { STORE_ENTRYID, STORE_STORE_ENTRYID, STORE_SUBTREE_ENTRYID, STORE_DISPLAY_NAME };

std::vector<BYTE> BytesOfHex(const CString& hex) {
  std::vector<BYTE> bytes(static_cast<size_t>(hex.GetLength() / 2));
  if (!bytes.empty()) {
    CUtility::HexStringToBin(hex, bytes.data(), static_cast<ULONG>(bytes.size()));
  }
  return bytes;
}

// Opens |entry| through |container| (the session or a store); null when it does not open.
template <class Container>
platform::ComPtr<IUnknown> OpenByHex(Container* container, const CString& hex) {
  std::vector<BYTE> entry = BytesOfHex(hex);
  platform::ComPtr<IUnknown> object;
  ULONG type = 0;
  if (entry.empty() || FAILED(container->OpenEntry(static_cast<ULONG>(entry.size()),
                                                   reinterpret_cast<LPENTRYID>(entry.data()),
                                                   nullptr, MAPI_BEST_ACCESS, &type, object.Out())))
    return {};
  return object;
}

}  // namespace

BOOL CConnect::WriteBatchJournal(BOOL bIndexed) {
  CBatchJournalFile journal;
  journal.m_bIndexed = bIndexed != FALSE;
  journal.m_strStoreID = m_WritingBatch.storeID;
  // Written on the batch-writing thread: the originals' identifiers come from the records, not
  // from the messages.
  for (const MAIL_INFO& info : m_WritingBatch.records) {
    if (info.MessageID <= 0 || info.DBFilePath.IsEmpty() || info.EntryID.IsEmpty()) continue;
    CBatchJournalFile::Entry entry;
    entry.strRowText = BatchRowText(info);
    entry.strEntryID = info.EntryID;
    journal.m_entries.push_back(std::move(entry));
  }
  const BOOL bOK =
      journal.Write(CBatchJournalFile::SlotPath(m_strArchiveLocation, m_WritingBatch.journal))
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

int CConnect::FinishInterruptedBatch() {
  LOGGER::CBWFuncLog log(u"CConnect::FinishInterruptedBatch");
  CBatchJournalFile::RemoveLeftovers(m_strArchiveLocation);
  int nRet = TAMBER_SUCCESS;
  const std::vector<int> slots = CBatchJournalFile::UsedSlots(m_strArchiveLocation);
  if (!slots.empty()) {
    LPSRowSet lpPSTs = GetPSTsSet(FALSE);
    // The batches of the journals each hold other messages: any can be finished first.
    for (int nSlot : slots) {
      const int nJournal = FinishInterruptedJournal(nSlot, lpPSTs);
      if (nJournal != TAMBER_SUCCESS) nRet = nJournal;
    }
    if (lpPSTs) FreePSTsSet(lpPSTs);
  }
  // This run's batches go where no journal is left: one kept for another store stays whole.
  const std::vector<int> used = CBatchJournalFile::UsedSlots(m_strArchiveLocation);
  int nCandidate = 0;
  for (int& nSlot : m_journalSlots) {
    while (std::find(used.begin(), used.end(), nCandidate) != used.end()) ++nCandidate;
    nSlot = nCandidate++;
  }
  log.LogReturn(nRet);
  return nRet;
}

int CConnect::FinishInterruptedJournal(int nSlot, LPSRowSet lpPSTs) {
  LOGGER::CBWFuncLog log(u"CConnect::FinishInterruptedJournal");
  CBatchJournalFile journal;
  switch (journal.Read(CBatchJournalFile::SlotPath(m_strArchiveLocation, nSlot))) {
    case CBatchJournalFile::ReadResult::Missing:
      return TAMBER_SUCCESS;
    case CBatchJournalFile::ReadResult::Unknown:
      BWLOG_CONDITION(log, u"unknown batch journal", LOGGER::SEVERITY_FAILURE);
      return TAMBER_SUCCESS;
    case CBatchJournalFile::ReadResult::Read:
      break;
  }
  // A journal of the first format names no store: its store is the one its messages open in.
  if (journal.m_strStoreID.IsEmpty() && journal.m_bIndexed) {
    journal.m_strStoreID = StoreOfJournalEntries(journal);
  }
  const int nStoreRow = FindStoreRow(lpPSTs, journal.m_strStoreID);
  if (!journal.m_strStoreID.IsEmpty() && nStoreRow < 0) {
    // Another profile's store: its entry identifiers open nowhere here, and taking them as
    // finished would have that profile store the batch a second time.
    log.WriteLog(CString(u"the batch journal of a store of another profile is kept"));
    return TAMBER_SUCCESS;
  }
  if (!journal.m_bIndexed) {
    log.WriteLog(CString(u"removing the rows of an interrupted batch"));
    RemoveJournalRows(journal);
    RemoveBatchJournal(nSlot);
    return TAMBER_SUCCESS;
  }
  if (nStoreRow < 0) {
    // None of its messages opens: they have all been finished (moved or deleted).
    RemoveBatchJournal(nSlot);
    return TAMBER_SUCCESS;
  }
  log.WriteLog(CString(u"finishing the originals of an interrupted batch"));
  CString strGUID;
  if (ReadArchiveGUID(strGUID) != TAMBER_SUCCESS) return TAMBER_SUCCESS;  // reported by the walk
  const int nRet = FinishJournalOriginals(journal, lpPSTs, static_cast<ULONG>(nStoreRow), strGUID);
  if (nRet == TAMBER_SUCCESS) RemoveBatchJournal(nSlot);
  log.LogReturn(nRet);
  return nRet;
}

CString CConnect::StoreOfJournalEntries(const CBatchJournalFile& journal) {
  if (!m_pMapiSession) return {};
  for (const CBatchJournalFile::Entry& entry : journal.m_entries) {
    platform::ComPtr<IUnknown> object = OpenByHex(m_pMapiSession.get(), entry.strEntryID);
    if (!object) continue;
    CMapiBuffer<SPropValue> store;
    if (SUCCEEDED(
            HrGetOneProp(static_cast<IMessage*>(object.get()), PR_STORE_ENTRYID, store.Out())))
      return EntryIdText(store->Value.bin);
  }
  return {};
}

int CConnect::FindStoreRow(LPSRowSet lpPSTs, const CString& strStoreID) {
  if (!lpPSTs || !m_pMapiSession || strStoreID.IsEmpty()) return -1;
  std::vector<BYTE> wanted = BytesOfHex(strStoreID);
  for (ULONG uRow = 0; uRow < lpPSTs->cRows; ++uRow) {
    const SRow& row = lpPSTs->aRow[uRow];
    for (int nColumn : {STORE_STORE_ENTRYID, STORE_ENTRYID}) {
      if (row.cValues <= static_cast<ULONG>(nColumn)) continue;
      const SPropValue& value = row.lpProps[nColumn];
      if (PROP_TYPE(value.ulPropTag) != PT_BINARY) continue;
      if (EntryIdText(value.Value.bin) == strStoreID) return static_cast<int>(uRow);
      ULONG ulSame = FALSE;
      if (SUCCEEDED(m_pMapiSession->CompareEntryIDs(
              static_cast<ULONG>(wanted.size()), reinterpret_cast<LPENTRYID>(wanted.data()),
              value.Value.bin.cb, reinterpret_cast<LPENTRYID>(value.Value.bin.lpb), 0, &ulSame)) &&
          ulSame)
        return static_cast<int>(uRow);
    }
  }
  return -1;
}

void CConnect::RemoveJournalRows(const CBatchJournalFile& journal) {
  const std::string indexFolder = m_strArchiveLocation.ToUtf8();
  for (const CBatchJournalFile::Entry& entry : journal.m_entries) {
    // A row whose entry could not be removed stays (see CConnect::RemoveBatchRows).
    if (BW_FastFindDeleteDocuments(indexFolder.c_str(), u"DB.ROW", entry.strRowText) != BW_FF_OK)
      continue;
    const CString path =
        m_strArchiveLocation + u"\\Data\\" + CString::FromUtf8(std::to_string(entry.llFile));
    if (!fs::exists(platform::ToFsPath(path.str()))) continue;
    CSQL db;
    if (db.OpenDB(path) == TAMBER_SUCCESS) {
      db.DeleteMessage(entry.llRow);
      db.CloseDB();
    }
  }
}

int CConnect::FinishJournalOriginals(const CBatchJournalFile& journal, LPSRowSet lpPSTs,
                                     ULONG uStoreRow, const CString& strGUID) {
  LOGGER::CBWFuncLog log(u"CConnect::FinishJournalOriginals");
  IMsgStore* pStore = GetMsgStore(lpPSTs, uStoreRow, FALSE);
  const SRow& row = lpPSTs->aRow[uStoreRow];
  const CString strStoreName(row.cValues > STORE_DISPLAY_NAME &&
                                     PROP_TYPE(row.lpProps[STORE_DISPLAY_NAME].ulPropTag) ==
                                         PT_UNICODE
                                 ? row.lpProps[STORE_DISPLAY_NAME].Value.lpszW
                                 : u"");
  if (pStore == nullptr || m_ulPropGuidTag == 0 || m_ulPropInfoTag == 0) {
    BWLOG_CONDITION(log, u"the store of the batch could not be opened", LOGGER::SEVERITY_FAILURE);
    if (pStore) FreeMsgStore(pStore, FALSE);
    ShowMailStoreErrorMsg(strStoreName);
    log.LogReturn(0);
    return 0;
  }
  // The folders the originals are in, by entry identifier: moves and deletions go through them,
  // and they put the stamps on the disk.
  std::map<CString, platform::ComPtr<IMAPIFolder>> folders;
  int nUnfinished = 0;
  for (const CBatchJournalFile::Entry& entry : journal.m_entries) {
    platform::ComPtr<IUnknown> object = OpenByHex(pStore, entry.strEntryID);
    // A message that has gone (deleted, or moved with a new identifier) was finished already.
    if (!object) continue;
    auto* message = static_cast<IMessage*>(object.get());
    IMAPIFolder* pFolder = nullptr;
    CMapiBuffer<SPropValue> parent;
    if (SUCCEEDED(HrGetOneProp(message, PR_PARENT_ENTRYID, parent.Out()))) {
      const CString strParent = EntryIdText(parent->Value.bin);
      auto found = folders.find(strParent);
      if (found == folders.end()) {
        found = folders
                    .emplace(strParent, platform::ComPtr<IMAPIFolder>(OpenFolder(
                                            pStore, parent->Value.bin, log,
                                            u"the folder of an original could not be opened")))
                    .first;
      }
      pFolder = found->second.get();
    }
    // The identifier stamp, which the walk sets on a message it captures.
    SPropValue stamp{};
    stamp.ulPropTag = m_ulPropGuidTag;
    stamp.Value.lpszW = const_cast<LPWSTR>(strGUID.GetString());
    if (pFolder == nullptr || FAILED(message->SetProps(1, &stamp, nullptr)) ||
        !FinishArchivedMessage(pFolder, message, entry.strRowText))
      ++nUnfinished;
  }
  for (auto& [strFolder, folder] : folders) {
    if (!folder) continue;
    const HRESULT hr = folder->SaveChanges(KEEP_OPEN_READWRITE);
    if (FAILED(hr)) {
      LogMailStoreRefusal(log, u"the stamps of the interrupted batch could not be synced", hr);
      ++nUnfinished;
    }
  }
  FreeMsgStore(pStore, FALSE);
  if (nUnfinished > 0) {
    log.LogFormat(u"originals not finished: %d", nUnfinished);
    ShowMailStoreErrorMsg(strStoreName);
    log.LogReturn(0);
    return 0;
  }
  log.LogReturn(TAMBER_SUCCESS);
  return TAMBER_SUCCESS;
}
