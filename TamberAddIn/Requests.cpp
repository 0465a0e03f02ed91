// The requests that arrive over the pipe: the hidden window's handler and their dispatch on the
// mail client's user-interface thread.
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "Common/MsgFile/CMsgFile.h"
#include "Common/Utility/CUtility.h"
#include "Common/Utility/ReArchiveFolderLock.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/LastError.h"
#include "TamberAddIn/AddInLog.h"
#include "TamberAddIn/CExternalMSGActions.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"
#include "TamberAddIn/MapiCallHelpers.h"
#include "TamberAddIn/RequestText.h"

namespace {

constexpr UINT IDS_RESTORED_ITEMS_NAME = 304;
constexpr UINT IDS_RESTORED_ITEMS_COMMENT = 305;

// Releases a store or folder the look-ups handed out.
struct MapiRelease {
  void operator()(IUnknown* p) const {
    if (p) p->Release();
  }
};
template <class T>
using Owned = std::unique_ptr<T, MapiRelease>;

bool IsRegularFile(const CString& strPath) {
  std::error_code error;
  auto status = std::filesystem::symlink_status(platform::ToFsPath(strPath.GetString()), error);
  return !error && status.type() == std::filesystem::file_type::regular;
}

}  // namespace

LRESULT CWinHidden::OnOutlookRequest(UINT, WPARAM wParam, LPARAM, BOOL&) {
  LOGGER::CBWFuncLog log(u"CWinHidden::OnOutlookRequest");
  auto* pszRequest = reinterpret_cast<char16_t*>(wParam);
  if (m_pConnectCtrl == nullptr) {
    BWLOG_CONDITION(log, u"NULL == m_pConnectCtrl", LOGGER::SEVERITY_FAILURE);
    delete[] pszRequest;
    log.LogReturn(0);
    return 0;
  }
  try {
    m_pConnectCtrl->OnOutlookRequest(pszRequest);
  } catch (const _com_error& err) {
    LogComError(log, err);
    BWLOG_CONDITION(log, u"error in OnOutlookRequest", LOGGER::SEVERITY_FAILURE);
  } catch (...) {
    BWLOG_CONDITION(log, u"error in OnOutlookRequest", LOGGER::SEVERITY_FAILURE);
  }
  return 1;
}

