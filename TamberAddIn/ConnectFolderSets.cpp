// The special-folder sets that the archiving run never archives: junk folders (with everything
// below them), and the deleted-items and outbox folder of each store.
//
// The fills walk the stores with caching off: they need no named-property tags, and a junk-set
// rebuild from the options sheet while a run is active must not clear the run's current store
// or its stamp tags. Each fill builds its keys aside and changes the member set in one step
// under m_folderSetsLock, so a run never sees a half-built junk set.
#include <optional>
#include <vector>

#include "Platform/Com/ComError.h"
#include "Platform/Mapi/MapiUtil.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/MapiCallHelpers.h"

namespace {

using LOGGER::SEVERITY_FAILURE;
using LOGGER::SEVERITY_RECOVERABLE;
using LOGGER::SEVERITY_TRACE;

// Column order of the store list and of the sub-folder list (see CConnect::GetPSTsSet and
// CConnect::GetSubFoldersSet).
enum { SUBFOLDER_ENTRYID, SUBFOLDER_DISPLAY_NAME };

const SBinary* BinaryOf(const SPropValue& value, ULONG tag) {
  if (value.ulPropTag != tag || value.Value.bin.cb == 0 || !value.Value.bin.lpb) return nullptr;
  return &value.Value.bin;
}

bool IsJunkName(const COptions& options, const char16_t* pszName) {
  if (!pszName) return false;
  return options.IsAdditionalJunkFolder(pszName) ||
         CString(pszName).CompareNoCase(u"Junk E-mail") == 0;
}

// The bytes of a key text; nullopt for a text that is not hex.
std::optional<std::vector<BYTE>> BytesOf(const CString& text) {
  const int length = text.GetLength();
  if (length == 0 || length % 2 != 0) return std::nullopt;
  for (int i = 0; i < length; ++i) {
    char16_t c = text.GetString()[i];
    bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    if (!hex) return std::nullopt;
  }
  std::vector<BYTE> bytes(static_cast<size_t>(length / 2));
  CUtility::HexStringToBin(text.GetString(), bytes.data(), static_cast<ULONG>(bytes.size()));
  return bytes;
}

bool SameEntryId(IMAPISession* session, std::vector<BYTE>& a, std::vector<BYTE>& b) {
  ULONG result = FALSE;
  HRESULT hr = session->CompareEntryIDs(
      static_cast<ULONG>(a.size()), reinterpret_cast<LPENTRYID>(a.data()),
      static_cast<ULONG>(b.size()), reinterpret_cast<LPENTRYID>(b.data()), 0, &result);
  return SUCCEEDED(hr) && result;
}

// Runs |visit| for each store of the full store list, opened with caching off, with the hex
// text of its PR_STORE_ENTRYID; a store that cannot be opened or read is skipped.
template <class Visit>
void ForEachStore(CConnect& connect, LOGGER::CBWFuncLog& log, Visit visit) {
  LPSRowSet lpPSTs = connect.GetPSTsSet(FALSE);
  if (!lpPSTs) {
    BWLOG_CONDITION(log, u"if( NULL == lpPSTs )", SEVERITY_FAILURE);
    return;
  }
  for (ULONG row = 0; row < lpPSTs->cRows; ++row) {
    log.LogFormat(u"PST no. %d", static_cast<int>(row));
    IMsgStore* pPSTDB = connect.GetMsgStore(lpPSTs, row, TRUE);
    if (!pPSTDB) {
      BWLOG_CONDITION(log, u"if( NULL == pPSTDB )", SEVERITY_FAILURE);
      continue;
    }
    CMapiBuffer<SPropValue> storeId;
    HRESULT hr = HrGetOneProp(pPSTDB, PR_STORE_ENTRYID, storeId.Out());
    if (FAILED(hr) || !BinaryOf(*storeId.get(), PR_STORE_ENTRYID)) {
      LogMapiFailure(log, u"pPSTDB->GetProps failed", u"GetProps returned 0x%08lx", hr);
    } else {
      visit(pPSTDB, EntryIdText(storeId->Value.bin));
    }
    connect.FreeMsgStore(pPSTDB, TRUE);
  }
  connect.FreePSTsSet(lpPSTs);
}

// Adds the keys of the children of |pFolder| (all of them with |bTakeAll|, else only those with
// a junk name) and of every folder below a taken child to |junk|.
void CollectSubJunkFolders(CConnect& connect, IMAPIFolder* pFolder, const CString& strStoreID,
                           BOOL bTakeAll, FOLDERS_SET& junk, LOGGER::CBWFuncLog& log) {
  LPSRowSet lpSubFolders = connect.GetSubFoldersSet(pFolder);
  if (!lpSubFolders) {
    BWLOG_CONDITION(log, u"if( NULL == lpSubFolders )", SEVERITY_TRACE);
    return;
  }
  for (ULONG row = 0; row < lpSubFolders->cRows; ++row) {
    const SRow& child = lpSubFolders->aRow[row];
    if (child.cValues <= SUBFOLDER_DISPLAY_NAME) continue;
    const SPropValue& name = child.lpProps[SUBFOLDER_DISPLAY_NAME];
    const char16_t* pszName = PROP_TYPE(name.ulPropTag) == PT_UNICODE ? name.Value.lpszW : nullptr;
    if (!bTakeAll && !IsJunkName(connect.m_Options, pszName)) continue;
    const SBinary* entryId = BinaryOf(child.lpProps[SUBFOLDER_ENTRYID], PR_ENTRYID);
    if (!entryId) continue;
    junk.insert({strStoreID, EntryIdText(*entryId)});
    IMAPIFolder* pChild = OpenFolder(pFolder, *entryId, log, u"pMapiFolder->OpenEntry failed");
    if (!pChild) continue;
    CollectSubJunkFolders(connect, pChild, strStoreID, TRUE, junk, log);
    pChild->Release();
  }
  connect.FreeSubFoldersSet(lpSubFolders);
}

}  // namespace

