// The message-store advise sinks and the deletion tracking of moved messages: an archived message
// that the user moves into a deleted-items or junk folder is marked deleted in its archive, its
// index documents go, and then its stamps, as the options ask.
//
// The work runs on the store notifier's thread while an archiving run may be writing: it opens a
// CSQL of its own and deletes index documents through a connection of its own, so that neither
// m_SQL nor the run's index writer m_pIndex is ever used by two threads; SQLite's locking and
// busy waiting order the writers.
#include <filesystem>
#include <string>
#include <system_error>

#include "Common/SQL/CSQL.h"
#include "Platform/FastFind/FastFind.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/TextConversion.h"
#include "TamberAddIn/CFolderItemsSink.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/MapiCallHelpers.h"

namespace {

bool IsAllDecimal(const CString& strText, int nMaxDigits) {
  if (strText.IsEmpty() || strText.GetLength() > nMaxDigits) return false;
  for (int i = 0; i < strText.GetLength(); ++i)
    if (strText[i] < u'0' || strText[i] > u'9') return false;
  return true;
}

// A stamp's "<database file>.<row>" split into its parts; false unless both are all decimal, so
// that the text can only ever name a numbered file directly inside the archive's Data folder.
bool SplitInfoStamp(const CString& strInfo, CString& strFileName, LONGLONG& lRowID) {
  const int nDot = strInfo.Find(u'.');
  if (nDot < 0) return false;
  strFileName = strInfo.Left(nDot);
  const CString strRow = strInfo.Mid(nDot + 1);
  if (!IsAllDecimal(strFileName, 9) || !IsAllDecimal(strRow, 18)) return false;
  lRowID = std::stoll(platform::Utf16ToUtf8(strRow.GetString()));
  return true;
}

bool IsRegularFile(const CString& strPath) {
  std::error_code error;
  auto status = std::filesystem::symlink_status(platform::ToFsPath(strPath.GetString()), error);
  return !error && status.type() == std::filesystem::file_type::regular;
}

}  // namespace

void CConnect::StartSinkMessageStores() {
  LOGGER::CBWFuncLog log(u"CConnect::StartSinkMessageStores");
  LPSRowSet lpPSTs = GetPSTsSet(FALSE);
  if (lpPSTs == nullptr) {
    BWLOG_CONDITION(log, u"if( NULL == lpPSTs )", LOGGER::SEVERITY_FAILURE);
    return;
  }
  for (ULONG uRow = 0; uRow < lpPSTs->cRows; ++uRow) {
    log.LogFormat(u"PST no. %d", static_cast<int>(uRow));
    IMsgStore* pPSTDB = GetMsgStore(lpPSTs, uRow, TRUE);
    if (pPSTDB == nullptr) {
      BWLOG_CONDITION(log, u"if( NULL == pPSTDB )", LOGGER::SEVERITY_FAILURE);
      continue;
    }
    CMapiBuffer<SPropValue> storeEntryID;
    HRESULT hr = HrGetOneProp(pPSTDB, PR_STORE_ENTRYID, storeEntryID.Out());
    if (FAILED(hr) || PROP_TYPE(storeEntryID[0].ulPropTag) != PT_BINARY) {
      LogMapiFailure(log, u"pPSTDB->GetProps failed", u"GetProps returned 0x%08lx",
                     FAILED(hr) ? hr : E_FAIL);
      FreeMsgStore(pPSTDB, TRUE);
      continue;
    }
    platform::ComPtr<IMAPIAdviseSink> sink(new CFolderItemsSink(storeEntryID[0].Value.bin, this));
    ULONG_PTR ulConnection = 0;
    // A failed Advise leaves the pair with connection 0: the sink is still released at the end.
    pPSTDB->Advise(0, nullptr, kFolderItemsEventMask, sink.get(), &ulConnection);
    m_vecSinks.emplace_back(std::move(sink), ulConnection);
    FreeMsgStore(pPSTDB, TRUE);
  }
  FreePSTsSet(lpPSTs);
}

