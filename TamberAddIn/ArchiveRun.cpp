// The archiving run over all message stores: the index writer, per store its selection, the
// archive identifier and key, the newest database and the folder walk.
#include <memory>
#include <utility>

#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Com/ComError.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Outlook/MAPIFolder.h"
#include "Platform/Outlook/OutlookConstants.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/Time.h"
#include "TamberAddIn/ArchiveRunLock.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Resource.h"

namespace {

constexpr UINT kKeyNotStoredText = IDS_ARCHIVE_KEY_NOT_STORED;
constexpr UINT kCaptionText = IDS_MESSAGE_CAPTION;
// Containers waiting for a packing worker; more are packed by the run thread itself.
constexpr size_t kQueuedPackJobs = 16;

// Ends the run's packer (its workers) on every way out of the run.
class PackerScope {
 public:
  explicit PackerScope(std::unique_ptr<CContainerPacker>& packer) : m_packer(packer) {}
  ~PackerScope() { m_packer.reset(); }
  PackerScope(const PackerScope&) = delete;
  PackerScope& operator=(const PackerScope&) = delete;

 private:
  std::unique_ptr<CContainerPacker>& m_packer;
};

// Releases what one store of the run opened, on every way out.
class StoreHandles {
 public:
  explicit StoreHandles(CConnect& connect) : m_connect(connect) {}
  ~StoreHandles() {
    if (m_root) m_connect.FreePSTSubtreeFolder(m_root);
    if (m_store) m_connect.FreeMsgStore(m_store, FALSE);
  }
  StoreHandles(const StoreHandles&) = delete;
  StoreHandles& operator=(const StoreHandles&) = delete;

  IMsgStore* m_store = nullptr;
  IMAPIFolder* m_root = nullptr;

 private:
  CConnect& m_connect;
};

}  // namespace

