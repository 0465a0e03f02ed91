// A run that finds batch journals at its start (BatchJournal.cpp) finishes those batches first,
// each as far as it can prove that the journal's rows are its own: a row id names another
// message's row once the id was taken again (rows are numbered the largest + 1), so a row counts
// as the journal's only while it holds the EntryDT the journal wrote down for it.
//
//   another archive's  a journal that names an archive other than the one here (its data was
//                      deleted, another archive took its place) is removed: nothing here is its;
//   another store's    a journal of a store this profile does not have (another mail profile
//                      sharing the archive) stays as it is, for that profile;
//   "rows"             the rows may be committed but their index entries not: the journal's own
//                      rows and their index entries are removed, and the originals (unstamped)
//                      are archived again as usual;
//   "indexed"          rows and entries are durable: each original still in its store whose row
//                      is the journal's is finished as the batch would have finished it
//                      (stamped, moved to Deleted Items or deleted, by the deletion options).
//                      One the user moved since (a new entry identifier) is found by its search
//                      key and finished where it is now; one found nowhere was deleted, and its
//                      row, all that is left of it, stays;
//   no known format    a journal that cannot be read (a header of no known format, no readable
//                      store) is set aside beside itself ("Batch.jnl.unusable"), its bytes kept,
//                      and the user is told where.
//
// A replay that fails for any other reason leaves its journal for the next start, and the walk
// passes over its originals; the user is told which journal.
//
// An original that cannot be finished (a message file that cannot be written, a folder that
// does not open) is left as an uncut run leaves it: the rest of the batch is finished, the user
// is told which message and why, and the run goes on. Unlike an uncut run's, its row and index
// entry are durable and its journal was the only record of them: the journal is written again
// naming only such originals, and the walk passes them over, so that none is stored twice; a
// later run finishes them once the store takes the stamp.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Platform/FastFind/FastFind.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Win32/FilePath.h"
#include "TamberAddIn/ArchiveHoldings.h"
#include "TamberAddIn/BatchJournalFile.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/FileSetAside.h"
#include "TamberAddIn/MapiCallHelpers.h"
#include "TamberAddIn/Resource.h"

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

// The archive databases a journal's entries name, each opened once: whether a row is still the
// one the journal wrote, and its removal.
class JournalRows {
 public:
  JournalRows(const CString& strArchiveLocation, bool bMarksRows)
      : m_strArchiveLocation(strArchiveLocation), m_bMarksRows(bMarksRows) {}
  ~JournalRows() {
    for (auto& [file, db] : m_files) {
      if (db) db->CloseDB();
    }
  }
  JournalRows(const JournalRows&) = delete;
  JournalRows& operator=(const JournalRows&) = delete;

  // The entry's row when it is the journal's own, else null. A journal of the earlier formats
  // marks no row: its rows are taken by their ids, as that format was written to be.
  CSQL* OwnRow(const CBatchJournalFile::Entry& entry) {
    CSQL* db = Database(entry.llFile);
    if (db == nullptr) return nullptr;
    ARCHIVED_MAIL_INFO row;
    if (db->GetMsgData(entry.llRow, &row) != TAMBER_SUCCESS) return nullptr;
    if (m_bMarksRows && row.EntryDT != CString::FromUtf8(std::to_string(entry.ullEntryDT)))
      return nullptr;
    return db;
  }

 private:
  CSQL* Database(long long llFile) {
    auto found = m_files.find(llFile);
    if (found != m_files.end()) return found->second.get();
    const CString path =
        m_strArchiveLocation + u"\\Data\\" + CString::FromUtf8(std::to_string(llFile));
    std::unique_ptr<CSQL> db;
    std::error_code ec;
    // Never made here: a file the journal names that is not there holds none of its rows.
    if (fs::exists(platform::ToFsPath(path.str()), ec)) {
      db = std::make_unique<CSQL>();
      if (db->OpenDB(path) != TAMBER_SUCCESS) db.reset();
    }
    return m_files.emplace(llFile, std::move(db)).first->second.get();
  }

  CString m_strArchiveLocation;
  bool m_bMarksRows;
  std::map<long long, std::unique_ptr<CSQL>> m_files;
};

}  // namespace

