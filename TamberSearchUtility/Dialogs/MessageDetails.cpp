/*
 * Reads one message record by the database path and ID of a list row and shows it in a modal
 * dialog. A database that does not open and a record that cannot be read each end in their own
 * message box.
 */
#include "TamberSearchUtility/Dialogs/MessageDetails.h"

#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/MessageBox.h"
#include "TamberSearchUtility/App/AppStrings.h"
#include "TamberSearchUtility/Archive1/CSQL.h"
#include "TamberSearchUtility/Archive1/DecimalText.h"
#include "TamberSearchUtility/Dialogs/CDlg_MsgDetails.h"
#include "TamberSearchUtility/Dialogs/MessageDetailsText.h"
#include "TamberSearchUtility/Dialogs/ResourceText.h"

void ShowMessageDetails(HWND hOwner, const ROW_DATA& row, const CString& strOpenFailed) {
  LOGGER::CBWFuncLog log(u"CSearchPage::OnMessageDetails");
  archive1::CSQL db;
  if (!db.OpenDBForRead(row.DBPath)) {
    BWLOG_CONDITION(log, u"db.OpenDBForRead failed", LOGGER::SEVERITY_FAILURE);
    MessageBoxW(hOwner, strOpenFailed, kTextAppTitle, MB_OK);
    return;
  }
  const LONGLONG id = archive1::ParseSignedText(row.MessageID);
  SEARCH_RESULT record;
  // Only a result of 1 counts as a record found; any other leaves the record unused.
  if (db.GetMsgData(id, &record) != 1) {
    BWLOG_CONDITION(log, u"db.OpenMsg failed", LOGGER::SEVERITY_FAILURE);
    MessageBoxW(hOwner, ResourceText(112), kTextAppTitle, MB_OK);
  } else {
    CDlg_MsgDetails dlg;
    dlg.m_strDetails = ComposeMessageDetails(record);
    dlg.DoModal();
  }
  // Reached after both a failed read and a closed dialog, so the database stays open while the
  // details are on screen.
  db.CloseReadDB();
}
