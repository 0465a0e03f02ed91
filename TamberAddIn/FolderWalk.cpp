// The folder walk of the archiving run: one folder's unarchived mail into the batch, then its
// subfolders, writing the batch at every change of folder so that a batch holds one folder.

#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiRestriction.h"
#include "Platform/Mapi/MapiUtil.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/MapiTableRows.h"

namespace {

// Frees a row set on every way out.
struct RowSetHolder {
  LPSRowSet rows = nullptr;
  ~RowSetHolder() { FreeProws(rows); }
};

// Reads the binary member of the value's union, so the caller must have checked the tag first;
// ReadFolder does so before it calls.
CString EntryIdText(const SPropValue& value) {
  return CUtility::BinToHexString(value.Value.bin.lpb, value.Value.bin.cb);
}

}  // namespace

// Returns the index of the matching child, or -1 for no match, on which ReadFolder stays at the
// node it was given. The name pass runs only after the identifier pass has seen every child: with
// children {no identifier, "Inbox"} and {identifier A, "Inbox"}, folder A gets index 1, not 0.
int CConnect::FindSelectionNode(const CFolderTree* pTree, const CString& strEntryID,
                                const CString& strName) {
  if (pTree == nullptr || pTree->IsEmpty()) return -1;
  const int count = pTree->GetChildCount();
  // The entry identifier names one folder; the name alone cannot tell same-name siblings or a
  // renamed folder apart, so it only serves selections that carry no identifier.
  for (int i = 0; i < count; ++i) {
    const auto data = pTree->GetChild(i).GetData();
    // A folder whose identifier could not be read arrives with an empty text. Without the first
    // test it would equal the first child that has no identifier, whatever that child's name.
    if (!strEntryID.IsEmpty() && data->strEntryID == strEntryID) return i;
  }
  for (int i = 0; i < count; ++i) {
    const auto data = pTree->GetChild(i).GetData();
    if (data->strEntryID.IsEmpty() && data->strFolderName == strName) return i;
  }
  return -1;
}