int CConnect::PrepareIndexWriter() {
  LOGGER::CBWFuncLog log(u"CConnect::PrepareIndexWriter");
  const std::string folder = m_strArchiveLocation.ToUtf8();
  const auto logFailure = [&](int nRet) {
    BWLOG_CONDITION(log, u"m_pIndex->Init failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"m_strArchiveLocation = %s", m_strArchiveLocation.GetString());
    log.LogFormat(u"m_pIndex->Init returned : %d", nRet);
  };
  if (IsNewIndexDue()) {
    // The data were deleted or moved away: a new, empty index.
    CUtility::CreateDir(m_strArchiveLocation);
    m_pIndex = std::make_unique<CIndex>();
    const int nRet = m_pIndex->Init(folder.c_str(), TRUE);
    if (nRet == TAMBER_SUCCESS) {
      EndDataDeletion();
    } else {
      m_pIndex.reset();
      logFailure(nRet);
    }
  }
  if (!m_pIndex) {
    CUtility::CreateDir(m_strArchiveLocation);
    auto index = std::make_unique<CIndex>();
    const int nRet = index->Init(folder.c_str(), FALSE);
    if (nRet != TAMBER_SUCCESS) {
      logFailure(nRet);
      ShowIndexerErrorMsg(m_strArchiveLocation);
      return nRet;
    }
    m_pIndex = std::move(index);
  }
  return TAMBER_SUCCESS;
}

int CConnect::PrepareArchiveSecurity(CString& strGUID) {
  LOGGER::CBWFuncLog log(u"CConnect::PrepareArchiveSecurity");
  const CString dataFolder = m_strArchiveLocation + u"\\Data";
  int nRet = PrepareArchiveGUID(strGUID);
  if (nRet != TAMBER_SUCCESS) {
    BWLOG_CONDITION(log, u"the archive identifier is not readable", LOGGER::SEVERITY_FAILURE);
    ShowDBErrorMsg(dataFolder + u"\\GUID.dat");
    log.LogReturn(nRet);
    return nRet;
  }
  m_strBatchArchiveGUID = strGUID;

  // The options' security is the user's choice: with "secure" off new messages go in clear, and
  // the secured ones already there keep their key. Options that replaced lost ones take the
  // archive's own security (LoadOptionFiles), so a lost file never turns secured mail clear.
  m_SecurityOptions.bSecure = m_Options.IsSecure();
  if (!m_SecurityOptions.bSecure) {
    log.LogReturn(TAMBER_SUCCESS);
    return TAMBER_SUCCESS;
  }
  const CString strConf = dataFolder + u"\\conf";
  const CString strPasscode = m_Options.GetPasscode();
  if (strPasscode.IsEmpty()) {
    BWLOG_CONDITION(log, u"secured archive without a passcode", LOGGER::SEVERITY_FAILURE);
    ShowArchiveKeyErrorMsg(IDS_SECURED_WITHOUT_PASSCODE, m_strArchiveLocation);
    log.LogReturn(TAMBER_ERROR_WRONG_PASSWORD);
    return TAMBER_ERROR_WRONG_PASSWORD;
  }
  CString strEncrypted;
  const int nKeyRead = GetEncryptedEncryptionKey(strEncrypted);
  const bool bNoKeyYet = nKeyRead == TAMBER_ERROR_NO_DATA || nKeyRead == TAMBER_ERROR_NO_KEY;
  nRet = LoadArchiveKey(strPasscode);
  if (nRet == TAMBER_ERROR_WRONG_PASSWORD) {
    ShowArchiveKeyErrorMsg(IDS_PASSCODE_DOES_NOT_OPEN_KEY, strConf);
  } else if (nRet == TAMBER_ERROR_NO_KEY) {
    ShowArchiveKeyErrorMsg(IDS_KEY_MISSING_BESIDE_SECURED_ROWS, strConf);
  } else if (nRet != TAMBER_SUCCESS && !bNoKeyYet) {
    ShowArchiveKeyErrorMsg(IDS_KEY_FILE_UNREADABLE, strConf);
  } else if (nRet != TAMBER_SUCCESS) {
    // A new key that could not be stored: nothing may be written with it.
    ShowDBErrorMsg(strConf);
    char16_t text[260] = {};
    char16_t caption[260] = {};
    LoadStringW(m_hResourceModule, kKeyNotStoredText, text, 260);
    LoadStringW(m_hResourceModule, kCaptionText, caption, 260);
    MessageBoxW(m_hWndOutlook, text, caption, MB_ICONERROR | MB_OK);
  }
  log.LogReturn(nRet);
  return nRet;
}

int CConnect::OpenNewestDatabase() {
  LOGGER::CBWFuncLog log(u"CConnect::OpenNewestDatabase");
  const CString dataFolder = m_strArchiveLocation + u"\\Data";
  CUtility::CreateDir(dataFolder);
  char16_t name[MAX_PATH] = {};
  if (!CSQL::GetLastFileInFolder(dataFolder, name)) name[0] = u'1';
  CString path = dataFolder + u"\\" + name;
  int nRet = m_SQL.OpenDB(path);
  log.LogFormat(u"m_SQL.OpenDB - %s returned %d", path.GetString(), nRet);
  const bool bAtLimit =
      nRet == TAMBER_SUCCESS &&
      static_cast<ULONGLONG>(m_SQL.GetEstimatedSize()) >= m_Options.GetMaxDBFileSize();
  if (bAtLimit || nRet == TAMBER_ERROR_DB_FULL) {
    if (bAtLimit) {
      BWLOG_CONDITION(log, u"m_SQL.GetEstimatedSize( ) >= m_Options.GetMaxDBFileSize( )",
                      LOGGER::SEVERITY_TRACE);
    }
    m_SQL.CloseDB();
    path = GetNextDBFilePath(path);
    nRet = m_SQL.OpenDB(path);
  }
  if (nRet != TAMBER_SUCCESS) {
    BWLOG_CONDITION(log, u"error in m_SQL.OpenDB", LOGGER::SEVERITY_FAILURE);
    if (nRet == TAMBER_ERROR_DB_EXCEPTION) ShowDBErrorMsg(path);
  }
  log.LogReturn(nRet);
  return nRet;
}

int CConnect::ArchiveStore(LPSRowSet lpPSTs, ULONG uRow) {
  LOGGER::CBWFuncLog log(u"CConnect::ArchiveStore");
  log.LogFormat(u"PST no. %d", static_cast<int>(uRow));
  StoreHandles handles(*this);
  handles.m_store = GetMsgStore(lpPSTs, uRow, FALSE);
  if (handles.m_store == nullptr) {
    BWLOG_CONDITION(log, u"if( NULL == pPSTDB )", LOGGER::SEVERITY_FAILURE);
    return TAMBER_SUCCESS;
  }
  handles.m_root = GetPSTSubtreeFolder(handles.m_store);
  if (handles.m_root == nullptr) {
    BWLOG_CONDITION(log, u"if( NULL == pPSTSubtreeFolder )", LOGGER::SEVERITY_FAILURE);
    return TAMBER_SUCCESS;
  }
  ULONG tagSpace[4] = {3, PR_DISPLAY_NAME_W, PR_STORE_ENTRYID, PR_ENTRYID};
  ULONG count = 0;
  LPSPropValue props = nullptr;
  const HRESULT hr =
      handles.m_store->GetProps(reinterpret_cast<LPSPropTagArray>(tagSpace), 0, &count, &props);
  if (FAILED(hr) || hr == MAPI_W_ERRORS_RETURNED || count < 3 ||
      props[0].ulPropTag != PR_DISPLAY_NAME_W || props[1].ulPropTag != PR_STORE_ENTRYID ||
      props[2].ulPropTag != PR_ENTRYID) {
    BWLOG_CONDITION(log, u"pPSTDB->GetProps failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetProps returned 0x%08lx", static_cast<unsigned long>(hr));
    MAPIFreeBuffer(props);
    return TAMBER_SUCCESS;
  }
  const CString strStoreName(props[0].Value.lpszW);
  m_strCurrentStoreID = CUtility::BinToHexString(props[1].Value.bin.lpb, props[1].Value.bin.cb);
  const CString strEntryID =
      CUtility::BinToHexString(props[2].Value.bin.lpb, props[2].Value.bin.cb);
  MAPIFreeBuffer(props);
  log.LogFormat(u"PST name: %s", strStoreName.GetString());

  if (m_pMapi) {
    auto folder = m_pMapi->GetFolderFromID(strEntryID.str(), m_strCurrentStoreID.str());
    if (folder && folder->GetDefaultItemType() != platform::outlook::olMailItem) {
      BWLOG_CONDITION(log, u"olMailItem != pFolder->DefaultItemType", LOGGER::SEVERITY_TRACE);
      return TAMBER_SUCCESS;
    }
  }

  const CFolderTree* pSelection = m_Options.GetSelectedFolders();
  CFolderTree node = *pSelection;
  const int nNodeIndex = GetFolderNodeIndex(pSelection, strStoreName, m_strCurrentStoreID);
  log.LogFormat(u"nNodeIndex = %d", nNodeIndex);
  if (nNodeIndex >= 0) node = pSelection->GetChild(nNodeIndex);

  CString strGUID;
  int nRet = PrepareArchiveSecurity(strGUID);
  if (nRet == TAMBER_SUCCESS) nRet = OpenNewestDatabase();
  if (nRet != TAMBER_SUCCESS) return nRet;

  try {
    nRet = ReadFolder(handles.m_root, strGUID, m_strCurrentStoreID, strStoreName, &node);
    if (nRet == TAMBER_SUCCESS || nRet == 2) {
      const int nWrite = ProcessMessagesInMessagesVector(handles.m_root);
      if (nWrite != TAMBER_SUCCESS) nRet = nWrite;
    }
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", LOGGER::SEVERITY_FAILURE);
    nRet = 0;
  }
  // A walk that ended early may leave a batch being written: it is finished all the same.
  const int nPending = FinishBatchWrite();
  if (nRet == TAMBER_SUCCESS) nRet = nPending;
  EndBatch();
  m_SQL.CloseDB();
  log.LogReturn(nRet);
  return nRet;
}

int CConnect::Start() {
  LOGGER::CBWFuncLog log(u"CConnect::Start");
  m_strIndexErrorText.Empty();
  // Held until this run's last batch is finished: another profile's run on the same archive
  // waits, and so does this one while another holds it.
  CArchiveRunLock runLock(m_strArchiveLocation);
  bool bWaited = false;
  if (!runLock.Take([this] { return !m_bRunning || CaptureStopRequested(); },
                    [this, &bWaited] {
                      bWaited = true;
                      PostRunStatus(RUN_STATUS_WAITING);
                    })) {
    log.WriteLog(CString(u"stopped while another run held the archive"));
    log.LogReturn(2);
    return 2;
  }
  if (bWaited) PostRunStatus(RUN_STATUS_ARCHIVING);
  // Containers are packed beside the walk, for this run only: the workers end with it.
  m_pPacker =
      std::make_unique<CContainerPacker>(CContainerPacker::DefaultWorkerCount(), kQueuedPackJobs);
  const PackerScope packerScope(m_pPacker);
  m_strDBErrorText.Empty();
  m_strMailStoreErrorText.Empty();
  LPSRowSet lpPSTs = nullptr;
  try {
    const int nIndex = PrepareIndexWriter();
    if (nIndex != TAMBER_SUCCESS) {
      log.LogReturn(nIndex);
      return nIndex;
    }
    // Originals of an interrupted batch that cannot be finished now are held from the walk,
    // which goes on with everything else.
    FinishInterruptedBatch();
    m_nCount = 0;
    lpPSTs = GetPSTsSet(FALSE);
    if (lpPSTs == nullptr) {
      BWLOG_CONDITION(log, u"if( NULL == lpPSTs )", LOGGER::SEVERITY_FAILURE);
      log.LogReturn(0);
      return 0;
    }
    for (ULONG i = 0; i < lpPSTs->cRows; ++i) {
      if (ArchiveStore(lpPSTs, i) != TAMBER_SUCCESS) break;
    }
    FreePSTsSet(std::exchange(lpPSTs, nullptr));
    m_dwLastRunTick = GetTickCount();
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", LOGGER::SEVERITY_FAILURE);
    if (lpPSTs) FreePSTsSet(lpPSTs);
    ReleaseWritingBatch();
    if (m_SQL.IsInTransaction()) m_SQL.RollbackTransaction();
    m_SQL.CloseDB();
    FreeMailsVector();
  }
  log.LogReturn(TAMBER_SUCCESS);
  return TAMBER_SUCCESS;
}
