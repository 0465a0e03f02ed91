/*
 * Puts the theme's colours on the about box when it opens, paints it through PaintThemedClient,
 * and passes link clicks and help requests on to the configuration object.
 */
#include "Common/Theme/CThemedAboutDlg.h"

#include "Common/TDGlobalData/CTDGlobalData.h"
#include "Common/Theme/CGlobalColors.h"
#include "Common/Theme/ThemedClient.h"
#include "Platform/Win32/Windows.h"

BOOL CThemedAboutDlg::OnInitDialog() {
  CTPageDlgBase::OnInitDialog();
  const CGlobalColors& colors = GetGlobalColors();
  SetBackgroundColor(colors.Get(theme::clrDlgBk));
  SetTextColor(colors.Get(theme::clrDlgText));
  m_btnLink.SubclassDlgItem(IDC_LINK, m_hWnd);
  // Comes after the subclassing, since the program styles a button that is already tied to its
  // control.
  StyleLinkButton(m_btnLink);
  return TRUE;
}

BOOL CThemedAboutDlg::OnCommand(int nID, int nCode) {
  if (nID == IDC_LINK) {
    OnClickedLink();
    return TRUE;
  }
  return CTPageDlgBase::OnCommand(nID, nCode);
}

void CThemedAboutDlg::OnPaint(CDC* pDC) {
  PaintThemedClient(m_hWnd, pDC, &GetGlobalColors().GetImage(CGlobalColors::AboutHeader));
}

BOOL CThemedAboutDlg::OnMessage(UINT message, WPARAM, LPARAM, LRESULT* pResult) {
  // FALSE reports any other message as not handled here, with *pResult left as it was.
  if (message != WM_HELP) return FALSE;
  OnHelp();
  *pResult = TRUE;
  return TRUE;
}

void CThemedAboutDlg::OnHelp() { m_config.ShowHelp(u""); }

void CThemedAboutDlg::OnClickedLink() { m_config.OpenLink(1, u""); }
