/*
 * Guards access with a password check that runs inside the dialog. OnOK tests the typed text
 * against m_strQueryPassword and calls EndDialog only on a match, so a wrong entry leaves the
 * dialog open for another try.
 */
#include "TamberSearchUtility/Dialogs/CTamberQueryPasswordDlg.h"

#include "Common/Theme/CGlobalColors.h"
#include "Common/Utility/PasswordSignatureText.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/MessageBox.h"
#include "TamberSearchUtility/Dialogs/ResourceText.h"
#include "TamberSearchUtility/Ui/ThemedBackground.h"

BOOL CTamberQueryPasswordDlg::OnInitDialog() {
  LOGGER::CBWFuncLog log(u"CTamberQueryPasswordDlg::OnInitDialog");
  CTPageDlgBase::OnInitDialog();
  SetBackgroundColor(GetGlobalColors().Get(theme::clrDlgBk));
  SetTextColor(GetGlobalColors().Get(theme::clrDlgText));
  return TRUE;
}

void CTamberQueryPasswordDlg::OnOK() {
  LOGGER::CBWFuncLog log(u"CTamberQueryPasswordDlg::OnBnClickedOk");
  CString password = platform::ui::DlgItemText(m_hWnd, 1008);
  // The stored text may carry line breaks from an XML attribute: the decoded bytes are compared,
  // not the Base64 texts.
  const BOOL match = IsPasswordSignatureText(password, m_strQueryPassword);
  // Wiped before the branch, so that neither way out, nor the time the message box stays open,
  // leaves this copy readable.
  platform::ui::WipeText(password);
  if (match) {
    EndDialog(IDOK);
    return;
  }
  BWLOG_CONDITION(log, u"if( 0 != strEncrypted.Compare( m_strQueryPassword ) )",
                  LOGGER::SEVERITY_FAILURE);
  MessageBoxW(m_hWnd, ResourceText(163), ResourceText(166), MB_OK);
  // Empties the edit box too, so the next try starts from nothing.
  SetDlgItemText(1008, CString());
}

void CTamberQueryPasswordDlg::OnPaint(CDC* pDC) { PaintThemedBackground(m_hWnd, pDC); }
