// The Options command: the options sheet over a working copy of the options, then both option
// files saved and the log switched as the options say, whatever way the sheet ended (moving the
// archive, editing the junk list and deleting the archived data take effect at once).
#include "Platform/Logging/BWLog.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/OptionsSheet.h"

void CConnect::OnClickOptions(IDispatch*, VARIANT_BOOL*) {
  LOGGER::CBWFuncLog log(u"CConnect::OnClickOptions");
  try {
    CFolderTree tree;
    FillPSTsList(&tree);
    // OK is the user's word on every option, those that replaced a lost file included.
    if (ShowOptionsSheet(m_hWndOutlook, m_hResourceModule, &m_Options, tree, this) == 1) {
      m_bOptionsUnconfirmed = FALSE;
    }
    m_Options.SaveUserOptions(m_strUserOptionsPath);
    m_Options.SaveCustomOptions(m_strCustomOptionsPath);
    if (m_Options.IsLoggingEnabled()) {
      LOGGER::CBWLog::Instance().StartLogging();
    } else {
      LOGGER::CBWLog::Instance().StopLogging();
    }
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", LOGGER::SEVERITY_FAILURE);
  }
}