namespace {

// "-RestoreToReArchive": every file of the retriever's folder into the named folder, read and
// unstamped. Only a folder the retriever made is touched, and only files that were imported are
// removed: files that failed stay for the user, and so does the folder with them. The folder is
// held for the whole import; a retriever that holds it first is withdrawing its request (it
// gave up waiting for a busy client) and has told the user the files stay: none is imported.
BOOL RestoreToReArchive(CConnect& connect, const CString& strArgument, LOGGER::CBWFuncLog& log) {
  log.WriteLog(CString(u"RestoreToReArchive"));
  REARCHIVE_REQUEST request;
  if (!SplitReArchiveArgument(strArgument, request)) {
    BWLOG_CONDITION(log, u"! SplitReArchiveArgument", LOGGER::SEVERITY_FAILURE);
    return FALSE;
  }
  log.LogFormat(u"MsgsFolder = %s", request.strMsgsFolder.GetString());
  log.LogFormat(u"DestPSTname = %s", request.strStoreName.GetString());
  log.LogFormat(u"DestFolderName = %s", request.strFolderName.GetString());
  const CReArchiveFolderLock hold(request.strMsgsFolder);
  if (!hold.IsHeld()) {
    BWLOG_CONDITION(log, u"! hold.IsHeld( ): the request is being withdrawn",
                    LOGGER::SEVERITY_FAILURE);
    return FALSE;
  }
  // Checked under the hold: a folder withdrawn before is gone from its name.
  if (!IsRetrieverFolder(request.strMsgsFolder)) {
    BWLOG_CONDITION(log, u"! IsRetrieverFolder( MsgsFolder )", LOGGER::SEVERITY_FAILURE);
    return FALSE;
  }
  Owned<IMsgStore> store(connect.GetMsgStoreByName(request.strStoreName.GetString()));
  if (!store) {
    BWLOG_CONDITION(log, u"NULL == pMsgStore", LOGGER::SEVERITY_FAILURE);
    return FALSE;
  }
  Owned<IMAPIFolder> folder(
      connect.GetFolderByName(store.get(), request.strFolderName.GetString()));
  if (!folder) {
    BWLOG_CONDITION(log, u"NULL == pFolder", LOGGER::SEVERITY_FAILURE);
    return FALSE;
  }
  std::vector<CString> files;
  CUtility::GetFilesInFolder(request.strMsgsFolder.GetString(), files);
  int nKept = 0;
  for (const CString& strName : files) {
    // A listed name is a name: one the path layer would read as a path is neither imported nor
    // deleted, and keeps the folder.
    const CString strPath = EntryPathInFolder(request.strMsgsFolder, strName);
    if (strPath.IsEmpty()) {
      ++nKept;
      log.LogFormat(u"Not a plain file name, kept: %s", strName.GetString());
      continue;
    }
    if (!IsRegularFile(strPath)) {
      ++nKept;
      continue;
    }
    CExternalMSGActions actions;
    if (SUCCEEDED(actions.Restore(strPath.GetString(), folder.get(), 0, nullptr, TRUE)) &&
        DeleteFileW(strPath.GetString()))
      continue;
    ++nKept;
    log.LogFormat(u"Not restored, kept: %s", strPath.GetString());
  }
  if (nKept == 0 && !RemoveDirectoryW(request.strMsgsFolder.GetString()))
    log.LogFormat(u"RemoveDirectory failed: %d", static_cast<int>(GetLastError()));
  return TRUE;
}

// The restored-items folder of |pStore|: the one its stored entry id opens, else the folder
// under the top of the personal folders, made (or opened by name) and remembered.
Owned<IMAPIFolder> OpenRestoredItems(CConnect& connect, IMsgStore* pStore,
                                     LOGGER::CBWFuncLog& log) {
  Owned<IMAPIFolder> folder(connect.GetDefaultFolder(pStore, FOLDER_RESTORED_ITEMS));
  if (folder) return folder;
  log.WriteLog(CString(u"NULL == pRestoredItems"));
  Owned<IMAPIFolder> subtree(connect.GetPSTSubtreeFolder(pStore));
  if (!subtree) {
    BWLOG_CONDITION(log, u"if( NULL == pPSTSubtreeFolder )", LOGGER::SEVERITY_FAILURE);
    return nullptr;
  }
  CString strName = LoadResString(connect.m_hResourceModule, IDS_RESTORED_ITEMS_NAME);
  CString strComment = LoadResString(connect.m_hResourceModule, IDS_RESTORED_ITEMS_COMMENT);
  if (strName.IsEmpty()) strName = u"Restored Items";
  IMAPIFolder* pCreated = nullptr;
  HRESULT hr = subtree->CreateFolder(FOLDER_GENERIC, const_cast<char16_t*>(strName.GetString()),
                                     const_cast<char16_t*>(strComment.GetString()), nullptr,
                                     MAPI_UNICODE | OPEN_IF_EXISTS, &pCreated);
  folder.reset(pCreated);
  if (FAILED(hr) || !folder) {
    LogMapiFailure(log, u"pPSTSubtreeFolder->CreateFolder failed", u"CreateFolder returned 0x%08lx",
                   FAILED(hr) ? hr : E_FAIL);
    return nullptr;
  }
  CMapiBuffer<SPropValue> entryId;
  hr = HrGetOneProp(folder.get(), PR_ENTRYID, entryId.Out());
  if (FAILED(hr)) {
    LogMapiFailure(log, u"pRestoredItems->GetProps failed", u"GetProps returned 0x%08lx", hr);
    return nullptr;
  }
  SPropValue value = entryId[0];
  value.ulPropTag = connect.GetTamberRestoredItemsFolderPropTag(pStore);
  hr = value.ulPropTag != 0 ? pStore->SetProps(1, &value, nullptr) : MAPI_E_NOT_FOUND;
  if (FAILED(hr)) {
    LogMapiFailure(log, u"pMessage->SetProps failed", u"SetProps returned 0x%08lx", hr);
    return nullptr;
  }
  return folder;
}

// "-Restore": one file into the restored-items folder of the default store, unread and stamped
// with this archive's identifier so that runs pass it over.
BOOL RestoreOne(CConnect& connect, const CString& strFile, LOGGER::CBWFuncLog& log) {
  log.WriteLog(CString(u"Restore"));
  Owned<IMsgStore> store(connect.GetDefaultMsgStore());
  if (!store) {
    BWLOG_CONDITION(log, u"NULL == pDefaultMsgStore", LOGGER::SEVERITY_FAILURE);
    return FALSE;
  }
  // A file that is no message changes nothing: not even the folder is made for it.
  {
    CMsgFile msgFile;
    if (!msgFile.Open(strFile.GetString())) {
      BWLOG_CONDITION(log, u"! msgFile.Open( pszMsgFile )", LOGGER::SEVERITY_FAILURE);
      return FALSE;
    }
  }
  Owned<IMAPIFolder> folder = OpenRestoredItems(connect, store.get(), log);
  if (!folder) return FALSE;
  ULONG ulGuidTag = 0;
  ULONG ulInfoTag = 0;
  connect.GetTamberPropTags(store.get(), &ulGuidTag, &ulInfoTag);
  CString strArchiveGUID;
  if (!connect.GetArchiveGUID(strArchiveGUID)) {
    // Without an identifier there is nothing to stamp with: the message comes back unstamped.
    BWLOG_CONDITION(log, u"! GetArchiveGUID", LOGGER::SEVERITY_RECOVERABLE);
    ulGuidTag = 0;
  }
  CExternalMSGActions actions;
  actions.Restore(strFile.GetString(), folder.get(), ulGuidTag,
                  ulGuidTag ? strArchiveGUID.GetString() : nullptr, FALSE);
  return TRUE;
}

// "-Reply", "-ReplyAll", "-Forward": the response form for one file.
BOOL RespondTo(CConnect& connect, const CString& strVerb, const CString& strFile,
               LOGGER::CBWFuncLog& log) {
  log.WriteLog(CString(u"Reply/ReplyAll/Forward"));
  Owned<IMsgStore> store(connect.GetDefaultMsgStore());
  if (!store) {
    BWLOG_CONDITION(log, u"NULL == pDefaultMsgStore", LOGGER::SEVERITY_FAILURE);
    return FALSE;
  }
  Owned<IMAPIFolder> wasteBasket(connect.GetDefaultFolder(store.get(), FOLDER_DELETED_ITEMS));
  if (!wasteBasket) {
    BWLOG_CONDITION(log, u"NULL == pWasteBasket", LOGGER::SEVERITY_FAILURE);
    return FALSE;
  }
  CExternalMSGActions actions;
  actions.DoReplyForwardAction(strVerb.GetString(), strFile.GetString(), connect.m_pMapi,
                               wasteBasket.get());
  return TRUE;
}

}  // namespace

BOOL CConnect::OnOutlookRequest(char16_t* pszRequest) {
  LOGGER::CBWFuncLog log(u"CConnect::OnOutlookRequest");
  const CString strRequest(pszRequest ? pszRequest : u"");
  delete[] pszRequest;
  const OUTLOOK_REQUEST request = SplitRequest(strRequest);
  BOOL bRet = TRUE;
  if (request.strVerb.CompareNoCase(u"-RestoreToReArchive") == 0)
    bRet = RestoreToReArchive(*this, request.strArgument, log);
  else if (request.strVerb.CompareNoCase(u"-Restore") == 0)
    bRet = RestoreOne(*this, request.strArgument, log);
  else if (request.strVerb.CompareNoCase(u"-Reply") == 0 ||
           request.strVerb.CompareNoCase(u"-ReplyAll") == 0 ||
           request.strVerb.CompareNoCase(u"-Forward") == 0)
    bRet = RespondTo(*this, request.strVerb, request.strArgument, log);
  else
    BWLOG_CONDITION(log, u"request not supported", LOGGER::SEVERITY_FAILURE);
  log.LogReturn(bRet);
  return bRet;
}
