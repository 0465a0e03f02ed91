/*
 * Collects the advanced search fields and turns them into one query line. UpdateData moves texts
 * and check box between controls and members; OnOK reads them, refuses an empty search and leaves
 * the query in m_strResult. The attachments flag never enters the query, so it has to be read from
 * m_bAttachmentsOnly.
 */
#include "TamberSearchUtility/Dialogs/CDlg_AdvSearch.h"

#include "Common/Theme/CGlobalColors.h"
#include "Platform/AFX/AfxModuleState.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/MessageBox.h"
#include "TamberSearchUtility/Dialogs/ResourceText.h"
#include "TamberSearchUtility/Ui/ThemedBackground.h"

// "invoice", "ann" and an empty recipient give "invoice FROM:ann"; with no words the query starts
// with the space before FROM:.
CString CDlg_AdvSearch::ComposeQuery(const CString& words, const CString& from, const CString& to) {
  CString query = words;
  if (!from.IsEmpty()) query += CString(u" FROM:") + from;
  if (!to.IsEmpty()) query += CString(u" TO:") + to;
  return query;
}

BOOL CDlg_AdvSearch::OnInitDialog() {
  CTPageDlgBase::OnInitDialog();
  SetBackgroundColor(GetGlobalColors().Get(theme::clrDlgBk));
  SetTextColor(GetGlobalColors().Get(theme::clrDlgText));
  // The check box starts clear at each opening, whereas texts already in the three members are
  // shown again.
  m_bAttachmentsOnly = FALSE;
  UpdateData(FALSE);
  return TRUE;
}

void CDlg_AdvSearch::DoDataExchange(BOOL bSaveAndValidate) {
  if (bSaveAndValidate) {
    m_strWords = GetDlgItemText(1000);
    m_strFrom = GetDlgItemText(1001);
    m_strTo = GetDlgItemText(1002);
    m_bAttachmentsOnly = IsDlgButtonChecked(m_hWnd, 2284) == BST_CHECKED;
  } else {
    SetDlgItemText(1000, m_strWords);
    SetDlgItemText(1001, m_strFrom);
    SetDlgItemText(1002, m_strTo);
    CheckDlgButton(m_hWnd, 2284, m_bAttachmentsOnly ? BST_CHECKED : BST_UNCHECKED);
  }
}

void CDlg_AdvSearch::OnOK() {
  LOGGER::CBWFuncLog log(u"CDlg_AdvSearch::OnBnClickedOk");
  UpdateData(TRUE);
  // Ticking attachments only is not enough to search: one of the texts must be filled.
  if (m_strWords.IsEmpty() && m_strFrom.IsEmpty() && m_strTo.IsEmpty()) {
    BWLOG_CONDITION(log, u" m_strQuery.IsEmpty( )", LOGGER::SEVERITY_FAILURE);
    log.WriteLog(u"<Return> void");
    MessageBoxW(m_hWnd, ResourceText(156), ResourceText(166), MB_OK);
    return;
  }
  m_strResult = ComposeQuery(m_strWords, m_strFrom, m_strTo);
  EndDialog(IDOK);
}

void CDlg_AdvSearch::OnPaint(CDC* pDC) { PaintThemedBackground(m_hWnd, pDC); }
