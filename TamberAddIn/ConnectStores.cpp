// Message stores and folders of the MAPI session: the store list, opening stores (the current
// store and its cached tags), the IPM subtree, default folders, sub-folders, look-ups by name,
// the mail-folder rule and the folder-tree node look-up.
//
// Only the archiving run opens stores with caching on (bJustOpen FALSE), on its own thread;
// every other caller, the special-folder fills included, opens with caching off, so nothing on
// the user-interface thread changes the current store or the tags the run stamps with.
#include <string_view>

#include "Platform/Com/Unknown.h"
#include "Platform/Mapi/MapiRestriction.h"
#include "Platform/Mapi/MapiUtil.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/MapiCallHelpers.h"
#include "TamberAddIn/MapiTableRows.h"
#include "TamberAddIn/TamberNamedProps.h"

namespace {

using LOGGER::SEVERITY_FAILURE;
using LOGGER::SEVERITY_RECOVERABLE;
using LOGGER::SEVERITY_TRACE;

// Column order of the store list and of the sub-folder list.
enum {
  // These values index lpProps of each row, so they must stay in step with the column array in
  // GetPSTsSet. A column added in one place alone shifts the ones after it.
  STORE_ENTRYID,
  STORE_STORE_ENTRYID,
  STORE_SUBTREE_ENTRYID,
  STORE_DISPLAY_NAME,
  STORE_DEFAULT
};
// Must match the column array in GetSubFoldersSet in the same way.
enum { SUBFOLDER_ENTRYID, SUBFOLDER_DISPLAY_NAME };

// The whole tag is compared, type included: a property that could not be read comes back with the
// type PT_ERROR and so fails the test. An empty id is refused as well.
bool IsBinary(const SPropValue& value, ULONG tag) {
  return value.ulPropTag == tag && value.Value.bin.cb > 0 && value.Value.bin.lpb;
}

// The view points into the MAPI buffer or row set and must not be used once that is freed. A
// missing or non-Unicode value gives an empty view.
std::u16string_view TextOf(const SPropValue& value) {
  if (PROP_TYPE(value.ulPropTag) != PT_UNICODE || !value.Value.lpszW) return {};
  return value.Value.lpszW;
}

// An empty view, as TextOf gives for a missing property, equals only an empty name.
bool EqualsNoCase(std::u16string_view text, const char16_t* other) {
  return CString(std::u16string(text)).CompareNoCase(other) == 0;
}

LPSRowSet ReturnNull(LOGGER::CBWFuncLog& log) {
  log.LogReturnText(u"NULL");
  return nullptr;
}

// The failure texts of one kind of table read.
struct TableTexts {
  const char16_t* pszSetColumnsFailed;
  const char16_t* pszGetRowCountFailed;
  const char16_t* pszQueryRowsFailed;
};

// Sets |columns|, narrows the table by |restriction| when given, and reads every row. Null after
// logging the failing call; with |bEmptyIsNull| also null (and no log line) for a table without
// rows, else an empty set.
LPSRowSet ReadWholeTable(IMAPITable* table, LPSPropTagArray columns, LPSRestriction restriction,
                         const TableTexts& texts, bool bEmptyIsNull, LOGGER::CBWFuncLog& log) {
  HRESULT hr = table->SetColumns(columns, 0);
  if (FAILED(hr)) {
    LogMapiFailure(log, texts.pszSetColumnsFailed, u"SetColumns returned 0x%08lx", hr);
    return ReturnNull(log);
  }
  // The restriction goes in before the count, so that the count covers the matching rows alone.
  if (restriction) {
    hr = table->Restrict(restriction, 0);
    if (FAILED(hr)) {
      LogMapiFailure(log, u"lpMapiTable->Restrict failed", u"Restrict returned 0x%08lx", hr);
      return ReturnNull(log);
    }
  }
  ULONG count = 0;
  hr = table->GetRowCount(0, &count);
  if (FAILED(hr)) {
    LogMapiFailure(log, texts.pszGetRowCountFailed, u"GetRowCount returned 0x%08lx", hr);
    return ReturnNull(log);
  }
  // When an empty set is wanted, the read goes on even for a count of 0. GetDefaultMsgStore relies
  // on this: null tells it that the read failed, cRows == 0 that no store matched.
  if (count == 0 && bEmptyIsNull) return nullptr;
  LPSRowSet rows = nullptr;
  hr = QueryAllRows(table, count, &rows, log);
  if (FAILED(hr)) {
    LogMapiFailure(log, texts.pszQueryRowsFailed, u"QueryRows returned 0x%08lx", hr);
    return ReturnNull(log);
  }
  if (rows->cRows == 0 && bEmptyIsNull) {  // the rows went between the count and the read
    // Freed here because the null result leaves the caller nothing to free.
    FreeProws(rows);
    return nullptr;
  }
  return rows;
}

}  // namespace