void CConnect::StopSinkMessageStores() {
  LOGGER::CBWFuncLog log(u"CConnect::StopSinkMessageStores");
  for (SINK_PAIR& pair : m_vecSinks) {
    // A failure while one sink goes must not keep the others.
    try {
      FreeSinkPair(pair);
    } catch (...) {
      BWLOG_CONDITION(log, u"__except", LOGGER::SEVERITY_FAILURE);
      pair.first.Reset();
    }
  }
  log.WriteLog(CString(u"Before clear"));
  m_vecSinks.clear();
  log.WriteLog(CString(u"After clear"));
}

void CConnect::FreeSinkPair(SINK_PAIR& pair) {
  LOGGER::CBWFuncLog log(u"CConnect::FreeSinkPair");
  if (!pair.first) return;
  auto* pSink = static_cast<CFolderItemsSink*>(pair.first.get());
  // Whatever the store does next, the sink no longer reaches this object.
  pSink->Detach();
  if (m_pMapiSession && pair.second != 0) {
    log.WriteLog(CString(u"Before OpenMsgStore"));
    const SBinary& storeID = pSink->StoreEntryID();
    IMsgStore* pStore = nullptr;
    HRESULT hr =
        m_pMapiSession->OpenMsgStore(0, storeID.cb, reinterpret_cast<LPENTRYID>(storeID.lpb),
                                     nullptr, MAPI_BEST_ACCESS | MDB_NO_MAIL, &pStore);
    if (SUCCEEDED(hr) && pStore) {
      log.WriteLog(CString(u"Before Unadvise"));
      pStore->Unadvise(pair.second);
      pStore->Release();
    }
  }
  log.WriteLog(CString(u"Before Release"));
  pair.first.Reset();
  pair.second = 0;
  log.WriteLog(CString(u"After Release"));
}

void CConnect::OnMessageMoved(const SBinary& storeEntryID,
                              const OBJECT_NOTIFICATION* pNotification) {
  LOGGER::CBWFuncLog log(u"CConnect::OnMessageMoved");
  if (!m_bRunning || pNotification == nullptr || !m_pMapiSession) return;
  SBinary folderID{pNotification->cbParentID, reinterpret_cast<LPBYTE>(pNotification->lpParentID)};
  const bool bToDeleted =
      m_Options.IsDeleteMovedToDeletedFolder() &&
      CheckIfFoundInFoldersSet(m_setDeletedItemsFolders, storeEntryID, folderID);
  const bool bToJunk = m_Options.IsDeleteMovedToJunkFolder() &&
                       CheckIfFoundInFoldersSet(m_setJunkFolders, storeEntryID, folderID);
  if (!bToDeleted && !bToJunk) return;
  IMsgStore* pMessageStore = nullptr;
  HRESULT hr = m_pMapiSession->OpenMsgStore(0, storeEntryID.cb,
                                            reinterpret_cast<LPENTRYID>(storeEntryID.lpb), nullptr,
                                            MAPI_BEST_ACCESS | MDB_NO_MAIL, &pMessageStore);
  if (FAILED(hr) || !pMessageStore) {
    LogMapiFailure(log, u"m_pMapiSession->OpenMsgStore failed", u"OpenMsgStore returned 0x%08lx",
                   FAILED(hr) ? hr : E_FAIL);
    return;
  }
  ULONG ulObjType = 0;
  IUnknown* pUnknown = nullptr;
  hr = pMessageStore->OpenEntry(pNotification->cbEntryID, pNotification->lpEntryID, &IID_IMessage,
                                MAPI_BEST_ACCESS, &ulObjType, &pUnknown);
  pMessageStore->Release();
  if (FAILED(hr) || !pUnknown) {
    LogMapiFailure(log, u"pMessageStore->OpenEntry failed", u"OpenEntry returned 0x%08lx",
                   FAILED(hr) ? hr : E_FAIL);
    return;
  }
  platform::ComPtr<IMessage> message(static_cast<IMessage*>(pUnknown));
  SetMessageAsDeleted(message.get());
}

