// The toolbar's commands: status, automatic archiving, pause, help, about and support. They run on
// the mail client's user-interface thread; a failing button call raises _com_error, which ends the
// handler at that point and is logged by the event sink (OnSinkEvent) instead of reaching the
// client.
#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/AboutDlg.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"

// The status dialog (template 146), built with the options sheet.
INT_PTR ShowStatusDlg(HINSTANCE hResource, HWND hParent, CConnect* pConnect);

namespace {
constexpr int kSupportLinkId = 2;
}  // namespace

void CConnect::OnClickStatus(IDispatch*, VARIANT_BOOL*) {
  LOGGER::CBWFuncLog log(u"CConnect::OnClickStatus");
  ShowStatusDlg(m_hResourceModule, m_hWndOutlook, this);
}

void CConnect::OnClickAutoArchive(IDispatch*, VARIANT_BOOL*) {
  LOGGER::CBWFuncLog log(u"CConnect::OnClickAutoArchive");
  int nMode = m_nArchivingMode;
  if (nMode == 1) return;
  // No run starts from options the user did not choose.
  if (!ConfirmReplacedOptions()) return;
  nMode = m_nArchivingMode;
  // During an Archive Now run the Status button keeps the run's look until the run ends.
  if (nMode == 0) ShowModeStatus(1);
  if (m_Options.IsLastSessionPaused()) {
    m_Options.SetLastSessionPaused(FALSE);
    m_Options.SaveCustomOptions(m_strCustomOptionsPath);
  }
  m_nArchivingMode = 1;
  StopArchiving();
  m_bHoldAutoRun = FALSE;
  ShowArchivingMode(1);
}

void CConnect::OnClickPause(IDispatch*, VARIANT_BOOL*) {
  LOGGER::CBWFuncLog log(u"CConnect::OnClickPause");
  int nMode = m_nArchivingMode;
  if (nMode == 0) return;
  if (nMode == 1) ShowModeStatus(0);
  m_nArchivingMode = 0;
  StopArchiving();
  m_bHoldAutoRun = TRUE;
  ShowArchivingMode(0);
  m_Options.SetLastSessionPaused(TRUE);
  m_Options.SaveCustomOptions(m_strCustomOptionsPath);
}

void CConnect::OnClickContents(IDispatch*, VARIANT_BOOL*) {
  LOGGER::CBWFuncLog log(u"CConnect::OnClickContents");
  CString strHelpFile = m_strModulePath;
  strHelpFile += u"\\";
  strHelpFile += u"Help.chm";
  CUtility::OpenHelpTopic(m_hWndOutlook, strHelpFile, nullptr);
}

void CConnect::OnClickAbout(IDispatch*, VARIANT_BOOL*) {
  LOGGER::CBWFuncLog log(u"CConnect::OnClickAbout");
  ShowAboutDlg(m_hResourceModule, m_hWndOutlook, &m_Options);
}

void CConnect::OnClickSupport(IDispatch*, VARIANT_BOOL*) {
  OpenWebLink(m_Options.GetLinkGeneral(), m_Options.GetLinkSourceID(), kSupportLinkId);
}