// Null means a failure; a session without matching stores gives a set with no rows. The caller
// hands either kind of set back through FreePSTsSet.
LPSRowSet CConnect::GetPSTsSet(BOOL bOnlyDefault) {
  LOGGER::CBWFuncLog log(u"CConnect::GetPSTsSet");
  if (!m_pMapiSession) {
    BWLOG_CONDITION(log, u"NULL == m_pMapiSession", SEVERITY_FAILURE);
    return ReturnNull(log);
  }
  platform::ComPtr<IMAPITable> table;
  HRESULT hr = m_pMapiSession->GetMsgStoresTable(0, table.Out());
  if (FAILED(hr)) {
    LogMapiFailure(log, u"m_pMapiSession->GetMsgStoresTable failed",
                   u"GetMsgStoresTable returned 0x%08lx", hr);
    return ReturnNull(log);
  }
  SizedPropTagArray<5> columns;
  columns.aulPropTag = {PR_ENTRYID, PR_STORE_ENTRYID, PR_IPM_SUBTREE_ENTRYID, PR_DISPLAY_NAME_W,
                        PR_DEFAULT_STORE};
  // The restriction points at this value, and both are locals, so they must stay in scope until
  // ReadWholeTable has read the rows.
  SPropValue isDefault{};
  isDefault.ulPropTag = PR_DEFAULT_STORE;
  isDefault.Value.b = TRUE;
  SRestriction onlyDefault{};
  onlyDefault.rt = RES_PROPERTY;
  onlyDefault.res.resProperty = {RELOP_EQ, PR_DEFAULT_STORE, &isDefault};
  return ReadWholeTable(table.get(), columns.get(), bOnlyDefault ? &onlyDefault : nullptr,
                        {u"lpMapiTable->SetColumns failed", u"lpMapiTable->GetRowCount failed",
                         u"lpMapiTable->QueryRows failed"},
                        false, log);
}

// FreeProws releases the property arrays of the rows along with the set, so no entry id or name
// taken from a row may be used afterwards.
int CConnect::FreePSTsSet(LPSRowSet lpPSTs) {
  LOGGER::CBWFuncLog log(u"CConnect::FreePSTsSet");
  if (!lpPSTs) {
    BWLOG_CONDITION(log, u"NULL == lpPSTs", SEVERITY_FAILURE);
    log.LogReturn(-1);
    return -1;
  }
  FreeProws(lpPSTs);
  return 1;
}

