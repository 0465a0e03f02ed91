#include "TamberAddIn/Dialogs/StatusDlg.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Common/SQL/CSQL.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Synchronization.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"

namespace {

constexpr int IDD_STATUS = 146;
constexpr int IDC_MESSAGE_COUNT = 1175;
constexpr int IDC_LAST_ARCHIVED = 1176;
constexpr int IDC_ERROR_TEXT = 1179;
constexpr int IDC_TIMELINE = 1172;
constexpr UINT IDS_DATABASE_UNREADABLE = 236;
constexpr UINT IDS_COUNTING = 240;
constexpr UINT IDS_CAPTION = 284;
// The worker's note that new values are ready.
constexpr UINT WM_STATUS_REFRESHED = WM_APP + 1;
// How often the worker looks at the events it cannot wait on together.
constexpr DWORD kPollMs = 100;

// One opening of the dialog, shared by the dialog and its worker.
struct STATUS_CONTEXT {
  HWND hDlg = nullptr;
  HINSTANCE hResource = nullptr;
  CConnect* pConnect = nullptr;
  HANDLE hStartingEvent = nullptr;
  HANDLE hCloseEvent = nullptr;
  HANDLE hClose2Event = nullptr;
  std::thread worker;
  // Set with the close events and never cleared: an auto-reset event is taken by one wait only,
  // and a refresh that starts after the close must still see it.
  std::atomic<bool> bClosing{false};
  std::mutex mutexValues;  // guards the three texts and the list below
  CString strCount, strLastArchived, strError;
  // Databases the worker could not read and the dialog has not told of yet: the boxes belong to
  // the dialog's thread, which must never wait for a worker that waits for a user.
  std::vector<CString> vecUnreadable;

