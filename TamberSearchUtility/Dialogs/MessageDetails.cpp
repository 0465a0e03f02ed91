#include "TamberSearchUtility/Dialogs/MessageDetails.h"

#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/MessageBox.h"
#include "TamberSearchUtility/Archive1/CSQL.h"
#include "TamberSearchUtility/Dialogs/CDlg_MsgDetails.h"
#include "TamberSearchUtility/Dialogs/ResourceText.h"
#include "TamberSearchUtility/Pages/MessageDetailsText.h"

void ShowMessageDetails(HWND hOwner, const ROW_DATA& row, const CString& strOpenFailed) {
  LOGGER::CBWFuncLog log(u"CSearchPage::OnMessageDetails");
  archive1::CSQL db;
  if (!db.OpenDBForRead(row.DBPath)) {
    BWLOG_CONDITION(log, u"db.OpenDBForRead failed", LOGGER::SEVERITY_FAILURE);
    MessageBoxW(hOwner, strOpenFailed, ResourceText(166), MB_OK);
    return;
  }
  LONGLONG id = 0;
  bool negative = false;
  const char16_t* p = row.MessageID;
  if (*p == u'-') {
    negative = true;
    ++p;
  }
  for (; *p >= u'0' && *p <= u'9'; ++p) id = id * 10 + (*p - u'0');
  SEARCH_RESULT record;
  if (db.GetMsgData(negative ? -id : id, &record) != 1) {
    BWLOG_CONDITION(log, u"db.OpenMsg failed", LOGGER::SEVERITY_FAILURE);
    MessageBoxW(hOwner, ResourceText(112), ResourceText(166), MB_OK);
  } else {
    CDlg_MsgDetails dlg;
    dlg.m_strDetails = ComposeMessageDetails(record);
    dlg.DoModal();
  }
  db.CloseReadDB();
}
