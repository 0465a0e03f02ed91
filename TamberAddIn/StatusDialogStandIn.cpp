// Stands in for the status dialog until the options sheet's dialogs join the add-in: the Status
// button then shows nothing and says so in the log. Remove this file when StatusDlg.cpp arrives.
#include "Platform/Logging/BWLog.h"
#include "TamberAddIn/Connect.h"

INT_PTR ShowStatusDlg(HINSTANCE, HWND, CConnect*) {
  LOGGER::CBWFuncLog log(u"ShowStatusDlg");
  BWLOG_CONDITION(log, u"no status dialog in this build", LOGGER::SEVERITY_FAILURE);
  return -1;
}