HRESULT CConnect::SetMessageAsDeleted(IMessage* pMessage) {
  LOGGER::CBWFuncLog log(u"CConnect::SetMessageAsDeleted");
  if (pMessage == nullptr) return E_INVALIDARG;
  ULONG ulGuidTag = 0;
  ULONG ulInfoTag = 0;
  GetTamberPropTags(pMessage, &ulGuidTag, &ulInfoTag);
  if (ulGuidTag == 0 || ulInfoTag == 0) return E_FAIL;
  SizedPropTagArray<2> tags;
  tags.aulPropTag = {ulGuidTag, ulInfoTag};
  ULONG cValues = 0;
  CMapiBuffer<SPropValue> values;
  HRESULT hr = pMessage->GetProps(tags.get(), MAPI_UNICODE, &cValues, values.Out());
  if (FAILED(hr) || cValues != 2) {
    LogMapiFailure(log, u"pMessage->GetProps failed", u"GetProps returned 0x%08lx",
                   FAILED(hr) ? hr : E_FAIL);
    return FAILED(hr) ? hr : E_FAIL;
  }
  if (PROP_TYPE(values[0].ulPropTag) == PT_ERROR || PROP_TYPE(values[1].ulPropTag) == PT_ERROR) {
    BWLOG_CONDITION(log,
                    u"if( PT_ERROR == ( PROP_TYPE_MASK & pPropValue[ 0 ].ulPropTag ) || "
                    u"PT_ERROR == ( PROP_TYPE_MASK & pPropValue[ 1 ].ulPropTag ) )",
                    LOGGER::SEVERITY_TRACE);
    return E_FAIL;
  }
  const CString strMessageGUID(values[0].Value.lpszW);
  const CString strInfo(values[1].Value.lpszW);
  values.Reset();

  CString strArchiveGUID;
  if (!GetArchiveGUID(strArchiveGUID) || strArchiveGUID != strMessageGUID) {
    log.WriteLog(CString(u"The message belongs to another archive"));
    return hr;
  }
  CString strFileName;
  LONGLONG lRowID = 0;
  if (!SplitInfoStamp(strInfo, strFileName, lRowID)) {
    BWLOG_CONDITION(log, u"TamberPropInfo names no archive row", LOGGER::SEVERITY_FAILURE);
    return E_FAIL;
  }
  const CString strArchiveLocation = m_strArchiveLocation;
  const CString strDBPath = strArchiveLocation + u"\\Data\\" + strFileName;
  // OpenDB would make a missing file: a stamp naming one that is not there changes nothing.
  if (!IsRegularFile(strDBPath)) {
    BWLOG_CONDITION(log, u"archive database missing", LOGGER::SEVERITY_FAILURE);
    return E_FAIL;
  }
  {
    CSQL sql;
    int nRet = sql.OpenDB(strDBPath.GetString());
    if (nRet != TAMBER_SUCCESS && nRet != TAMBER_ERROR_DB_FULL) {
      log.LogFormat(u"OpenDB returned %d", nRet);
      return hr;
    }
    // A row marked by an earlier move whose index step failed: only that step is left to do.
    nRet = sql.IsMailSetAsDeleted(lRowID) == 1 ? TAMBER_SUCCESS : sql.SetMailAsDeleted(lRowID);
    sql.CloseDB();
    if (nRet != TAMBER_SUCCESS) {
      log.LogFormat(u"SetMailAsDeleted returned %d", nRet);
      return hr;
    }
  }
  const std::string strIndexFolder = platform::Utf16ToUtf8(strArchiveLocation.GetString());
  const int nDeleted =
      BW_FastFindDeleteDocuments(strIndexFolder.c_str(), u"DB.ROW", strInfo.GetString());
  if (nDeleted != 1) {
    // The row is marked; the stamps stay, so a later move removes the documents.
    BWLOG_CONDITION(log, u"BW_FastFindDeleteDocuments failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"BW_FastFindDeleteDocuments returned %d", nDeleted);
    return E_FAIL;
  }
  hr = pMessage->DeleteProps(tags.get(), nullptr);
  if (FAILED(hr)) {
    LogMapiFailure(log, u"pMessage->DeleteProps failed", u"DeleteProps returned 0x%08lx", hr);
    return hr;
  }
  hr = pMessage->SaveChanges(FORCE_SAVE);
  if (FAILED(hr)) {
    LogMapiFailure(log, u"pMessage->SaveChanges failed", u"SaveChanges returned 0x%08lx", hr);
    return hr;
  }
  log.LogReturnHResult(S_OK);
  return S_OK;
}