// Returns 0 when the table cannot be prepared or read, 2 when a stop was requested, and otherwise
// the result of the batch write that failed or TAMBER_SUCCESS. The last messages read stay in the
// batch, also after a stop; writing them is left to the caller.
int CConnect::ReadFolderMessages(IMAPIFolder* pMapiFolder, const char16_t* pszArchiveGUID,
                                 const char16_t* pszFolderPath) {
  LOGGER::CBWFuncLog log(u"CConnect::ReadFolderMessages");
  platform::ComPtr<IMAPITable> table;
  HRESULT hr = pMapiFolder->GetContentsTable(0, table.Out());
  if (FAILED(hr)) {
    BWLOG_CONDITION(log, u"pMapiFolder->GetContentsTable failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetContentsTable returned 0x%08lx", static_cast<unsigned long>(hr));
    return 0;
  }
  SPropTagArray columns{1, {PR_ENTRYID}};
  hr = table->SetColumns(&columns, 0);
  if (FAILED(hr)) {
    BWLOG_CONDITION(log, u"lpContentsTable->SetColumns failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"SetColumns returned 0x%08lx", static_cast<unsigned long>(hr));
    return 0;
  }
  // Messages not yet in this archive (stamped by another archive or not at all), of class
  // IPM.Note exactly: S/MIME, appointments and the like are passed over.
  SPropValue guidValue{};
  guidValue.ulPropTag = m_ulPropGuidTag;
  guidValue.Value.lpszW = const_cast<LPWSTR>(pszArchiveGUID);
  SPropValue classValue{};
  classValue.ulPropTag = PR_MESSAGE_CLASS_W;
  classValue.Value.lpszW = const_cast<LPWSTR>(u"IPM.Note");
  SRestriction parts[2]{};
  parts[0].rt = RES_PROPERTY;
  parts[0].res.resProperty = {RELOP_NE, m_ulPropGuidTag, &guidValue};
  parts[1].rt = RES_PROPERTY;
  parts[1].res.resProperty = {RELOP_EQ, PR_MESSAGE_CLASS_W, &classValue};
  SRestriction restriction{};
  restriction.rt = RES_AND;
  // The restriction only points at parts, which in turn point at guidValue and classValue, so all
  // of them have to stay in scope until Restrict has returned.
  restriction.res.resAnd = {2, parts};
  hr = table->Restrict(&restriction, 0);
  if (FAILED(hr)) {
    BWLOG_CONDITION(log, u"lpContentsTable->Restrict failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"Restrict returned 0x%08lx", static_cast<unsigned long>(hr));
    return 0;
  }
  // All entry identifiers first: stamping, moving and deleting during the walk change what the
  // table holds.
  CEntryIdList entryIds;
  // The stop callback is asked only when the table answers busy. On failure the identifiers
  // gathered so far are dropped and no message of the folder is read.
  hr = QueryAllBinaries(table.get(), PR_ENTRYID, entryIds, log,
                        [this] { return CaptureStopRequested() != FALSE; });
  if (FAILED(hr)) {
    BWLOG_CONDITION(log, u"lpContentsTable->QueryRows failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"QueryRows returned 0x%08lx", static_cast<unsigned long>(hr));
    return 0;
  }
  table.Reset();

  for (size_t i = 0; i < entryIds.size(); ++i) {
    log.LogFormat(u"Mail no. %d", static_cast<int>(i));
    const std::vector<std::uint8_t> entryId = entryIds.At(i);
    // Archived by an interrupted batch whose journal still has to finish it.
    if (!m_setHeldByJournals.empty() && m_setHeldByJournals.count(CUtility::BinToHexString(
                                            entryId.data(), static_cast<ULONG>(entryId.size()))))
      continue;
    platform::ComPtr<IMessage> message;
    ULONG type = 0;
    hr = pMapiFolder->OpenEntry(static_cast<ULONG>(entryId.size()),
                                reinterpret_cast<LPENTRYID>(const_cast<std::uint8_t*>(entryId.data())),
                                nullptr, MAPI_BEST_ACCESS, &type,
                                reinterpret_cast<LPUNKNOWN*>(message.Out()));
    // A message that no longer opens, for instance because it was deleted after the identifiers
    // were read, is logged and skipped; the rest of the folder still gets its turn.
    if (FAILED(hr) || !message) {
      BWLOG_CONDITION(log, u"pMapiFolder->OpenEntry failed", LOGGER::SEVERITY_FAILURE);
      log.LogFormat(u"OpenEntry returned 0x%08lx", static_cast<unsigned long>(hr));
      continue;
    }
    // Tested before a message is added, not after, so a batch that fills up with the folder's last
    // message is left to the write at the change of folder.
    if (IsBatchFull()) {
      const int nRet = WriteBatchBesideWalk(pMapiFolder);
      if (nRet != TAMBER_SUCCESS) {
        BWLOG_CONDITION(log, u"if( TAMBER_SUCCESS != nRet )", LOGGER::SEVERITY_FAILURE);
        return nRet;
      }
    }
    ReadMessage(message.get(), pszArchiveGUID, pszFolderPath, pMapiFolder);
    // Drops only the walk's own reference; a record in the batch holds one of its own, taken in
    // AddMessageToMessagesArray.
    message.Reset();
    if (CaptureStopRequested()) return 2;
  }
  return TAMBER_SUCCESS;
}

// Either limit suffices. The size is an estimate checked between messages, so a batch may pass it
// by one message: with a limit of 1000 and 990 counted, a message of 200 still goes in, and the
// next one finds the batch full at 1190.
BOOL CConnect::IsBatchFull() const {
  return m_MailsVector.size() >= m_uMaxItemsInMailsVector ||
         m_dwMailsVectorSize >= m_dwMaxMailsVectorSize;
}

// Recurses depth first, with pTree as the selection node that governs the parent. On return the
// batch may still hold this folder's own messages, so the caller has to write it, as the recursive
// call below does. Any result but TAMBER_SUCCESS is passed up through all levels and ends the
// walk.
int CConnect::ReadFolder(IMAPIFolder* pMapiFolder, const char16_t* pszArchiveGUID,
                         const char16_t* pszStoreID, const char16_t* pszFolderPath,
                         const CFolderTree* pTree) {
  LOGGER::CBWFuncLog log(u"CConnect::ReadFolder");
  if (pTree == nullptr) {
    BWLOG_CONDITION(log, u"NULL == pTree", LOGGER::SEVERITY_FAILURE);
    return 0;
  }
  try {
    ULONG count = 0;
    LPSPropValue props = nullptr;
    // Laid out as an SPropTagArray: the count first, then the two tags, whose order fixes the
    // indexes into props.
    ULONG tagSpace[3] = {2, PR_DISPLAY_NAME_W, PR_ENTRYID};
    HRESULT hr = pMapiFolder->GetProps(reinterpret_cast<LPSPropTagArray>(tagSpace), 0, &count,
                                       &props);
    // GetProps can succeed with a warning and return an error-typed value for a property it could
    // not supply, hence the tag checks. The name is required, while a missing identifier only
    // leaves strEntryID empty.
    if (FAILED(hr) || props == nullptr || count < 2 || props[0].ulPropTag != PR_DISPLAY_NAME_W) {
      BWLOG_CONDITION(log, u"pMapiFolder->GetProps failed", LOGGER::SEVERITY_FAILURE);
      log.LogFormat(u"GetProps returned 0x%08lx", static_cast<unsigned long>(hr));
      MAPIFreeBuffer(props);
      return 0;
    }
    const CString strName(props[0].Value.lpszW);
    const CString strEntryID =
        props[1].ulPropTag == PR_ENTRYID ? EntryIdText(props[1]) : CString();
    MAPIFreeBuffer(props);

    // An excluded folder counts as success so that its siblings are still walked, but its own
    // subfolders are passed over with it.
    if (!IsMailFolder(pMapiFolder, pszStoreID, EXCLUDE_JUNK | EXCLUDE_DELETEDITEMS | EXCLUDE_OUTBOX))
      return TAMBER_SUCCESS;

    // A folder the selection does not list follows its nearest listed ancestor.
    CFolderTree node = *pTree;
    const int nIndex = FindSelectionNode(pTree, strEntryID, strName);
    // With only A selected, a walk to A\B\C finds no child for B, keeps A's node and hands it on,
    // so C is judged by A as well.
    if (nIndex >= 0) node = pTree->GetChild(nIndex);

    // Only the messages are skipped here. The subfolders are still walked, since a selected folder
    // may lie below one that is not.
    if (!m_Options.IsAllFolders() && !CheckIfFolderNeeded(&node)) {
      log.WriteLog(CString(u"bReadJustFolders = TRUE"));
    } else {
      const int nRet = ReadFolderMessages(pMapiFolder, pszArchiveGUID, pszFolderPath);
      if (nRet != TAMBER_SUCCESS) return nRet;
    }
    if (CaptureStopRequested()) return 2;

    RowSetHolder subfolders;
    subfolders.rows = GetSubFoldersSet(pMapiFolder);
    if (subfolders.rows == nullptr) return TAMBER_SUCCESS;
    for (ULONG i = 0; i < subfolders.rows->cRows; ++i) {
      log.LogFormat(u"Sub Folder no. %d", static_cast<int>(i));
      const SRow& row = subfolders.rows->aRow[i];
      const SPropValue* entry = nullptr;
      const SPropValue* name = nullptr;
      // Columns are found by tag, not by position. A row without an identifier cannot be opened
      // and is skipped; one without a name still is walked, with a path that ends in the
      // backslash.
      for (ULONG p = 0; p < row.cValues; ++p) {
        if (row.lpProps[p].ulPropTag == PR_ENTRYID) entry = &row.lpProps[p];
        if (row.lpProps[p].ulPropTag == PR_DISPLAY_NAME_W) name = &row.lpProps[p];
      }
      if (entry == nullptr) continue;
      platform::ComPtr<IMAPIFolder> subfolder;
      ULONG type = 0;
      hr = pMapiFolder->OpenEntry(entry->Value.bin.cb,
                                  reinterpret_cast<LPENTRYID>(entry->Value.bin.lpb), nullptr,
                                  MAPI_BEST_ACCESS, &type,
                                  reinterpret_cast<LPUNKNOWN*>(subfolder.Out()));
      // Skips this subfolder and everything below it, while its siblings go on.
      if (FAILED(hr) || !subfolder) {
        BWLOG_CONDITION(log, u"pMapiFolder->OpenEntry failed", LOGGER::SEVERITY_FAILURE);
        continue;
      }
      const CString strPath =
          CString(pszFolderPath) + u"\\" + (name ? CString(name->Value.lpszW) : CString());
      // The batch holds this folder's messages: handed over before the walk goes down.
      int nRet = WriteBatchBesideWalk(pMapiFolder);
      EndBatch();
      if (nRet == TAMBER_SUCCESS) {
        nRet = ReadFolder(subfolder.get(), pszArchiveGUID, pszStoreID, strPath, &node);
        // After a stop (2) the messages already captured are still written. Deeper levels have
        // handed over theirs by now, so what the batch holds belongs to this subfolder.
        if (nRet == TAMBER_SUCCESS || nRet == 2) {
          const int nWrite = WriteBatchBesideWalk(subfolder.get());
          // A failed write replaces the walk's result, while a successful one leaves it alone, so
          // a 2 still travels up and stops the levels above.
          if (nWrite != TAMBER_SUCCESS) nRet = nWrite;
        }
        EndBatch();
      }
      if (nRet != TAMBER_SUCCESS) {
        BWLOG_CONDITION(log, u"if( TAMBER_SUCCESS != nRet )", LOGGER::SEVERITY_FAILURE);
        return nRet;
      }
    }
    return TAMBER_SUCCESS;
  } catch (...) {
    // Also catches what ReadFolderMessages throws, as it has no handler of its own; the row set
    // and the interface pointers are released during unwinding.
    log.LogReturn(0);
    return 0;
  }
}
