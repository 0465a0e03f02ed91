/*
 * Shows prepared HTML in a themed control that grows with the dialog. OnInitDialog reads
 * m_strDetails once, so later changes to it do not appear.
 */
#include "TamberSearchUtility/Dialogs/CDlg_MsgDetails.h"

#include "Common/Theme/CGlobalColors.h"
#include "TamberSearchUtility/Ui/ThemedBackground.h"

BOOL CDlg_MsgDetails::OnInitDialog() {
  CResizableDialog::OnInitDialog();
  m_html.SubclassDlgItem(1042, m_hWnd);
  m_html.SetHtmlText(m_strDetails);
  m_html.SetBkColor(GetGlobalColors().Get(theme::clrDlgBk));
  AddAnchor(1042, TOP_LEFT, BOTTOM_RIGHT);
  AddAnchor(IDOK, BOTTOM_CENTER);
  return TRUE;
}

void CDlg_MsgDetails::OnPaint(CDC* pDC) { PaintThemedBackground(m_hWnd, pDC); }