BOOL CConnect::IsInSpecialFolderSet(const FOLDERS_SET& setFolders, const CString& strStoreID,
                                    const CString& strFolderID) {
  std::lock_guard guard(m_folderSetsLock);
  if (setFolders.count({strStoreID, strFolderID})) return TRUE;
  if (!m_pMapiSession || setFolders.empty()) return FALSE;
  // The same folder may come as another form of its id (a short-term id from a notification
  // or a table): only the session can tell that two ids name one object.
  auto storeBytes = BytesOf(strStoreID), folderBytes = BytesOf(strFolderID);
  if (!storeBytes || !folderBytes) return FALSE;
  for (const FOLDER_KEY& key : setFolders) {
    auto keyStore = BytesOf(key.first), keyFolder = BytesOf(key.second);
    if (keyStore && keyFolder && SameEntryId(m_pMapiSession.get(), *keyStore, *storeBytes) &&
        SameEntryId(m_pMapiSession.get(), *keyFolder, *folderBytes))
      return TRUE;
  }
  return FALSE;
}

void CConnect::FillJunkFoldersList() {
  LOGGER::CBWFuncLog log(u"CConnect::FillJunkFoldersList");
  FOLDERS_SET junk;
  if (!m_pMapi) {
    BWLOG_CONDITION(log, u"NULL == m_pMapi", SEVERITY_FAILURE);
    std::lock_guard guard(m_folderSetsLock);
    m_setJunkFolders.clear();
    return;
  }
  // The object model raises an error when the default store keeps no junk folder; that must not
  // reach the connection (or the options sheet), and the stores' own junk folders still count.
  try {
    auto spJunk = m_pMapi->GetDefaultFolder(platform::outlook::olFolderJunk);
    if (spJunk) junk.insert({CString(spJunk->GetStoreID()), CString(spJunk->GetEntryID())});
  } catch (const _com_error& err) {
    BWLOG_CONDITION(log, u"catch( _com_error & err )", SEVERITY_RECOVERABLE);
    log.LogFormat(u"hResError: 0x%08lx", static_cast<ULONG>(err.Error()));
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", SEVERITY_FAILURE);
  }
  try {
    ForEachStore(*this, log, [&](IMsgStore* pPSTDB, const CString& strStoreID) {
      IMAPIFolder* pSubtree = GetPSTSubtreeFolder(pPSTDB);
      if (!pSubtree) {
        BWLOG_CONDITION(log, u"if( NULL == pPSTSubtreeFolder )", SEVERITY_FAILURE);
        return;
      }
      // Only top-level folders are tested by name; below a junk folder everything is junk.
      CollectSubJunkFolders(*this, pSubtree, strStoreID, FALSE, junk, log);
      FreePSTSubtreeFolder(pSubtree);
    });
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", SEVERITY_FAILURE);
    return;  // the set in use stays as it was rather than half rebuilt
  }
  std::lock_guard guard(m_folderSetsLock);
  m_setJunkFolders.swap(junk);
}

int CConnect::AddSubJunkFolders(IMAPIFolder* pFolder, const char16_t* pszStoreID, BOOL bTakeAll) {
  LOGGER::CBWFuncLog log(u"CConnect::AddSubJunkFolders");
  try {
    FOLDERS_SET junk;
    CollectSubJunkFolders(*this, pFolder, CString(pszStoreID), bTakeAll, junk, log);
    std::lock_guard guard(m_folderSetsLock);
    m_setJunkFolders.merge(junk);
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", SEVERITY_FAILURE);
  }
  return 1;
}

namespace {

// Adds the key of the folder named by the store property |ulTag| of each store to |setFolders|.
void FillSpecialFolderSet(CConnect& connect, ULONG ulTag, FOLDERS_SET& setFolders,
                          LOGGER::CBWFuncLog& log, const char16_t* pszCatchText) {
  try {
    FOLDERS_SET found;
    ForEachStore(connect, log, [&](IMsgStore* pPSTDB, const CString& strStoreID) {
      CMapiBuffer<SPropValue> folderId;
      HRESULT hr = HrGetOneProp(pPSTDB, ulTag, folderId.Out());
      if (hr == MAPI_E_NOT_FOUND) return;  // the store keeps no such folder
      if (FAILED(hr)) {
        LogMapiFailure(log, u"pPSTDB->GetProps failed", u"GetProps returned 0x%08lx", hr);
        return;
      }
      if (const SBinary* id = BinaryOf(*folderId.get(), ulTag))
        found.insert({strStoreID, EntryIdText(*id)});
    });
    std::lock_guard guard(connect.m_folderSetsLock);
    setFolders.merge(found);
  } catch (...) {
    BWLOG_CONDITION(log, pszCatchText, SEVERITY_FAILURE);
  }
}

}  // namespace

void CConnect::FillDeletedItemsFoldersList() {
  LOGGER::CBWFuncLog log(u"CConnect::FillDeletedItemsFoldersList");
  FillSpecialFolderSet(*this, PR_IPM_WASTEBASKET_ENTRYID, m_setDeletedItemsFolders, log,
                       u"CATCH FillDeletedItemsFoldersList");
}

void CConnect::FillOutboxFoldersList() {
  LOGGER::CBWFuncLog log(u"CConnect::FillOutboxFoldersList");
  FillSpecialFolderSet(*this, PR_IPM_OUTBOX_ENTRYID, m_setOutboxFolders, log,
                       u"CATCH FillOutboxFoldersList");
}