  ~STATUS_CONTEXT() {
    for (HANDLE h : {hStartingEvent, hCloseEvent, hClose2Event}) {
      if (h != nullptr) CloseHandle(h);
    }
  }
};

bool IsSignalled(HANDLE hEvent, DWORD dwWaitMs = 0) {
  return hEvent != nullptr && WaitForSingleObject(hEvent, dwWaitMs) == WAIT_OBJECT_0;
}

// One refresh: after any open transaction has ended, or not at all when the dialog closes.
void UpdateStatus(STATUS_CONTEXT& context) {
  LOGGER::CBWFuncLog log(u"UpdateStatus");
  CConnect* pConnect = context.pConnect;
  if (pConnect == nullptr) return;
  HANDLE hTransaction = pConnect->m_hSQLTransactionRunningEvent;
  while (hTransaction != nullptr && !IsSignalled(hTransaction)) {
    if (context.bClosing || IsSignalled(context.hClose2Event, kPollMs)) {
      log.WriteLog(CString(u"UpdateStatus - After waiting"));
      log.WriteLog(CString(u"UpdateStatus - Closing"));
      return;
    }
  }
  log.WriteLog(CString(u"UpdateStatus - After waiting"));
  ARCHIVE_STATUS status = ReadArchiveStatus(pConnect->m_strArchiveLocation);
  CString strCount;
  strCount.Format(u"%lld", static_cast<long long>(status.llMessages));
  CString strLast;
  if (status.ullLastEntry != 0) {
    FILETIME ft = CUtility::ULongLongToFileTime(status.ullLastEntry);
    strLast = CUtility::FileTimeToDateTimeString(&ft);
  }
  {
    std::lock_guard<std::mutex> lock(context.mutexValues);
    context.strCount = strCount;
    context.strLastArchived = strLast;
    const CString strIndexError = pConnect->m_strIndexErrorText.Get();
    const CString strDBError = pConnect->m_strDBErrorText.Get();
    context.strError = !strIndexError.IsEmpty() ? strIndexError
                       : !strDBError.IsEmpty()  ? strDBError
                                                : pConnect->m_strMailStoreErrorText.Get();
    context.vecUnreadable.insert(context.vecUnreadable.end(), status.unreadable.begin(),
                                 status.unreadable.end());
  }
  PostMessageW(context.hDlg, WM_STATUS_REFRESHED, 0, 0);
}

// The worker: a refresh when asked and after each batch, until the close event. The events
// cannot be waited on together here, so it looks at them in turn, sleeping on the close event.
void ArchivingUpdateThread(STATUS_CONTEXT* context) {
  LOGGER::CBWFuncLog log(u"ArchivingUpdateThread");
  HANDLE hUpdated = context->pConnect != nullptr ? context->pConnect->m_hEvent : nullptr;
  while (!context->bClosing) {
    if (IsSignalled(context->hStartingEvent) || IsSignalled(hUpdated)) {
      UpdateStatus(*context);
      continue;
    }
    if (IsSignalled(context->hCloseEvent, kPollMs)) break;
  }
  log.LogFormat(u"<Return> %d", 1);
}

// The worker's latest values into the controls, then a box for each database it could not read.
void ShowValues(HWND hDlg, STATUS_CONTEXT& context) {
  std::vector<CString> vecUnreadable;
  {
    std::lock_guard<std::mutex> lock(context.mutexValues);
    SetDlgItemTextW(hDlg, IDC_MESSAGE_COUNT, context.strCount);
    SetDlgItemTextW(hDlg, IDC_LAST_ARCHIVED, context.strLastArchived);
    HWND hError = GetDlgItem(hDlg, IDC_ERROR_TEXT);
    SetWindowTextW(hError, context.strError);
    ShowWindow(hError, context.strError.IsEmpty() ? SW_HIDE : SW_SHOW);
    vecUnreadable.swap(context.vecUnreadable);
  }
  // Without the lock: the worker goes on while the user reads.
  for (const CString& strPath : vecUnreadable) {
    CString strText;
    strText.Format(LoadResString(context.hResource, IDS_DATABASE_UNREADABLE),
                   platform::DisplayPath(strPath.GetString()).GetString());
    MessageBoxW(hDlg, strText, LoadResString(context.hResource, IDS_CAPTION), MB_OK);
  }
}

HANDLE CreateStatusEvent(const char16_t* pszName, LOGGER::CBWFuncLog& log) {
  HANDLE hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (hEvent == nullptr) {
    CString strLine;
    strLine.Format(u"CreateEvent() %s WINAPI failed", pszName);
    BWLOG_CONDITION(log, strLine, LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetLastError() = %d", static_cast<int>(GetLastError()));
  }
  return hEvent;
}

BOOL StatusDlg_OnInitDialog(HWND hDlg, STATUS_CONTEXT& context) {
  LOGGER::CBWFuncLog log(u"StatusDlg_OnInitDialog");
  context.hDlg = hDlg;
  context.hStartingEvent = CreateStatusEvent(u"g_hStartingEvent", log);
  context.hCloseEvent = CreateStatusEvent(u"g_hCloseEvent", log);
  context.hClose2Event = CreateStatusEvent(u"g_hClose2Event", log);
  CString strCounting = LoadResString(context.hResource, IDS_COUNTING);
  SetDlgItemTextW(hDlg, IDC_MESSAGE_COUNT, strCounting);
  SetDlgItemTextW(hDlg, IDC_LAST_ARCHIVED, strCounting);
  ShowWindow(GetDlgItem(hDlg, IDC_ERROR_TEXT), SW_HIDE);
  return TRUE;
}

void EndWorker(STATUS_CONTEXT& context) {
  context.bClosing = true;
  if (context.hCloseEvent != nullptr) SetEvent(context.hCloseEvent);
  if (context.hClose2Event != nullptr) SetEvent(context.hClose2Event);
}

}  // namespace

ARCHIVE_STATUS ReadArchiveStatus(const char16_t* pszLocation) {
  ARCHIVE_STATUS status;
  std::vector<CString> files;
  CUtility::GetArchiveDataFiles(pszLocation, files);
  for (const CString& strPath : files) {
    CSQL database;
    if (!database.OpenDBForRead(strPath)) continue;
    int nRows = database.GetRecordsCount(FALSE);
    if (nRows < 0) {
      status.unreadable.push_back(strPath);
    } else {
      status.llMessages += nRows;
      ULONGLONG ullLast = database.GetLastEnteredMailDate();
      if (ullLast > status.ullLastEntry) status.ullLastEntry = ullLast;
    }
    database.CloseReadDB();
  }
  return status;
}

INT_PTR ShowStatusDlg(HINSTANCE hResource, HWND hParent, CConnect* pConnect) {
  auto context = std::make_unique<STATUS_CONTEXT>();
  context->hResource = hResource;
  context->pConnect = pConnect;
  INT_PTR nResult = DialogBoxParamW(hResource, MAKEINTRESOURCEW(IDD_STATUS), hParent, StatusDlgProc,
                                    reinterpret_cast<LPARAM>(context.get()));
  // The window is gone: the worker posts into nothing now and ends at its next look.
  EndWorker(*context);
  if (context->worker.joinable()) context->worker.join();
  return nResult;
}

INT_PTR StatusDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  auto* pContext = reinterpret_cast<STATUS_CONTEXT*>(GetWindowLongPtrW(hDlg, DWLP_USER));
  switch (uMsg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
      pContext = reinterpret_cast<STATUS_CONTEXT*>(lParam);
      if (pContext == nullptr) return TRUE;
      StatusDlg_OnInitDialog(hDlg, *pContext);
      if (pContext->hStartingEvent && pContext->hCloseEvent && pContext->hClose2Event) {
        // The context outlives the worker: the showing function joins it after the dialog.
        pContext->worker = std::thread(ArchivingUpdateThread, pContext);
        SetEvent(pContext->hStartingEvent);
      }
      return TRUE;
    }
    case WM_STATUS_REFRESHED:
      if (pContext != nullptr) ShowValues(hDlg, *pContext);
      return TRUE;
    case WM_COMMAND:
      if (pContext == nullptr) return FALSE;
      switch (LOWORD(wParam)) {
        case IDCANCEL:
          EndWorker(*pContext);
          EndDialog(hDlg, IDCANCEL);
          return TRUE;
        case IDC_TIMELINE:
          EndWorker(*pContext);
          if (pContext->pConnect != nullptr) pContext->pConnect->StartSearch(TRUE);
          EndDialog(hDlg, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}