void CConnect::FinishInterruptedBatch() {
  LOGGER::CBWFuncLog log(u"CConnect::FinishInterruptedBatch");
  CBatchJournalFile::RemoveLeftovers(m_strArchiveLocation);
  m_setHeldByJournals.clear();
  const std::vector<int> slots = CBatchJournalFile::UsedSlots(m_strArchiveLocation);
  CString strGUID;
  // An identifier that cannot be read says nothing about whose journals these are: they stay,
  // and the walk reports the archive.
  if (!slots.empty() && ReadArchiveGUID(strGUID) != TAMBER_ERROR_DB_EXCEPTION) {
    LPSRowSet lpPSTs = GetPSTsSet(FALSE);
    // The batches of the journals each hold other messages: any can be finished first.
    for (int nSlot : slots) ReplayInterruptedJournal(nSlot, lpPSTs, strGUID);
    if (lpPSTs) FreePSTsSet(lpPSTs);
  }
  // This run's batches go where no journal is left: one kept for another store stays whole. No
  // other run takes a slot meanwhile: this one holds the archive (CArchiveRunLock).
  const std::vector<int> used = CBatchJournalFile::UsedSlots(m_strArchiveLocation);
  int nCandidate = 0;
  for (int& nSlot : m_journalSlots) {
    while (std::find(used.begin(), used.end(), nCandidate) != used.end()) ++nCandidate;
    nSlot = nCandidate++;
  }
}

void CConnect::ReplayInterruptedJournal(int nSlot, LPSRowSet lpPSTs, const CString& strGUID) {
  try {
    FinishInterruptedJournal(nSlot, lpPSTs, strGUID);
  } catch (...) {
    LOGGER::CBWFuncLog log(u"CConnect::ReplayInterruptedJournal");
    BWLOG_CONDITION(log, u"catch...", LOGGER::SEVERITY_FAILURE);
    // Part of its batch may be finished and part not: none of its originals is stored again
    // until a later start has followed the journal to its end.
    const fs::path file = CBatchJournalFile::SlotPath(m_strArchiveLocation, nSlot);
    CBatchJournalFile journal;
    if (journal.Read(file) == CBatchJournalFile::ReadResult::Read)
      HoldJournalOriginals(journal.m_entries);
    ShowBatchJournalMsg(IDS_BATCH_JOURNAL_NOT_FOLLOWED, platform::FromFsPath(file));
  }
}

void CConnect::SetUnknownJournalAside(int nSlot) {
  LOGGER::CBWFuncLog log(u"CConnect::SetUnknownJournalAside");
  // Kept for the user, under a name that is no journal's: no later run reads it again, and its
  // slot is free.
  const CString strJournal =
      platform::FromFsPath(CBatchJournalFile::SlotPath(m_strArchiveLocation, nSlot));
  const CString strAside = SetFileAside(strJournal);
  if (strAside.IsEmpty()) {
    BWLOG_CONDITION(log, u"the batch journal could not be set aside", LOGGER::SEVERITY_FAILURE);
    ShowBatchJournalMsg(IDS_BATCH_JOURNAL_NOT_SET_ASIDE, strJournal);
    return;
  }
  log.LogFormat(u"the batch journal was set aside as %s", strAside.GetString());
  ShowBatchJournalMsg(IDS_BATCH_JOURNAL_SET_ASIDE, strJournal, strAside);
}

bool CConnect::IsJournalOfAnotherArchive(const CBatchJournalFile& journal,
                                         const CString& strGUID) const {
  if (journal.m_strArchiveGUID.IsEmpty()) return false;  // an earlier format names none
  if (!strGUID.IsEmpty()) return journal.m_strArchiveGUID.CompareNoCase(strGUID) != 0;
  // No identifier here: the archive was deleted, unless its rows are here and only the file
  // was lost (the walk refuses such an archive; its journals wait with it).
  return CArchiveHoldings::Rows(m_strArchiveLocation, false) == CArchiveHoldings::Answer::None;
}