// Opens the store in row uRow and gives the caller a reference, to be returned through
// FreeMsgStore with the same bJustOpen. FALSE also makes it the current store, whose tags
// GetMessagePGPStatus reads and whose Deleted Items folder DeleteMsg uses.
IMsgStore* CConnect::GetMsgStore(LPSRowSet lpPSTs, ULONG uRow, BOOL bJustOpen) {
  LOGGER::CBWFuncLog log(u"CConnect::GetMsgStore");
  if (!lpPSTs || !m_pMapiSession) {
    BWLOG_CONDITION(log, u"NULL == lpPSTs", SEVERITY_FAILURE);
    return nullptr;
  }
  // Valid rows run from 0 to cRows - 1, and the row must have at least the entry id column, which
  // is read next.
  if (uRow >= lpPSTs->cRows || lpPSTs->aRow[uRow].cValues <= STORE_ENTRYID) {
    BWLOG_CONDITION(log, u"uRow >= lpPSTs->cRows", SEVERITY_FAILURE);
    return nullptr;
  }
  const SPropValue& entryId = lpPSTs->aRow[uRow].lpProps[STORE_ENTRYID];
  IMsgStore* pStore = nullptr;
  // A row whose entry id could not be read takes the same failure path as a store that does not
  // open. MAPI_BEST_ACCESS lets the open succeed with read-only access, so success does not prove
  // that the store can be written to.
  HRESULT hr =
      PROP_TYPE(entryId.ulPropTag) == PT_BINARY
          ? m_pMapiSession->OpenMsgStore(0, entryId.Value.bin.cb,
                                         reinterpret_cast<LPENTRYID>(entryId.Value.bin.lpb),
                                         nullptr, MAPI_BEST_ACCESS | MDB_NO_MAIL, &pStore)
          : MAPI_E_INVALID_ENTRYID;
  if (FAILED(hr)) {
    LogMapiFailure(log, u"m_pMapiSession->OpenMsgStore failed", u"OpenMsgStore returned 0x%08lx",
                   hr);
    log.LogReturnText(u"NULL");
    return nullptr;
  }
  if (!bJustOpen) {
    // Named-property ids are per store: whatever the previous store's look-ups gave never stays
    // for this one. A look-up that fails here leaves 0 (no stamping, every message PGP_NONE).
    m_ulPropGuidTag = m_ulPropInfoTag = 0;
    m_ulPGPProp = m_ulPGPDecryptedProp = 0;
    GetTamberPropTags(pStore, &m_ulPropGuidTag, &m_ulPropInfoTag);
    GetPGPPropTags(pStore, &m_ulPGPProp, &m_ulPGPDecryptedProp);
    // A failed tag look-up does not fail the open: the store still becomes current and is
    // returned, with the tags at 0.
    m_pCurrentMsgStore = pStore;
  }
  return pStore;
}

// bJustOpen must be the value the store was opened with. FALSE for a store that was merely opened
// would clear the tags and the current store while another store is still in use.
int CConnect::FreeMsgStore(IMsgStore* pMsgStore, BOOL bJustOpen) {
  LOGGER::CBWFuncLog log(u"CConnect::FreeMsgStore");
  if (!pMsgStore) {
    BWLOG_CONDITION(log, u"NULL == pPSTMapiDB", SEVERITY_FAILURE);
    log.LogReturn(-1);
    return -1;
  }
  if (!bJustOpen) {
    m_ulPropGuidTag = m_ulPropInfoTag = 0;
    m_ulPGPProp = m_ulPGPDecryptedProp = 0;
    // Cleared before the Release below, so the member does not point at a store that may already
    // be gone.
    m_pCurrentMsgStore = nullptr;
  }
  pMsgStore->Release();
  return 1;
}

// Falls back to the first store of the full list when none is marked as default. The caller owns
// the result and frees it with FreeMsgStore and bJustOpen TRUE.
IMsgStore* CConnect::GetDefaultMsgStore() {
  LOGGER::CBWFuncLog log(u"CConnect::GetDefaultMsgStore");
  LPSRowSet lpPSTs = GetPSTsSet(TRUE);
  if (!lpPSTs) {
    BWLOG_CONDITION(log, u"if( NULL == lpPSTs )", SEVERITY_FAILURE);
    return nullptr;
  }
  if (lpPSTs->cRows == 0) {
    BWLOG_CONDITION(log, u"There is no default store", SEVERITY_RECOVERABLE);
    // The empty set is still an allocation and has to be freed before lpPSTs is reused for the
    // full list.
    FreePSTsSet(lpPSTs);
    lpPSTs = GetPSTsSet(FALSE);
    if (!lpPSTs) {
      BWLOG_CONDITION(log, u"if( NULL == lpPSTs )", SEVERITY_FAILURE);
      return nullptr;
    }
    if (lpPSTs->cRows == 0) {
      BWLOG_CONDITION(log, u"There is no stores", SEVERITY_FAILURE);
      FreePSTsSet(lpPSTs);
      return nullptr;
    }
  }
  IMsgStore* pPSTDB = GetMsgStore(lpPSTs, 0, TRUE);
  if (!pPSTDB) BWLOG_CONDITION(log, u"if( NULL == pPSTDB )", SEVERITY_FAILURE);
  // The opened store has its own reference and does not depend on the list.
  FreePSTsSet(lpPSTs);
  return pPSTDB;
}

