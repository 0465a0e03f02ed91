// The two error notices of a failed database or index step: the Status button's error look, the
// text kept for the status, and a message box while the user waits for a manual run.
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/MessageBox.h"
#include "TamberAddIn/AddInLog.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"

namespace {

constexpr UINT IDS_STATUS_ERROR = 283;
constexpr UINT IDS_MESSAGE_CAPTION = 284;
constexpr UINT IDS_DB_ERROR = 201;
constexpr UINT IDS_INDEX_ERROR = 203;

void ShowErrorNotice(CConnect& connect, const char16_t* scope, UINT uTextId,
                     const char16_t* pszPath, CString& strText) {
  LOGGER::CBWFuncLog log(scope);
  if (!connect.m_bRunning) return;
  try {
    connect.SetStatusLook(IDS_STATUS_ERROR, PICTURE_ERROR, PICTURE_ERROR_MASK);
    strText.Format(LoadResString(connect.m_hResourceModule, uTextId), pszPath ? pszPath : u"");
    if (connect.m_bActiveManualRun) {
      MessageBoxW(connect.m_hWndOutlook, strText,
                  LoadResString(connect.m_hResourceModule, IDS_MESSAGE_CAPTION), MB_OK);
    }
  } catch (const _com_error& err) {
    LogComError(log, err);
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", LOGGER::SEVERITY_FAILURE);
  }
}

}  // namespace

void CConnect::ShowDBErrorMsg(const char16_t* pszPath) {
  ShowErrorNotice(*this, u"CConnect::ShowDBErrorMsg", IDS_DB_ERROR, pszPath, m_strDBErrorText);
}

void CConnect::ShowIndexerErrorMsg(const char16_t* pszPath) {
  ShowErrorNotice(*this, u"CConnect::ShowIndexerErrorMsg", IDS_INDEX_ERROR, pszPath,
                  m_strIndexErrorText);
}
