// The error notices of a failed database or index step, and of archived messages the mail store
// did not mark: the Status button's error look, the text kept for the status, and a message box
// while the user waits for a manual run. The steps
// fail on the archiving thread; the button and the box belong to the user-interface thread, so
// they are posted to the hidden window (WM_ERROR_NOTICE).
#include <memory>

#include "Platform/Com/HResult.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiDefs.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/MessageQueue.h"
#include "TamberAddIn/AddInLog.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"
#include "TamberAddIn/Resource.h"
#include "TamberAddIn/WinHidden.h"

namespace {

// |makeText| gives the notice's text from the resource module.
template <class MakeText>
void ShowErrorNoticeText(CConnect& connect, const char16_t* scope, CGuardedText& kept,
                         const MakeText& makeText) {
  LOGGER::CBWFuncLog log(scope);
  if (!connect.m_bRunning) return;
  try {
    // The text on the calling thread, so the run's end sees it at once; the look and the box on
    // the user-interface thread.
    const CString strText = makeText();
    kept.Set(strText);
    connect.PostErrorNotice(strText, connect.m_bActiveManualRun);
  } catch (const _com_error& err) {
    LogComError(log, err);
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", LOGGER::SEVERITY_FAILURE);
  }
}

// |pszArgument| is formatted into the text: shown as a path unless |bName|.
void ShowErrorNotice(CConnect& connect, const char16_t* scope, UINT uTextId,
                     const char16_t* pszArgument, CGuardedText& kept, bool bName = false) {
  ShowErrorNoticeText(connect, scope, kept, [&] {
    CString strText;
    const CString strArgument = bName ? CString(pszArgument ? pszArgument : u"")
                                      : platform::DisplayPath(pszArgument ? pszArgument : u"");
    strText.Format(LoadResString(connect.m_hResourceModule, uTextId), strArgument.GetString());
    return strText;
  });
}

// Why the mail store did not keep a change, as the user is told it.
CString RefusalText(HMODULE hResources, HRESULT hr) {
  switch (hr) {
    case STG_E_MEDIUMFULL:
      return LoadResString(hResources, IDS_UNSAVED_MARK_STORE_FULL);
    case STG_E_ACCESSDENIED:
    case E_ACCESSDENIED:  // MAPI_E_NO_ACCESS
      return LoadResString(hResources, IDS_UNSAVED_MARK_ACCESS_DENIED);
    case STG_E_FILENOTFOUND:
    case STG_E_PATHNOTFOUND:
    case MAPI_E_NOT_FOUND:
    case MAPI_E_OBJECT_DELETED:
      return LoadResString(hResources, IDS_UNSAVED_MARK_GONE);
    default: {
      CString text;
      text.Format(LoadResString(hResources, IDS_UNSAVED_MARK_REFUSED),
                  static_cast<unsigned long>(hr));
      return text;
    }
  }
}

}  // namespace

void CConnect::ShowDBErrorMsg(const char16_t* pszPath) {
  ShowErrorNotice(*this, u"CConnect::ShowDBErrorMsg", IDS_DB_ERROR_NOTICE, pszPath,
                  m_strDBErrorText);
}

void CConnect::ShowBatchJournalErrorMsg(const char16_t* pszPath) {
  ShowErrorNotice(*this, u"CConnect::ShowBatchJournalErrorMsg", IDS_BATCH_JOURNAL_NOT_WRITTEN,
                  pszPath, m_strDBErrorText);
}

void CConnect::ShowArchiveKeyErrorMsg(UINT uTextId, const char16_t* pszPath) {
  ShowErrorNotice(*this, u"CConnect::ShowArchiveKeyErrorMsg", uTextId, pszPath, m_strDBErrorText);
}

void CConnect::ShowIndexerErrorMsg(const char16_t* pszPath) {
  ShowErrorNotice(*this, u"CConnect::ShowIndexerErrorMsg", IDS_INDEX_ERROR_NOTICE, pszPath,
                  m_strIndexErrorText);
}

void CConnect::ShowMailStoreErrorMsg(const char16_t* pszStoreName) {
  // One box a run: every later batch of a full store would only say it again.
  if (!m_strMailStoreErrorText.IsEmpty()) return;
  ShowErrorNotice(*this, u"CConnect::ShowMailStoreErrorMsg", IDS_MAIL_STORE_ERROR_NOTICE,
                  pszStoreName, m_strMailStoreErrorText, true);
}

void CConnect::ShowUnsavedMarkMsg(UINT uTextId, const CString& strSubject,
                                  const CString& strStoreName, HRESULT hrRefused) {
  if (!m_strMailStoreErrorText.IsEmpty()) return;
  ShowErrorNoticeText(*this, u"CConnect::ShowUnsavedMarkMsg", m_strMailStoreErrorText, [&] {
    CString strText;
    strText.Format(LoadResString(m_hResourceModule, uTextId),
                   strSubject.GetString(), strStoreName.GetString(),
                   RefusalText(m_hResourceModule, hrRefused).GetString());
    return strText;
  });
}

void CConnect::ShowBatchJournalMsg(UINT uTextId, const CString& strJournal,
                                   const CString& strAside) {
  ShowErrorNoticeText(*this, u"CConnect::ShowBatchJournalMsg", m_strMailStoreErrorText, [&] {
    CString strText;
    strText.Format(LoadResString(m_hResourceModule, uTextId),
                   platform::DisplayPath(strJournal.str()).GetString(),
                   platform::DisplayPath(strAside.str()).GetString());
    return strText;
  });
}

void CConnect::PostErrorNotice(const CString& strText, BOOL bShowBox) {
  auto* pText = new CString(strText);
  if (m_hWndHidden == nullptr ||
      !PostMessageW(m_hWndHidden, WM_ERROR_NOTICE, reinterpret_cast<WPARAM>(pText), bShowBox)) {
    // No client loop to carry it: shown here.
    std::unique_ptr<CString> owned(pText);
    ShowErrorNoticeNow(*owned, bShowBox);
  }
}

void CConnect::ShowErrorNoticeNow(const CString& strText, BOOL bShowBox) {
  SetStatusLook(IDS_STATUS_ERROR_CAPTION, PICTURE_ERROR, PICTURE_ERROR_MASK);
  if (bShowBox) {
    MessageBoxW(m_hWndOutlook, strText, LoadResString(m_hResourceModule, IDS_MESSAGE_CAPTION),
                MB_OK | MB_ICONERROR);
  }
}

LRESULT CWinHidden::OnErrorNotice(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  std::unique_ptr<CString> text(reinterpret_cast<CString*>(wParam));
  if (!m_pConnectCtrl || !text) return 0;
  try {
    m_pConnectCtrl->ShowErrorNoticeNow(*text, static_cast<BOOL>(lParam));
  } catch (const _com_error& err) {
    LOGGER::CBWFuncLog log(u"CWinHidden::OnErrorNotice");
    LogComError(log, err);
  }
  return 0;
}