// Opens the stores one after another and compares the display name each store reports itself,
// ignoring case. The first match is returned open and belongs to the caller; the others are
// released on the way.
IMsgStore* CConnect::GetMsgStoreByName(const char16_t* pszDisplayName) {
  LOGGER::CBWFuncLog log(u"CConnect::GetMsgStoreByName");
  if (!pszDisplayName) return nullptr;
  LPSRowSet lpPSTs = GetPSTsSet(FALSE);
  if (!lpPSTs) {
    BWLOG_CONDITION(log, u"if( NULL == lpPSTs )", SEVERITY_FAILURE);
    return nullptr;
  }
  // No return is needed here: the loop runs zero times and the empty list is freed below.
  if (lpPSTs->cRows == 0) BWLOG_CONDITION(log, u"There is no stores", SEVERITY_FAILURE);
  IMsgStore* pFound = nullptr;
  for (ULONG row = 0; row < lpPSTs->cRows && !pFound; ++row) {
    log.LogFormat(u"PST no. %d", static_cast<int>(row));
    IMsgStore* pPSTDB = GetMsgStore(lpPSTs, row, TRUE);
    if (!pPSTDB) {
      BWLOG_CONDITION(log, u"if( NULL == pPSTDB )", SEVERITY_FAILURE);
      // A store that cannot be opened does not end the search.
      continue;
    }
    CMapiBuffer<SPropValue> name;
    HRESULT hr = HrGetOneProp(pPSTDB, PR_DISPLAY_NAME_W, name.Out());
    if (FAILED(hr)) {
      LogMapiFailure(log, u"pPSTDB->GetProps failed", u"GetProps returned 0x%08lx", hr);
    } else if (EqualsNoCase(TextOf(*name.get()), pszDisplayName)) {
      pFound = pPSTDB;
      // Skips the release at the end of the loop body, which would free the store about to be
      // returned; the loop condition then ends the search.
      continue;
    }
    FreeMsgStore(pPSTDB, TRUE);
  }
  FreePSTsSet(lpPSTs);
  return pFound;
}

// Returns the root of the store's IPM folder tree, or null when the store names none or it cannot
// be opened. The caller releases it with FreePSTSubtreeFolder.
IMAPIFolder* CConnect::GetPSTSubtreeFolder(IMsgStore* pMsgStore) {
  LOGGER::CBWFuncLog log(u"CConnect::GetPSTSubtreeFolder");
  if (!pMsgStore) {
    BWLOG_CONDITION(log, u"NULL == pPST", SEVERITY_FAILURE);
    return nullptr;
  }
  SizedPropTagArray<3> tags;
  tags.aulPropTag = {PR_IPM_SUBTREE_ENTRYID, PR_STORE_ENTRYID, PR_DISPLAY_NAME_W};
  ULONG count = 0;
  CMapiBuffer<SPropValue> values;
  HRESULT hr = pMsgStore->GetProps(tags.get(), MAPI_UNICODE, &count, values.Out());
  if (FAILED(hr) || count == 0) {
    LogMapiFailure(log, u"pPST->GetProps failed", u"GetProps returned 0x%08lx", hr);
    return nullptr;
  }
  // GetProps succeeds with a warning when a property is missing, so the slot itself has to be
  // checked. Values come back in the order of the tags, which puts the subtree id at index 0.
  if (!IsBinary(values[0], PR_IPM_SUBTREE_ENTRYID)) {
    BWLOG_CONDITION(log, u"if( PT_ERROR == PROP_TYPE( pPropValues[0].ulPropTag ) )",
                    SEVERITY_FAILURE);
    return nullptr;
  }
  return OpenFolder(pMsgStore, values[0].Value.bin, log, u"pPST->OpenEntry failed");
}

int CConnect::FreePSTSubtreeFolder(IMAPIFolder* pFolder) {
  LOGGER::CBWFuncLog log(u"CConnect::FreePSTSubtreeFolder");
  if (!pFolder) {
    BWLOG_CONDITION(log, u"NULL == pPSTSubtreeFolder", SEVERITY_FAILURE);
    log.LogReturn(-1);
    return -1;
  }
  pFolder->Release();
  return 1;
}

