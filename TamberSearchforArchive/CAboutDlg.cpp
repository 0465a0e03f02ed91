#include "TamberSearchforArchive/CAboutDlg.h"

#include "Common/TDGlobalData/CTDGlobalData.h"
#include "Common/Theme/CGlobalColors.h"
#include "Common/Theme/ThemedClient.h"

namespace {
// This program's copy of the link-button style: no picture, and a white face, hot or not.
constexpr COLORREF kLinkFace = RGB(255, 255, 255);
}  // namespace

BOOL CAboutDlg::OnInitDialog() {
  CTPageDlgBase::OnInitDialog();
  const CGlobalColors& colors = GetGlobalColors();
  SetBackgroundColor(colors.Get(theme::clrDlgBk));
  SetTextColor(colors.Get(theme::clrDlgText));
  m_btnLink.SubclassDlgItem(IDC_LINK, m_hWnd);
  m_btnLink.m_nFlatStyle = CBCGButton::BUTTONSTYLE_NOBORDERS;
  m_btnLink.m_bDrawFocus = FALSE;
  m_btnLink.SetFaceColor(kLinkFace);
  m_btnLink.SetHandCursor(TRUE);
  return TRUE;
}

BOOL CAboutDlg::OnCommand(int nID, int nCode) {
  if (nID == IDC_LINK) {
    OnClickedLink();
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

void CAboutDlg::OnClickedLink() { m_config.OpenLink(1, u""); }