void CConnect::FinishInterruptedJournal(int nSlot, LPSRowSet lpPSTs, const CString& strGUID) {
  LOGGER::CBWFuncLog log(u"CConnect::FinishInterruptedJournal");
  CBatchJournalFile journal;
  switch (journal.Read(CBatchJournalFile::SlotPath(m_strArchiveLocation, nSlot))) {
    case CBatchJournalFile::ReadResult::Missing:
      return;
    case CBatchJournalFile::ReadResult::Unknown:
      BWLOG_CONDITION(log, u"unknown batch journal", LOGGER::SEVERITY_FAILURE);
      SetUnknownJournalAside(nSlot);
      return;
    case CBatchJournalFile::ReadResult::Read:
      break;
  }
  if (IsJournalOfAnotherArchive(journal, strGUID)) {
    log.WriteLog(CString(u"the batch journal of an archive that is no longer here is removed"));
    RemoveBatchJournal(nSlot);
    return;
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
    return;
  }
  if (!journal.m_bIndexed) {
    log.WriteLog(CString(u"removing the rows of an interrupted batch"));
    RemoveJournalRows(journal);
    RemoveBatchJournal(nSlot);
    return;
  }
  if (nStoreRow < 0) {
    // None of its messages opens: they have all been finished (moved or deleted).
    RemoveBatchJournal(nSlot);
    return;
  }
  if (strGUID.IsEmpty()) {
    // The archive's identifier is lost while its rows are here: no stamp can be set, and the
    // walk refuses the archive. The journal waits with it.
    HoldJournalOriginals(journal.m_entries);
    return;
  }
  log.WriteLog(CString(u"finishing the originals of an interrupted batch"));
  const std::vector<CBatchJournalFile::Entry> unfinished =
      FinishJournalOriginals(journal, lpPSTs, static_cast<ULONG>(nStoreRow), strGUID);
  if (unfinished.empty()) {
    RemoveBatchJournal(nSlot);
    return;
  }
  // Their rows stay, and so does the record that they are the journal's.
  journal.m_entries = unfinished;
  HoldJournalOriginals(unfinished);
  if (journal.m_strArchiveGUID.IsEmpty()) journal.m_strArchiveGUID = strGUID;
  if (!journal.Write(CBatchJournalFile::SlotPath(m_strArchiveLocation, nSlot))) {
    // The journal as it was still names them: the next run tries the whole batch again.
    BWLOG_CONDITION(log, u"the batch journal could not be written", LOGGER::SEVERITY_FAILURE);
  }
}

void CConnect::HoldJournalOriginals(const std::vector<CBatchJournalFile::Entry>& entries) {
  for (const CBatchJournalFile::Entry& entry : entries)
    m_setHeldByJournals.insert(entry.strEntryID);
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
  JournalRows rows(m_strArchiveLocation, journal.m_bMarksRows);
  for (const CBatchJournalFile::Entry& entry : journal.m_entries) {
    // A row that is not the journal's (never committed, its id taken since) is another
    // message's, and so is the index entry that names it.
    CSQL* db = rows.OwnRow(entry);
    if (db == nullptr) continue;
    // A row whose entry could not be removed stays (see CConnect::RemoveBatchRows).
    if (BW_FastFindDeleteDocuments(indexFolder.c_str(), u"DB.ROW", entry.strRowText) != BW_FF_OK)
      continue;
    db->DeleteMessage(entry.llRow);
  }
}