// The Inbox is found through the store's receive-folder setting, the other kinds through an entry
// id kept as a property of the store. Null covers an unsupported kind, a missing folder and a
// failed call; the log tells them apart. The caller releases the folder.
IMAPIFolder* CConnect::GetDefaultFolder(IMsgStore* pMsgStore, int nKind) {
  LOGGER::CBWFuncLog log(u"CConnect::GetDefaultFolder");
  if (!pMsgStore) {
    BWLOG_CONDITION(log, u"if( NULL == pMsgStore )", SEVERITY_FAILURE);
    return nullptr;
  }
  if (nKind == FOLDER_INBOX) {
    ULONG cbEntryId = 0;
    CMapiBuffer<ENTRYID> entryId;
    // A null message class asks for the default receive folder.
    HRESULT hr =
        pMsgStore->GetReceiveFolder(nullptr, MAPI_UNICODE, &cbEntryId, entryId.Out(), nullptr);
    if (FAILED(hr) || !entryId.get()) {
      LogMapiFailure(log, u"pMsgStore->GetReceiveFolder failed",
                     u"GetReceiveFolder returned 0x%08lx", hr);
      return nullptr;
    }
    // Borrows the entryId buffer, which must live until OpenFolder returns.
    SBinary id{cbEntryId, reinterpret_cast<LPBYTE>(entryId.get())};
    return OpenFolder(pMsgStore, id, log, u"pMsgStore->OpenEntry failed");
  }
  ULONG tag = PR_NULL;
  switch (nKind) {
    case FOLDER_DELETED_ITEMS:
      tag = PR_IPM_WASTEBASKET_ENTRYID;
      break;
    case FOLDER_OUTBOX:
      tag = PR_IPM_OUTBOX_ENTRYID;
      break;
    case FOLDER_SENT_ITEMS:
      tag = PR_IPM_SENTMAIL_ENTRYID;
      break;
    case FOLDER_RESTORED_ITEMS:
      // This is a named property, so its tag is looked up in the given store on each call instead
      // of being taken from the cached tags. The look-up can create the id, so a tag does not
      // prove that the folder exists; the read below decides that.
      tag = GetTamberRestoredItemsFolderPropTag(pMsgStore);
      break;
    default:
      BWLOG_CONDITION(log, u"Type not supported", SEVERITY_FAILURE);
      log.LogFormat(u"Type %d not supported", nKind);
      return nullptr;
  }
  // A restored-items tag that cannot be looked up (0) means the store has no such folder.
  CMapiBuffer<SPropValue> value;
  HRESULT hr = tag != PR_NULL ? HrGetOneProp(pMsgStore, tag, value.Out()) : MAPI_E_NOT_FOUND;
  // A missing property is left to the next test, which logs it as a folder the store lacks rather
  // than as a failed call.
  if (FAILED(hr) && hr != MAPI_E_NOT_FOUND) {
    LogMapiFailure(log, u"pMsgStore->GetProps failed", u"GetProps returned 0x%08lx", hr);
    return nullptr;
  }
  if (FAILED(hr) || !IsBinary(value[0], tag)) {
    BWLOG_CONDITION(log, u"No default folder available", SEVERITY_FAILURE);
    log.LogFormat(u"Message Store doesn't have a default folder of this type: %d", nKind);
    return nullptr;
  }
  return OpenFolder(pMsgStore, value[0].Value.bin, log, u"pMsgStore->OpenEntry failed");
}

