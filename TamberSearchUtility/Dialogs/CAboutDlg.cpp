#include "TamberSearchUtility/Dialogs/CAboutDlg.h"

#include "Common/TDGlobalData/CTDGlobalData.h"
#include "Common/Theme/CGlobalColors.h"
#include "Common/Theme/ThemedClient.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchUtility/Ui/ButtonStyle.h"

BOOL CAboutDlg::OnInitDialog() {
  CTPageDlgBase::OnInitDialog();
  const CGlobalColors& colors = GetGlobalColors();
  SetBackgroundColor(colors.Get(theme::clrDlgBk));
  SetTextColor(colors.Get(theme::clrDlgText));
  m_btnLink.SubclassDlgItem(2280, m_hWnd);
  SetBCGButtonStyle(m_btnLink, -1, colors.Get(theme::clrDlgBk));
  return TRUE;
}

BOOL CAboutDlg::OnCommand(int nID, int nCode) {
  if (nID == 2280) {
    m_config.OpenLink(1, u"");
    return TRUE;
  }
  return CTPageDlgBase::OnCommand(nID, nCode);
}

void CAboutDlg::OnPaint(CDC* pDC) {
  PaintThemedClient(m_hWnd, pDC, &GetGlobalColors().GetImage(CGlobalColors::AboutHeader));
}

BOOL CAboutDlg::OnMessage(UINT message, WPARAM, LPARAM, LRESULT* pResult) {
  if (message != WM_HELP) return FALSE;
  OnHelp();
  *pResult = TRUE;
  return TRUE;
}

void CAboutDlg::OnHelp() { m_config.ShowHelp(u""); }
