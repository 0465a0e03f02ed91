// The tree of all stores and their mail folders that the folder pages of the options sheet and
// the set-up wizard show. It changes no state of the add-in: the tree belongs to the caller, and
// stores are opened in the just-open form, so the run's current store and tags stay untouched.
#include <string_view>

#include "Common/Utility/CUtility.h"
#include "Platform/Com/ComError.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiUtil.h"
#include "TamberAddIn/Connect.h"

namespace {

using LOGGER::SEVERITY_FAILURE;

// Releases a COM-shaped object on every way out.
template <class T>
struct ReleaseOnExit {
  T* p;
  ~ReleaseOnExit() {
    if (p) p->Release();
  }
};

// The three properties a node is made from: display name and two entry identifiers.
struct NODE_PROPS {
  CString strName;
  CString strFirstId;   // the store's PR_STORE_ENTRYID, or the folder's PR_ENTRYID
  CString strSecondId;  // the store's PR_ENTRYID (stores only)
};

CString HexOf(const SPropValue& value) {
  return CUtility::BinToHexString(value.Value.bin.lpb, value.Value.bin.cb);
}

bool IsReadable(const SPropValue& value, ULONG tag) {
  return value.ulPropTag == tag && (PROP_TYPE(tag) != PT_BINARY || value.Value.bin.lpb);
}

// Reads |tags| (PR_DISPLAY_NAME_W first, then one or two binary identifiers) of |pObject|. On
// failure logs the two lines of the caller and answers the failing HRESULT.
HRESULT ReadNodeProps(IMAPIProp* pObject, std::initializer_list<ULONG> tags, NODE_PROPS& props) {
  std::vector<BYTE> room(CbNewSPropTagArray(static_cast<ULONG>(tags.size())));
  auto* pTags = reinterpret_cast<SPropTagArray*>(room.data());
  pTags->cValues = 0;
  for (ULONG tag : tags) pTags->aulPropTag[pTags->cValues++] = tag;
  ULONG count = 0;
  LPSPropValue pValues = nullptr;
  HRESULT hr = pObject->GetProps(pTags, MAPI_UNICODE, &count, &pValues);
  if (SUCCEEDED(hr) && hr == S_OK && count == pTags->cValues) {
    for (ULONG i = 0; i < count; ++i) {
      if (!IsReadable(pValues[i], pTags->aulPropTag[i])) hr = MAPI_E_NOT_FOUND;
    }
  } else if (SUCCEEDED(hr)) {
    hr = MAPI_E_NOT_FOUND;  // a property came back as an error
  }
  if (hr == S_OK) {
    props.strName = pValues[0].Value.lpszW;
    props.strFirstId = HexOf(pValues[1]);
    if (count > 2) props.strSecondId = HexOf(pValues[2]);
  }
  if (pValues) MAPIFreeBuffer(pValues);
  return hr;
}

void LogGetPropsFailure(LOGGER::CBWFuncLog& log, const char16_t* pszWhat, HRESULT hr) {
  BWLOG_CONDITION(log, pszWhat, SEVERITY_FAILURE);
  log.LogFormat(u"GetProps returned 0x%08lx", static_cast<unsigned long>(hr));
}

// Frees the store-table rows on every way out, exceptions included.
struct RowsGuard {
  CConnect* pConnect;
  LPSRowSet lpRows;
  ~RowsGuard() { pConnect->FreePSTsSet(lpRows); }
};

}  // namespace