// Lists the direct children of the folder, not the deeper levels. Null stands for both a failure
// and a folder without children, so a caller cannot tell them apart by the result. A set that is
// returned goes back through FreeSubFoldersSet.
LPSRowSet CConnect::GetSubFoldersSet(IMAPIFolder* pFolder) {
  LOGGER::CBWFuncLog log(u"CConnect::GetSubFoldersSet");
  if (!pFolder) {
    BWLOG_CONDITION(log, u"NULL == pMapiFolder", SEVERITY_FAILURE);
    return ReturnNull(log);
  }
  platform::ComPtr<IMAPITable> table;
  HRESULT hr = pFolder->GetHierarchyTable(0, table.Out());
  if (FAILED(hr)) {
    LogMapiFailure(log, u"pMapiFolder->GetHierarchyTable failed",
                   u"GetHierarchyTable returned 0x%08lx", hr);
    return ReturnNull(log);
  }
  SizedPropTagArray<2> columns;
  columns.aulPropTag = {PR_ENTRYID, PR_DISPLAY_NAME_W};
  // No children: no list, and nothing worth a log line.
  return ReadWholeTable(
      table.get(), columns.get(), nullptr,
      {u"lpHierarchyTable->SetColumns failed", u"lpHierarchyTable->GetRowCount failed",
       u"lpHierarchyTable->QueryRows failed"},
      true, log);
}

// Null is logged as a failure although GetSubFoldersSet returns it for a folder without children,
// so callers test for null first, as GetFolderByName does.
int CConnect::FreeSubFoldersSet(LPSRowSet lpSubFolders) {
  LOGGER::CBWFuncLog log(u"CConnect::FreeSubFoldersSet");
  if (!lpSubFolders) {
    BWLOG_CONDITION(log, u"NULL == pSubFoldersSet", SEVERITY_FAILURE);
    log.LogReturn(-1);
    return -1;
  }
  FreeProws(lpSubFolders);
  return 1;
}

// Searches the direct children of the IPM subtree, ignoring case; a folder nested deeper is not
// found. The caller releases the result.
IMAPIFolder* CConnect::GetFolderByName(IMsgStore* pMsgStore, const char16_t* pszFolderName) {
  LOGGER::CBWFuncLog log(u"CConnect::GetFolderByName");
  if (!m_pMapi) {
    BWLOG_CONDITION(log, u"NULL == m_pMapi", SEVERITY_FAILURE);
    return nullptr;
  }
  if (!pszFolderName) return nullptr;
  IMAPIFolder* pSubtree = GetPSTSubtreeFolder(pMsgStore);
  if (!pSubtree) {
    BWLOG_CONDITION(log, u"if( NULL == pPSTSubtreeFolder )", SEVERITY_FAILURE);
    return nullptr;
  }
  IMAPIFolder* pFound = nullptr;
  LPSRowSet lpSubFolders = GetSubFoldersSet(pSubtree);
  if (!lpSubFolders) {
    // A trace and not a failure, because a subtree without children ends here too. The subtree
    // folder is still released below.
    BWLOG_CONDITION(log, u"if( NULL == lpSubFolders )", SEVERITY_TRACE);
  } else {
    for (ULONG row = 0; row < lpSubFolders->cRows; ++row) {
      log.LogFormat(u"Sub Folder no. %d", static_cast<int>(row));
      const SRow& folder = lpSubFolders->aRow[row];
      // The name is column 1, so a row with fewer than two values is skipped before lpProps is
      // indexed.
      if (folder.cValues <= SUBFOLDER_DISPLAY_NAME ||
          !EqualsNoCase(TextOf(folder.lpProps[SUBFOLDER_DISPLAY_NAME]), pszFolderName))
        continue;
      // The first folder with the name ends the search, even if its id is unusable or it does not
      // open; the result is then null.
      if (IsBinary(folder.lpProps[SUBFOLDER_ENTRYID], PR_ENTRYID))
        pFound = OpenFolder(pSubtree, folder.lpProps[SUBFOLDER_ENTRYID].Value.bin, log,
                            u"pMapiFolder->OpenEntry failed");
      break;
    }
    FreeSubFoldersSet(lpSubFolders);
  }
  FreePSTSubtreeFolder(pSubtree);
  return pFound;
}