std::vector<CBatchJournalFile::Entry> CConnect::FinishJournalOriginals(
    const CBatchJournalFile& journal, LPSRowSet lpPSTs, ULONG uStoreRow, const CString& strGUID) {
  LOGGER::CBWFuncLog log(u"CConnect::FinishJournalOriginals");
  IMsgStore* pStore = GetMsgStore(lpPSTs, uStoreRow, FALSE);
  const SRow& row = lpPSTs->aRow[uStoreRow];
  const CString strStoreName(row.cValues > STORE_DISPLAY_NAME &&
                                     PROP_TYPE(row.lpProps[STORE_DISPLAY_NAME].ulPropTag) ==
                                         PT_UNICODE
                                 ? row.lpProps[STORE_DISPLAY_NAME].Value.lpszW
                                 : u"");
  if (pStore == nullptr || m_ulPropGuidTag == 0 || m_ulPropInfoTag == 0) {
    // Nothing can be finished now; the walk cannot take these originals either.
    BWLOG_CONDITION(log, u"the store of the batch could not be opened", LOGGER::SEVERITY_FAILURE);
    if (pStore) FreeMsgStore(pStore, FALSE);
    ShowMailStoreErrorMsg(strStoreName);
    return journal.m_entries;
  }
  // The folders the originals are in, by entry identifier: moves and deletions go through them,
  // and they put the stamps on the disk. Each keeps the entries finished through it, and the
  // first message of it, to be named should its stamps not reach the disk.
  struct FolderStamps {
    platform::ComPtr<IMAPIFolder> folder;
    std::vector<const CBatchJournalFile::Entry*> entries;
    CString strFirstSubject;
  };
  std::map<CString, FolderStamps> folders;
  std::vector<CBatchJournalFile::Entry> unfinished;
  // The first original that could not be finished, and why: what the user is told.
  CString strUnsavedSubject;
  HRESULT hrUnsaved = S_OK;
  auto leave = [&](const CBatchJournalFile::Entry& entry, const CString& strSubject, HRESULT hr) {
    unfinished.push_back(entry);
    if (hrUnsaved == S_OK) {
      strUnsavedSubject = strSubject;
      hrUnsaved = hr;
    }
  };
  JournalRows rows(m_strArchiveLocation, journal.m_bMarksRows);
  // An original the user moved since is named by its new identifier from here on, so that a
  // journal written again for it holds it back from the walk.
  std::vector<CBatchJournalFile::Entry> entries = journal.m_entries;
  // Looked for once, when the first original does not open by its identifier.
  std::optional<std::multimap<CString, CString>> moved;
  for (CBatchJournalFile::Entry& entry : entries) {
    // A row that is no longer the journal's (taken out because its original could not be
    // stamped, or its id given to another message since) must never be named by a stamp: the
    // original stays unstamped, and the walk archives it again.
    if (rows.OwnRow(entry) == nullptr) {
      log.LogFormat(u"row %s is not the batch's", entry.strRowText.GetString());
      continue;
    }
    platform::ComPtr<IUnknown> object = OpenByHex(pStore, entry.strEntryID);
    if (!object && !entry.strSearchKey.IsEmpty()) {
      // Moved: a new identifier, the same search key. Each message stands for one original.
      if (!moved) moved = FindMovedOriginals(pStore, entries, strGUID);
      auto [it, end] = moved->equal_range(entry.strSearchKey);
      for (; it != end && !object; it = moved->erase(it)) {
        object = OpenByHex(pStore, it->second);
        if (object) entry.strEntryID = it->second;
      }
    }
    // A message found nowhere was deleted (its row is all that is left of it) or finished
    // already (moved to Deleted Items or deleted by the cut-off run).
    if (!object) continue;
    auto* message = static_cast<IMessage*>(object.get());
    CMapiBuffer<SPropValue> subject;
    const CString strSubject = SUCCEEDED(HrGetOneProp(message, PR_SUBJECT_W, subject.Out())) &&
                                       PROP_TYPE(subject->ulPropTag) == PT_UNICODE &&
                                       subject->Value.lpszW
                                   ? CString(subject->Value.lpszW)
                                   : CString();
    FolderStamps* pFolder = nullptr;
    CMapiBuffer<SPropValue> parent;
    if (SUCCEEDED(HrGetOneProp(message, PR_PARENT_ENTRYID, parent.Out()))) {
      const CString strParent = EntryIdText(parent->Value.bin);
      auto found = folders.find(strParent);
      if (found == folders.end()) {
        found = folders.emplace(strParent, FolderStamps{}).first;
        found->second.folder = platform::ComPtr<IMAPIFolder>(OpenFolder(
            pStore, parent->Value.bin, log, u"the folder of an original could not be opened"));
      }
      pFolder = &found->second;
    }
    if (pFolder == nullptr || !pFolder->folder) {
      leave(entry, strSubject, MAPI_E_NOT_FOUND);
      continue;
    }
    // The identifier stamp, which the walk sets on a message it captures.
    SPropValue stamp{};
    stamp.ulPropTag = m_ulPropGuidTag;
    stamp.Value.lpszW = const_cast<LPWSTR>(strGUID.GetString());
    HRESULT hr = message->SetProps(1, &stamp, nullptr);
    if (SUCCEEDED(hr) &&
        !FinishArchivedMessage(pFolder->folder.get(), message, entry.strRowText, &hr) &&
        SUCCEEDED(hr))
      hr = E_FAIL;
    if (FAILED(hr)) {
      leave(entry, strSubject, hr);
      continue;
    }
    if (pFolder->entries.empty()) pFolder->strFirstSubject = strSubject;
    pFolder->entries.push_back(&entry);
  }
  for (auto& [strFolder, stamps] : folders) {
    if (!stamps.folder || stamps.entries.empty()) continue;
    const HRESULT hr = stamps.folder->SaveChanges(KEEP_OPEN_READWRITE);
    if (FAILED(hr)) {
      LogMailStoreRefusal(log, u"the stamps of the interrupted batch could not be synced", hr);
      for (const CBatchJournalFile::Entry* pEntry : stamps.entries)
        leave(*pEntry, stamps.strFirstSubject, hr);
    }
  }
  FreeMsgStore(pStore, FALSE);
  if (!unfinished.empty()) {
    log.LogFormat(u"originals not finished: %d", static_cast<int>(unfinished.size()));
    ShowUnsavedMarkMsg(IDS_UNSAVED_MARK_NOTICE, strUnsavedSubject, strStoreName, hrUnsaved);
  }
  return unfinished;
}