int CConnect::FillPSTsList(const CFolderTree* pTree) {
  LOGGER::CBWFuncLog log(u"CConnect::FillPSTsList");
  if (pTree == nullptr || pTree->IsEmpty()) {
    BWLOG_CONDITION(log, u"NULL == pTree", SEVERITY_FAILURE);
    return 0;
  }
  LPSRowSet lpPSTs = GetPSTsSet(FALSE);
  if (lpPSTs == nullptr) {
    BWLOG_CONDITION(log, u"if( NULL == lpPSTs )", SEVERITY_FAILURE);
    return 0;
  }
  RowsGuard rows{this, lpPSTs};
  try {
    for (ULONG uRow = 0; uRow < lpPSTs->cRows; ++uRow) {
      log.LogFormat(u"PST no. %d", static_cast<int>(uRow));
      IMsgStore* pPSTDB = GetMsgStore(lpPSTs, uRow, TRUE);
      if (pPSTDB == nullptr) {
        BWLOG_CONDITION(log, u"if( NULL == pPSTDB )", SEVERITY_FAILURE);
        continue;
      }
      struct StoreGuard {
        CConnect* pConnect;
        IMsgStore* pStore;
        ~StoreGuard() { pConnect->FreeMsgStore(pStore, TRUE); }
      } store{this, pPSTDB};
      NODE_PROPS props;
      HRESULT hr = ReadNodeProps(pPSTDB, {PR_DISPLAY_NAME_W, PR_STORE_ENTRYID, PR_ENTRYID}, props);
      if (hr != S_OK) {
        LogGetPropsFailure(log, u"pPSTDB->GetProps failed", hr);
        continue;
      }
      const CString& strStoreID = props.strFirstId;
      const CString& strEntryID = props.strSecondId;
      // A COM error of the object model ends the listing (caught below).
      platform::outlook::OlItemType itemType = platform::outlook::olMailItem;
      {
        auto folder = m_pMapi->GetFolderFromID(strEntryID.str(), strStoreID.str());
        itemType = folder->GetDefaultItemType();
      }
      if (itemType != platform::outlook::olMailItem) {
        BWLOG_CONDITION(log, u"olMailItem != pFolder->DefaultItemType", SEVERITY_FAILURE);
        continue;
      }
      IMAPIFolder* pPSTSubtreeFolder = GetPSTSubtreeFolder(pPSTDB);
      if (pPSTSubtreeFolder == nullptr) {
        BWLOG_CONDITION(log, u"if( NULL == pPSTSubtreeFolder )", SEVERITY_FAILURE);
        continue;
      }
      struct SubtreeGuard {
        CConnect* pConnect;
        IMAPIFolder* pFolder;
        ~SubtreeGuard() { pConnect->FreePSTSubtreeFolder(pFolder); }
      } subtree{this, pPSTSubtreeFolder};
      tag_FOLDER record;
      record.strFolderName = props.strName;
      record.strFolderStoreID = strStoreID;
      record.strEntryID = strEntryID;
      CFolderTree storeNode = pTree->AddChild(record);
      AddSubFolders(pPSTSubtreeFolder, &storeNode);
    }
  } catch (const _com_error& err) {
    BWLOG_CONDITION(log, u"catch( _com_error & err )", SEVERITY_FAILURE);
    log.LogFormat(u"hResError: 0x%08lx", static_cast<unsigned long>(err.Error()));
    log.LogFormat(u"ErrorMsg = %s", err.ErrorMessage());
    log.LogFormat(u"ErrorDesc = %s", err.Description().c_str());
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", SEVERITY_FAILURE);
  }
  return 1;
}

int CConnect::AddSubFolders(IMAPIFolder* pMapiFolder, const CFolderTree* pNode) {
  LOGGER::CBWFuncLog log(u"CConnect::AddSubFolders");
  if (pNode == nullptr || pNode->IsEmpty()) {
    BWLOG_CONDITION(log, u"NULL == pNode", SEVERITY_FAILURE);
    return 0;
  }
  LPSRowSet lpSubFolders = pMapiFolder != nullptr ? GetSubFoldersSet(pMapiFolder) : nullptr;
  if (lpSubFolders == nullptr) {
    BWLOG_CONDITION(log, u"if( NULL == lpSubFolders )", LOGGER::SEVERITY_TRACE);
    return 1;
  }
  struct SubFoldersGuard {
    CConnect* pConnect;
    LPSRowSet lpRows;
    ~SubFoldersGuard() { pConnect->FreeSubFoldersSet(lpRows); }
  } rows{this, lpSubFolders};
  const CString strStoreID = pNode->GetData()->strFolderStoreID;
  for (ULONG uRow = 0; uRow < lpSubFolders->cRows; ++uRow) {
    log.LogFormat(u"Sub Folder no. %d", static_cast<int>(uRow));
    const SRow& row = lpSubFolders->aRow[uRow];
    if (row.cValues < 1 || row.lpProps[0].ulPropTag != PR_ENTRYID) continue;
    const SBinary& entryId = row.lpProps[0].Value.bin;
    ULONG ulType = 0;
    IUnknown* pUnknown = nullptr;
    HRESULT hr = pMapiFolder->OpenEntry(entryId.cb, reinterpret_cast<LPENTRYID>(entryId.lpb),
                                        nullptr, MAPI_BEST_ACCESS, &ulType, &pUnknown);
    if (FAILED(hr) || pUnknown == nullptr) {
      BWLOG_CONDITION(log, u"pMapiFolder->OpenEntry failed", SEVERITY_FAILURE);
      log.LogFormat(u"OpenEntry returned 0x%08lx", static_cast<unsigned long>(hr));
      continue;
    }
    auto* pInnerMapiFolder = static_cast<IMAPIFolder*>(pUnknown);
    ReleaseOnExit<IMAPIFolder> inner{pInnerMapiFolder};
    if (!IsMailFolder(pInnerMapiFolder, strStoreID, EXCLUDE_DELETEDITEMS | EXCLUDE_OUTBOX)) {
      continue;
    }
    NODE_PROPS props;
    hr = ReadNodeProps(pInnerMapiFolder, {PR_DISPLAY_NAME_W, PR_ENTRYID}, props);
    if (hr != S_OK) {
      LogGetPropsFailure(log, u"pInnerMapiFolder->GetProps failed", hr);
      continue;
    }
    tag_FOLDER record;
    record.strFolderName = props.strName;
    record.strFolderStoreID = strStoreID;
    record.strEntryID = props.strFirstId;
    CFolderTree child = pNode->AddChild(record);
    AddSubFolders(pInnerMapiFolder, &child);
  }
  return 1;
}