// Applies the exclusions chosen in ulExclude first and looks at the container class afterwards, so
// an excluded folder is refused even if it holds mail. pszStoreID must be in the text form of
// EntryIdText, because it is compared together with the folder id.
BOOL CConnect::IsMailFolder(IMAPIFolder* pFolder, const char16_t* pszStoreID, ULONG ulExclude) {
  LOGGER::CBWFuncLog log(u"CConnect::IsMailFolder");
  BOOL bResult = FALSE;
  try {
    if (!pFolder) {
      BWLOG_CONDITION(log, u"NULL == pMapiFolder", SEVERITY_FAILURE);
      return FALSE;
    }
    SizedPropTagArray<3> tags;
    tags.aulPropTag = {PR_DISPLAY_NAME_W, PR_ENTRYID, PR_CONTAINER_CLASS_W};
    ULONG count = 0;
    CMapiBuffer<SPropValue> values;
    HRESULT hr = pFolder->GetProps(tags.get(), MAPI_UNICODE, &count, values.Out());
    // All three slots are indexed below. A missing property still fills its slot, with the type
    // PT_ERROR, so a folder without a class passes this test.
    if (FAILED(hr) || count != 3) {
      LogMapiFailure(log, u"pMapiFolder->GetProps failed", u"GetProps returned 0x%08lx", hr);
      return FALSE;
    }
    std::u16string_view name = TextOf(values[0]);
    if (LOGGER::CBWLog::Instance().IsAdvancedLog())
      log.LogFormat(u"Folder name: %s", std::u16string(name).c_str());

    // Without its own entry id the folder cannot be matched against any set.
    if (IsBinary(values[1], PR_ENTRYID)) {
      const CString strStoreID(pszStoreID);
      const CString strFolderID = EntryIdText(values[1].Value.bin);
      struct Exclusion {
        ULONG bit;
        const FOLDERS_SET& set;
        const char16_t* text;
      };
      const Exclusion exclusions[] = {
          {EXCLUDE_JUNK, m_setJunkFolders, u"Junk E-mail"},
          {EXCLUDE_DELETEDITEMS, m_setDeletedItemsFolders, u"Deleted Items"},
          {EXCLUDE_OUTBOX, m_setOutboxFolders, u"Outbox folder"}};
      for (const Exclusion& exclusion : exclusions) {
        // A set counts only when its bit is given: with EXCLUDE_JUNK alone, a folder in the
        // Deleted Items set goes on to the class test, and with 0 no set is consulted.
        if ((ulExclude & exclusion.bit) &&
            IsInSpecialFolderSet(exclusion.set, strStoreID, strFolderID)) {
          BWLOG_CONDITION(log, exclusion.text, SEVERITY_TRACE);
          log.LogReturn(FALSE);
          return FALSE;
        }
      }
    }

    if (PROP_TYPE(values[2].ulPropTag) == PT_ERROR) {
      bResult = TRUE;  // a folder without a class holds mail
    } else {
      std::u16string_view containerClass = TextOf(values[2]);
      // The whole class must match apart from case: "ipf.note" is accepted, "IPF.Note.Custom" and
      // "IPF.Appointment" are not.
      bool mailClass =
          EqualsNoCase(containerClass, u"IPF.Note") || EqualsNoCase(containerClass, u"IPF.Imap");
      // Reached for folders that have a class; one without a class was accepted above whatever its
      // name.
      bResult = mailClass && !EqualsNoCase(name, u"Sync Issues");
    }
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", SEVERITY_FAILURE);
    bResult = FALSE;
  }
  log.LogReturn(bResult);
  return bResult;
}

// Returns the index of the first matching direct child, or -1 for an empty root or no match.
// Unlike GetFolderByName, the comparison is case-sensitive: "inbox" does not find "Inbox".
int CConnect::GetFolderNodeIndex(const CFolderTree* pNode, const char16_t* pszName,
                                 const char16_t* pszStoreID) {
  LOGGER::CBWFuncLog log(u"CConnect::GetFolderNodeIndex");
  if (!pNode || pNode->IsEmpty()) {
    BWLOG_CONDITION(log, u"NULL == pRootNode", SEVERITY_FAILURE);
    return -1;
  }
  // A null name is treated as empty and so matches a child with an empty name.
  const std::u16string_view name = pszName ? pszName : u"";
  for (int index = 0; index < pNode->GetChildCount(); ++index) {
    auto folder = pNode->GetChild(index).GetData();
    // The store id separates folders of the same name in different stores. With a null id the
    // first child of that name wins, whichever store it belongs to.
    if (pszStoreID && std::u16string_view(folder->strFolderStoreID.GetString()) != pszStoreID)
      continue;
    if (std::u16string_view(folder->strFolderName.GetString()) == name) return index;
  }
  return -1;
}
